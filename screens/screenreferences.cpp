/*
 * Holds the single definitions of the shared screen references, null at start.
 */
#include "screens/screenreferences.h"

#include "screens/tfrmlast.h"
#include "screens/tfrmsecond.h"
#include "screens/tfrmtest.h"

namespace kevo {

QPointer<TfrmSecond> frmSecond;
QPointer<TfrmTest> frmTest;
QPointer<TfrmLast> frmLast;

} // namespace kevo
