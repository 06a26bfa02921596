// The "Schedule Record" page: up to ten local recording periods with their
// "Time Setting" dialog. No page set adds it, and nothing records by these
// periods or sends them.
#pragma once

#include "setup/pages/setup_page.h"
#include "setup_core/unlisted_page_rules.h"

#include <QDialog>

#include <optional>

class QComboBox;
class QDateEdit;
class QPushButton;
class QTreeWidget;

namespace vexlo {

// "Time Setting": the start and end of one period, to the minute. It opens on
// `period` (Edit) or, without one, with both five minutes after now (Add).
class CTimeSettingDlg final : public QDialog {
public:
    // `uiScale` sizes the dialog and its controls (dialog units).
    CTimeSettingDlg(QWidget *parent, const std::optional<SchedulePeriod> &period, float uiScale = 1.0f);

    // The dates from the pickers, hours and minutes from the combos, second 0.
    ScheduleTime Start() const;
    ScheduleTime End() const;
    void SetStart(const ScheduleTime &t);
    void SetEnd(const ScheduleTime &t);

private:
    QDateEdit *m_pStartDate = nullptr;
    QDateEdit *m_pEndDate = nullptr;
    QComboBox *m_pStartHour = nullptr;
    QComboBox *m_pStartMinute = nullptr;
    QComboBox *m_pEndHour = nullptr;
    QComboBox *m_pEndMinute = nullptr;
};

class CScheduleRecordPage final : public SetupSheetPage {
public:
    explicit CScheduleRecordPage(const PageContext &context);

    SchedulePeriods m_Periods;

    QTreeWidget *List() const { return m_pList; }
    // The dialog Add and Edit open; a test answers it.
    std::function<int(CTimeSettingDlg &)> m_RunTimeDialog = [](CTimeSettingDlg &d) { return d.exec(); };

    void OnAdd();
    void OnDelete();
    void OnEdit();

protected:
    bool OnInitDialog() override;

private:
    // Orders the periods by start and rebuilds the rows.
    void RefreshList();
    void SelectRow(int row);
    int SelectedRow() const;
    // The refusal's message box; true when `result` is Done.
    bool Report(ScheduleResult result) const;

    QTreeWidget *m_pList = nullptr;
};

} // namespace vexlo
