#include "setup/pages/online_user_page.h"

namespace vexlo {

COnlineUserPage::COnlineUserPage(const PageContext &context) : SetupPage("Online User Info", context)
{
}

} // namespace vexlo
