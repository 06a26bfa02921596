#include "setup/pages/camera_page.h"

namespace vexlo {

CameraPage::CameraPage(const PageContext &context) : SetupPage("DVR", context)
{
}

} // namespace vexlo
