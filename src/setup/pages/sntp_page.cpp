#include "setup/pages/sntp_page.h"

#include "setup/system_dialog.h"

namespace vexlo {

CSNTPPage::CSNTPPage(const PageContext &context) : SetupSheetPage("Server Time Config", context)
{
}

// The page's sender, run by APPLY: nothing yet when the page's window does not exist.
int MySystemDialog::ApplySntpPage(CSNTPPage &page)
{
    if (!page.WindowExists())
        return 0;
    return 0;
}

} // namespace vexlo
