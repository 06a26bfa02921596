/*
 * Sets up the "Search List" page with every disk-list position marked 255, none.
 */
#include "setup/pages/event_page.h"

namespace vexlo {

CEventPage::CEventPage(const PageContext &context) : SetupSheetPage("Search List", context)
{
    m_abyDiskOfCombo.fill(255);
}

} // namespace vexlo
