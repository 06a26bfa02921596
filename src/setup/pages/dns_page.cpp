#include "setup/pages/dns_page.h"

#include "setup/system_dialog.h"

namespace vexlo {

CDNSPage::CDNSPage(const PageContext &context) : SetupSheetPage("DDNS", context)
{
}

// The page's sender, run by APPLY: nothing yet when the page's window does not exist.
int MySystemDialog::ApplyDdnsPage(CDNSPage &page)
{
    if (!page.WindowExists())
        return 0;
    return 0;
}

} // namespace vexlo
