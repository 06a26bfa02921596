#include "setup/pages/dvr_record_page.h"

namespace vexlo {

DVRRecordPage::DVRRecordPage(const PageContext &context) : SetupSheetPage("Record Setting", context)
{
}

} // namespace vexlo
