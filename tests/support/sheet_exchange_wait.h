// Waits, with the event loop running, until the setup sheet's exchange with
// the device (APPLY, REBOOT) has ended and what follows it has run.
#pragma once

#include "setup/system_dialog.h"

#include <QTest>

namespace vexlo::test {

inline bool WaitForSheetExchange(const MySystemDialog &sheet, int timeoutMs = 60000)
{
    return QTest::qWaitFor([&] { return !sheet.ExchangeBusy(); }, timeoutMs);
}

} // namespace vexlo::test
