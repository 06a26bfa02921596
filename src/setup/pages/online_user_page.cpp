/*
 * Constructs the "Online User Info" setup page with its title and the shared page context.
 */
#include "setup/pages/online_user_page.h"

namespace vexlo {

COnlineUserPage::COnlineUserPage(const PageContext &context) : SetupSheetPage("Online User Info", context)
{
}

} // namespace vexlo
