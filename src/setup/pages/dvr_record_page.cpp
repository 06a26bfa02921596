#include "setup/pages/dvr_record_page.h"

#include "setup/system_dialog.h"

namespace vexlo {

DVRRecordPage::DVRRecordPage(const PageContext &context) : SetupSheetPage("Record Setting", context)
{
}

// The page's sender, run by APPLY: nothing yet when the page's window does not exist.
int MySystemDialog::ApplyRecordSettingPage(DVRRecordPage &page)
{
    if (!page.WindowExists())
        return 0;
    return 0;
}

} // namespace vexlo
