#include "setup/pages/alarm_data_page.h"

namespace vexlo {

AlarmDataPage::AlarmDataPage(const PageContext &context) : SetupPage("Alarm List", context)
{
}

} // namespace vexlo
