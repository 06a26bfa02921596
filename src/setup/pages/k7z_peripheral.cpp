/*
 * Builds the "Peripheral" sheet page, giving the base its title and context.
 */
#include "setup/pages/k7z_peripheral.h"

namespace vexlo {

CK7ZPeripheral::CK7ZPeripheral(const PageContext &context) : SetupSheetPage("Peripheral", context)
{
}

} // namespace vexlo
