#include "setup/pages/device_page.h"

#include "setup/system_dialog.h"

namespace vexlo {

DevicePage::DevicePage(const PageContext &context) : SetupSheetPage("Device", context)
{
}

// The page's sender, run by APPLY: nothing yet when the page's window does not exist.
int MySystemDialog::ApplyDevicePage(DevicePage &page)
{
    if (!page.WindowExists())
        return 0;
    return 0;
}

} // namespace vexlo
