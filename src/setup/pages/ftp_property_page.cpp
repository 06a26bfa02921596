#include "setup/pages/ftp_property_page.h"

#include "setup/system_dialog.h"

namespace vexlo {

FTPPropertyPage::FTPPropertyPage(const PageContext &context) : SetupSheetPage("FTP", context)
{
}

// The page's sender, run by APPLY: nothing yet when the page's window does not exist.
int MySystemDialog::ApplyFtpPage(FTPPropertyPage &page)
{
    if (!page.WindowExists())
        return 0;
    return 0;
}

} // namespace vexlo
