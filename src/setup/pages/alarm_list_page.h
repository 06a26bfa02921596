// The "Alarm List" page of the setup sheet: the local alarm recordings of the
// alarm event file (AlarmData.dat), deleting one or all of them, and playing
// one in the player program. The file is read and written through the alarm
// event list (SystemConfig) under its lock, as the recorder appends to it.
#pragma once

#include "setup/pages/setup_page.h"

#include <string>

class QPlainTextEdit;
class QPushButton;
class QTableWidget;

namespace vexlo {

class SystemConfig;

class AlarmDataPage final : public SetupSheetPage {
public:
    explicit AlarmDataPage(const PageContext &context);

    // The recording of the selected entry, with " (File not found)" when it was missing.
    std::string m_strAlarmFilePath;

    // The alarm event list the page works on (the process's one by default).
    void SetAlarmList(SystemConfig &list) { m_pAlarmList = &list; }

    // "Refresh": reads the file again.
    bool LoadAlarmList();
    void OnAlarmRefresh();
    void OnAlarmDelete();
    void OnAlarmClearAll();
    void OnAlarmPlay();
    void OnAlarmListClick();
    void OnAlarmListDblClk();

    QTableWidget *List() const { return m_pList; }

protected:
    bool OnInitDialog() override;

private:
    void FillRows();
    int SelectedRow() const;
    void SelectRow(int row);
    void ShowPath();
    void StartAlarmPlayer();
    // After a save: the table read again, `row` selected (when it is there).
    void ReloadKeeping(int row);

    SystemConfig *m_pAlarmList;
    QTableWidget *m_pList = nullptr;
    QPlainTextEdit *m_pPath = nullptr;
};

} // namespace vexlo
