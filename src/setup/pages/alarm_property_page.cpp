#include "setup/pages/alarm_property_page.h"

namespace vexlo {

AlarmPropertyPage::AlarmPropertyPage(const PageContext &context) : SetupPage("Alarm", context)
{
}

} // namespace vexlo
