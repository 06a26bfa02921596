#include "setup/pages/timer_record_page.h"

namespace vexlo {

TimerRecordPage::TimerRecordPage(const PageContext &context) : SetupSheetPage("Timer Record", context)
{
}

} // namespace vexlo
