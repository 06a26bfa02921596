// Waits, with the event loop running, until the setup sheet's exchange with
// the device (APPLY, REBOOT) has ended and what follows it has run. Bounded
// only for a hang.
#pragma once

#include "setup/system_dialog.h"
#include "support/time_scale.h"

#include <QTest>

namespace vexlo::test {

inline bool WaitForSheetExchange(const MySystemDialog &sheet, int timeoutMs = static_cast<int>(kUntestedWaitMs))
{
    return QTest::qWaitFor([&] { return !sheet.ExchangeBusy(); }, timeoutMs);
}

// Waits until the main window's setup command has read the configuration
// and built its sheet (or shown why not).
template <typename Window> bool WaitForSetupRead(const Window &window, int timeoutMs = static_cast<int>(kUntestedWaitMs))
{
    return QTest::qWaitFor([&] { return !window.SetupReadRunning(); }, timeoutMs);
}

} // namespace vexlo::test
