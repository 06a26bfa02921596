#include "setup/pages/network_config_page.h"

#include "setup/system_dialog.h"

namespace vexlo {

NetworkConfigPage::NetworkConfigPage(const PageContext &context) : SetupSheetPage("Network", context)
{
}

// The page's sender, run by APPLY: nothing yet when the page's window does not exist.
int MySystemDialog::ApplyNetworkPage(NetworkConfigPage &page)
{
    if (!page.WindowExists())
        return 0;
    return 0;
}

} // namespace vexlo
