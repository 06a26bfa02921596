#include "setup/pages/dns_page.h"

namespace vexlo {

CDNSPage::CDNSPage(const PageContext &context) : SetupPage("DDNS", context)
{
}

} // namespace vexlo
