#include "setup/pages/account_property_page.h"

#include "setup/system_dialog.h"

namespace vexlo {

AccountPropertyPage::AccountPropertyPage(const PageContext &context) : SetupSheetPage("Account", context)
{
}

// The page's sender, run by APPLY: nothing yet when the page's window does not exist.
int MySystemDialog::ApplyAccountPage(AccountPropertyPage &page)
{
    if (!page.WindowExists())
        return 0;
    return 0;
}

} // namespace vexlo
