#include "tools/adminsetpassword.h"

#include <cstdio>

namespace kevo {

int runSetPassword(const QStringList& arguments)
{
    Q_UNUSED(arguments);
    std::fputs("kevo-admin set-password: not available\n", stderr);
    return 1;
}

} // namespace kevo
