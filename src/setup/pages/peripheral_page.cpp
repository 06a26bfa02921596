#include "setup/pages/peripheral_page.h"

#include "setup/system_dialog.h"

namespace vexlo {

CPeripheralPage::CPeripheralPage(const PageContext &context) : SetupSheetPage("Peripheral", context)
{
}

// The page's sender, run by APPLY: nothing yet when the page's window does not exist.
int MySystemDialog::ApplyPeripheralPage(CPeripheralPage &page)
{
    if (!page.WindowExists())
        return 0;
    return 0;
}

} // namespace vexlo
