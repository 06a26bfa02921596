// The windows that list the device's event log fetched by the General page:
// ServerLogDialog (the DVR family) and ServerLogClearDialog (the other
// families; it can also clear the log on the device). A check box per event
// filters the list; the list is numbered from 1 over the rows shown. Device
// texts (user names) are shown as plain text. Each reads the records it was
// given and never changes them.
#pragma once

#include "setup_core/server_log.h"
#include "ui/dialog_worker.h"

#include <QDialog>

#include <cstdint>
#include <vector>

class QCheckBox;
class QPushButton;
class QTableWidget;

namespace vexlo {

class Notifier;

class ServerLogWindow : public QDialog {
public:
    QTableWidget *List() const { return m_pList; }
    QCheckBox *FilterBox(int id) const;
    uint32_t m_dwEventMask = 0;

protected:
    ServerLogWindow(ServerLogStyle style, std::vector<ServerLogRecord> records, float uiScale, QWidget *parent);
    void FillList();

private:
    // A click on a filter box: its flag turns over, its event bit follows the
    // flag, the list is filled again and every box shows its flag.
    void OnFilter(const ServerLogFilterBox &box);
    void FillControls();

    struct Filter {
        int id;
        QCheckBox *check;
        bool flag; // 1 when the window opens
    };
    const ServerLogStyle m_style;
    const std::vector<ServerLogRecord> m_records;
    QTableWidget *m_pList = nullptr;
    std::vector<Filter> m_boxes;
};

class ServerLogDialog final : public ServerLogWindow {
public:
    ServerLogDialog(std::vector<ServerLogRecord> records, float uiScale, QWidget *parent = nullptr);
};

class ServerLogClearDialog final : public ServerLogWindow {
public:
    ServerLogClearDialog(std::vector<ServerLogRecord> records, CommandExchange &commands, Notifier &notifier,
                         float uiScale, QWidget *parent = nullptr);

    // "CLEAR SERVER LOG": asks, then clears the device's log on the window's
    // worker (its buttons wait meanwhile); the window ends when the device
    // took it and stays open without a message when not. Closing the window
    // stops the clear at its next wait.
    void OnClearServerLog();
    // The clear runs (its result has not followed yet).
    bool ClearRunning() const { return m_clear.Pending(); }

private:
    void OnCleared(int cleared);

    CommandExchange &m_commands;
    Notifier &m_notifier;
    QPushButton *m_pClear = nullptr;
    QPushButton *m_pExit = nullptr;
    // Last: stopped and joined first when the window goes.
    DialogWorker<int> m_clear{Timing::ServerLogStopWait, [this](int cleared) { OnCleared(cleared); }};
};

} // namespace vexlo
