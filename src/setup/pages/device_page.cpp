#include "setup/pages/device_page.h"

namespace vexlo {

DevicePage::DevicePage(const PageContext &context) : SetupSheetPage("Device", context)
{
}

} // namespace vexlo
