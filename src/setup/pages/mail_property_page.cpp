#include "setup/pages/mail_property_page.h"

#include "setup/system_dialog.h"

namespace vexlo {

MailPropertyPage::MailPropertyPage(const PageContext &context) : SetupSheetPage("Mail", context)
{
}

// The page's sender, run by APPLY: nothing yet when the page's window does not exist.
int MySystemDialog::ApplyMailPage(MailPropertyPage &page)
{
    if (!page.WindowExists())
        return 0;
    return 0;
}

} // namespace vexlo
