// "Full List": the recorded events of a search with their type filters. A pick
// (the Download button or a double click) gives the event as a jump record for
// the network backup page.
#pragma once

#include "backup/core/search_list.h"
#include "core/notifier.h"

#include <QDialog>

#include <optional>
#include <vector>

class QCheckBox;
class QTreeWidget;

namespace vexlo {

class CRecordListDialog final : public QDialog {
public:
    // `listType` -1: no type was chosen (all filters off).
    // `uiScale` sizes the dialog and its controls (dialog units).
    CRecordListDialog(QWidget *parent, const std::vector<RecordEvent> &records, const std::string &title,
                      int diskPosition, int listType, Notifier &notifier = GetNotifier(), float uiScale = 1.0f);
    // An empty list with every filter off.
    explicit CRecordListDialog(QWidget *parent, Notifier &notifier = GetNotifier());

    // The picked event (after a pick; nullopt after Exit).
    const std::optional<JumpRecord> &Picked() const { return m_Picked; }
    QTreeWidget *List() const { return m_pList; }
    // 0 manual, 1 system, 2 alarm, 3 motion (their order from the top).
    QCheckBox *Filter(int i) const { return m_apFilter[i]; }
    void OnDownload(bool fromButton = true);
    // The record shown in a row; null for a row that is not there.
    const RecordEvent *RecordOfRow(int row) const;

private:
    void FillList();

    const std::vector<RecordEvent> &m_Records;
    const int m_iDiskPosition;
    Notifier &m_Notifier;
    SearchFilters m_Filters{false, false, false, false};
    std::optional<JumpRecord> m_Picked;
    QTreeWidget *m_pList = nullptr;
    QCheckBox *m_apFilter[4] = {};
};

} // namespace vexlo
