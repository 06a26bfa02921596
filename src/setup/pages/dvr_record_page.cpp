#include "setup/pages/dvr_record_page.h"

namespace vexlo {

DVRRecordPage::DVRRecordPage(const PageContext &context) : SetupPage("Record Setting", context)
{
}

} // namespace vexlo
