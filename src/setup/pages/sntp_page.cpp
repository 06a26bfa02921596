#include "setup/pages/sntp_page.h"

namespace vexlo {

CSNTPPage::CSNTPPage(const PageContext &context) : SetupPage("Server Time Config", context)
{
}

} // namespace vexlo
