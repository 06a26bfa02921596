#include "setup/pages/setup_page.h"

#include "core/text_table.h"

namespace vexlo {

bool SheetApply::TakePage(SetupSheetPage &page)
{
    return RunOnUi(page, [&page] { page.UpdateData(true); });
}

int SetupSheetPage::Apply(SheetApply &)
{
    return 0;
}

void SetupSheetPage::ShowText(int id) const
{
    m_Context.notifier.ShowMessage(std::string(LoadText(id)));
}

} // namespace vexlo
