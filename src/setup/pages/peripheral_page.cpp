#include "setup/pages/peripheral_page.h"

namespace vexlo {

CPeripheralPage::CPeripheralPage(const PageContext &context) : SetupSheetPage("Peripheral", context)
{
}

} // namespace vexlo
