#include "setup/pages/alarm_property_page.h"

namespace vexlo {

AlarmPropertyPage::AlarmPropertyPage(const PageContext &context) : SetupSheetPage("Alarm", context)
{
}

} // namespace vexlo
