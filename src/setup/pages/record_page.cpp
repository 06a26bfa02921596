#include "setup/pages/record_page.h"

namespace vexlo {

RecordPage::RecordPage(const PageContext &context) : SetupPage("File Path", context)
{
}

} // namespace vexlo
