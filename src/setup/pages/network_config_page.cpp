#include "setup/pages/network_config_page.h"

namespace vexlo {

NetworkConfigPage::NetworkConfigPage(const PageContext &context) : SetupPage("Network", context)
{
}

} // namespace vexlo
