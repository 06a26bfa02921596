/*
 * Supplies the base page's empty APPLY step, its text notices and its route to the sheet's
 * exchange, plus the plain control read.
 */
#include "setup/pages/setup_page.h"

#include "core/text_table.h"
#include "setup/system_dialog.h"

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

bool SetupSheetPage::RunSheetExchange(std::string name, SheetExchange::Body body)
{
    // Only a MySystemDialog sheet runs exchanges; on any other, or none, the call returns false.
    auto *sheet = dynamic_cast<MySystemDialog *>(Sheet());
    return sheet && sheet->RunPageExchange(std::move(name), std::move(body));
}

} // namespace vexlo
