#pragma once

#include "support/qtprint.h"
