#include "setup/pages/dvr_date_page.h"

#include "setup/system_dialog.h"

namespace vexlo {

DVRDatePage::DVRDatePage(const PageContext &context) : SetupSheetPage("Date", context)
{
}

// The page's sender, run by APPLY: nothing yet when the page's window does not exist.
int MySystemDialog::ApplyDatePage(DVRDatePage &page)
{
    if (!page.WindowExists())
        return 0;
    return 0;
}

} // namespace vexlo
