#include "setup/pages/account_property_page.h"

namespace vexlo {

AccountPropertyPage::AccountPropertyPage(const PageContext &context) : SetupSheetPage("Account", context)
{
}

} // namespace vexlo
