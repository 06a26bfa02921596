#include "setup/pages/tool_box_property_page.h"

namespace vexlo {

ToolBoxPropertyPage::ToolBoxPropertyPage(const PageContext &context) : SetupSheetPage("General", context)
{
}

} // namespace vexlo
