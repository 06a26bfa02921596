#include "setup/pages/sntp_page.h"

namespace vexlo {

CSNTPPage::CSNTPPage(const PageContext &context) : SetupSheetPage("Server Time Config", context)
{
}

} // namespace vexlo
