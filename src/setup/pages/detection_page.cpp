#include "setup/pages/detection_page.h"

namespace vexlo {

DetectionPage::DetectionPage(const PageContext &context) : SetupPage("Detection", context)
{
}

} // namespace vexlo
