/*
 * Constructs the "Alarm List" page from the sheet's page context.
 */
#include "setup/pages/alarm_data_page.h"

namespace vexlo {

AlarmDataPage::AlarmDataPage(const PageContext &context) : SetupSheetPage("Alarm List", context)
{
}

} // namespace vexlo
