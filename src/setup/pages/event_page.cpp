#include "setup/pages/event_page.h"

namespace vexlo {

CEventPage::CEventPage(const PageContext &context) : SetupPage("Search List", context)
{
    m_abyDiskOfCombo.fill(255);
}

} // namespace vexlo
