#include "setup/pages/detection_page.h"

namespace vexlo {

DetectionPage::DetectionPage(const PageContext &context) : SetupSheetPage("Detection", context)
{
}

} // namespace vexlo
