#include "setup/pages/peripheral_page.h"

namespace vexlo {

CPeripheralPage::CPeripheralPage(const PageContext &context) : SetupPage("Peripheral", context)
{
}

} // namespace vexlo
