#include "setup/pages/setup_page.h"

#include "core/text_table.h"

namespace vexlo {

void SetupSheetPage::ShowText(int id) const
{
    m_Context.notifier.ShowMessage(std::string(LoadText(id)));
}

} // namespace vexlo
