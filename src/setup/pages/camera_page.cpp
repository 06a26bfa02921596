#include "setup/pages/camera_page.h"

namespace vexlo {

CameraPage::CameraPage(const PageContext &context) : SetupSheetPage("DVR", context)
{
}

} // namespace vexlo
