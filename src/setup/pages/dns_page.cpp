#include "setup/pages/dns_page.h"

namespace vexlo {

CDNSPage::CDNSPage(const PageContext &context) : SetupSheetPage("DDNS", context)
{
}

} // namespace vexlo
