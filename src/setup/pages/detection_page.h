// The "Detection" page of the setup sheet (family A): per channel the motion
// detection switch, LS, SS, TS, RE, the motion-area mask (DVRLIVE) and the
// alarm-input type (ALARM). Editing a row switches the live view to its
// channel and runs the motion-area editor; an accepted edit goes at once into
// the page and into the sheet's section copies, and APPLY sends the changed
// sections.
#pragma once

#include "setup/pages/setup_page.h"
#include "setup_core/detection_model.h"

#include <cstdint>
#include <functional>

class QPushButton;
class QTreeWidget;

namespace vexlo {

class IModalRunner;
class MotionAreaDialog;

class DetectionPage final : public SetupSheetPage {
public:
    explicit DetectionPage(const PageContext &context);
    int Apply(SheetApply &sheet) override;

    int32_t m_bLiveChanged = 0;  // 0 -> 1 only
    int32_t m_bAlarmChanged = 0; // 0 -> 1 only
    DetectionRows m_Rows{};      // index i is channel i + 1

    QTreeWidget *List() const { return m_pList; }
    QPushButton *EditButton() const { return m_pEdit; }
    int RowCount() const { return m_iRows; }

    // Tests: how the editor runs (default: QDialog::exec).
    void SetModalRunner(IModalRunner &runner) { m_pRunner = &runner; }
    // Edits the selected row; `fromButton`: the Edit button (no selection shows
    // 4046), else a double click (no selection does nothing).
    void EditSelected(bool fromButton);

protected:
    bool OnInitDialog() override;

private:
    void ShowRow(int i);

    QTreeWidget *m_pList = nullptr;
    QPushButton *m_pEdit = nullptr;
    int m_iRows = 0;
    bool m_bNoNc = false;
    IModalRunner *m_pRunner = nullptr;
};

} // namespace vexlo
