#include "setup/pages/camera_page.h"

#include "setup/system_dialog.h"

namespace vexlo {

CameraPage::CameraPage(const PageContext &context) : SetupSheetPage("DVR", context)
{
}

// The page's sender, run by APPLY: nothing yet when the page's window does not exist.
int MySystemDialog::ApplyCameraPage(CameraPage &page)
{
    if (!page.WindowExists())
        return 0;
    return 0;
}

} // namespace vexlo
