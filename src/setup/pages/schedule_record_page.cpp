#include "setup/pages/schedule_record_page.h"

namespace vexlo {

CScheduleRecordPage::CScheduleRecordPage(const PageContext &context) : SetupSheetPage("Schedule Record", context)
{
}

} // namespace vexlo
