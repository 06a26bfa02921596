/*
 * Constructs the "R.E.T.R." setup-sheet page, which adds nothing of its own.
 */
#include "setup/pages/alarm_trigger_page.h"

namespace vexlo {

CAlarmTriggerPage::CAlarmTriggerPage(const PageContext &context) : SetupSheetPage("R.E.T.R.", context)
{
}

} // namespace vexlo
