#pragma once

#include <QPointer>

namespace kevo {

class TfrmSecond;
class TfrmTest;
class TfrmLast;

// The program-wide references: each designates the screen of its kind made last, and is null
// once that screen has been released (a released screen is never reached through them).
extern QPointer<TfrmSecond> frmSecond;
extern QPointer<TfrmTest> frmTest;
extern QPointer<TfrmLast> frmLast;

} // namespace kevo
