#include "setup/pages/device_page.h"

namespace vexlo {

DevicePage::DevicePage(const PageContext &context) : SetupPage("Device", context)
{
}

} // namespace vexlo
