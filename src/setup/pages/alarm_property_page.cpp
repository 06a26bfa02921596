#include "setup/pages/alarm_property_page.h"

#include "setup/system_dialog.h"

namespace vexlo {

AlarmPropertyPage::AlarmPropertyPage(const PageContext &context) : SetupSheetPage("Alarm", context)
{
}

// The page's sender, run by APPLY: nothing yet when the page's window does not exist.
int MySystemDialog::ApplyAlarmPage(AlarmPropertyPage &page)
{
    if (!page.WindowExists())
        return 0;
    return 0;
}

} // namespace vexlo
