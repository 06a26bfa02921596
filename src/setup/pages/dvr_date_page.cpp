#include "setup/pages/dvr_date_page.h"

namespace vexlo {

DVRDatePage::DVRDatePage(const PageContext &context) : SetupSheetPage("Date", context)
{
}

} // namespace vexlo
