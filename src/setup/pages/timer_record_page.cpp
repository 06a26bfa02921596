#include "setup/pages/timer_record_page.h"

#include "setup/system_dialog.h"

namespace vexlo {

TimerRecordPage::TimerRecordPage(const PageContext &context) : SetupSheetPage("Timer Record", context)
{
}

// The page's sender, run by APPLY: nothing yet when the page's window does not exist.
int MySystemDialog::ApplyTimerRecordPage(TimerRecordPage &page)
{
    if (!page.WindowExists())
        return 0;
    return 0;
}

} // namespace vexlo
