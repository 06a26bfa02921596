#include "setup/pages/detection_page.h"

#include "setup/system_dialog.h"

namespace vexlo {

DetectionPage::DetectionPage(const PageContext &context) : SetupSheetPage("Detection", context)
{
}

// The page's sender, run by APPLY: nothing yet when the page's window does not exist.
int MySystemDialog::ApplyDetectionPage(DetectionPage &page)
{
    if (!page.WindowExists())
        return 0;
    return 0;
}

} // namespace vexlo
