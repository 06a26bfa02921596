#include "setup/pages/tool_box_property_page.h"

#include "setup/system_dialog.h"

namespace vexlo {

ToolBoxPropertyPage::ToolBoxPropertyPage(const PageContext &context) : SetupSheetPage("General", context)
{
}

// The page's sender, run by APPLY: nothing yet when the page's window does not exist.
int MySystemDialog::ApplyGeneralPage(ToolBoxPropertyPage &page)
{
    if (!page.WindowExists())
        return 0;
    return 0;
}

} // namespace vexlo
