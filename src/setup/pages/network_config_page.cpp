#include "setup/pages/network_config_page.h"

namespace vexlo {

NetworkConfigPage::NetworkConfigPage(const PageContext &context) : SetupSheetPage("Network", context)
{
}

} // namespace vexlo
