// CPlaybackSearchDlg: the playback search. The user picks a time search or an
// event search, a disk of the DVR, a channel, the event kind, a date and a
// time; OK sends /SearchPlayBack.cgi and the DVR plays back on its own outputs.
// An event search that the device accepts ends the dialog; any other outcome
// leaves it open without a message. The disks come from /GetDvrHDD.cgi when the
// dialog opens.
//
// UI thread only; the requests block it while they are sent.
#pragma once

#include "mainwnd/core/playback_search.h"
#include "ui/modal_runner.h"

#include <QDialog>

#include <array>
#include <cstdint>
#include <string>

class QComboBox;
class QDateEdit;
class QPushButton;
class QTimeEdit;

namespace vexlo {

class CPlaybackSearchDlg final : public QDialog {
    Q_OBJECT

public:
    enum : int {
        IDC_SEARCH_TYPE = 1511,
        IDC_HDD = 1514,
        IDC_CHANNEL = 1515,
        IDC_EVENT_TYPE = 1519,
        IDC_DATE = 1521,
        IDC_TIME = 1525,
    };

    // The control panel passes no parent.
    explicit CPlaybackSearchDlg(QWidget *parent = nullptr);
    ~CPlaybackSearchDlg() override;

    // Runs when the dialog is first shown: the disk list from the device, the
    // channel list from the model, then the top item of every list selected.
    // 0, with nothing selected, when the disks cannot be read or the model has
    // no channel count.
    int OnInitDialog();
    // 1 when the device's disks were read into the list (with "ALL"), else 0.
    int FillDiskList();
    // The model's channels "1" to n into the list; n, 0 for a model that is no DVR.
    int FillChannelList();
    // "TIME SEARCH" disables the channel and event lists, anything else enables them.
    void OnSelchangeSearchType();
    // OK: the request from the controls; an accepted event search ends the
    // dialog with 1.
    void OnOK();
    // 1 when the device answered 200.
    int SendSearchPlayback(const PlaybackSearchValues &values);

    QComboBox *Combo(int id) const;
    QDateEdit *DatePicker() const { return m_pDate; }
    QTimeEdit *TimePicker() const { return m_pTime; }
    QPushButton *OkButton() const { return m_pOk; }
    QPushButton *CancelButton() const { return m_pCancel; }

    // Copied from the device's disk reply.
    std::array<uint8_t, 32> m_byDiskMap{};
    uint8_t m_byDiskFlag = 0;

protected:
    void showEvent(QShowEvent *event) override;

private:
    // The selected item's text, or an empty text when there is no selection or
    // the user typed into the list's field.
    static std::string SelectedText(const QComboBox *combo);
    static int SelectedIndex(const QComboBox *combo);
    static void AddSorted(QComboBox *combo, const std::string &text);

    // Search type, disk, channel, event type.
    std::array<QComboBox *, 4> m_combos{};
    QDateEdit *m_pDate = nullptr;
    QTimeEdit *m_pTime = nullptr;
    QPushButton *m_pOk = nullptr;
    QPushButton *m_pCancel = nullptr;
    bool m_bInitDone = false;
};

// The control panel's playback search command (8319): runs the dialog
// through `runner`; its result.
int RunPlaybackSearch(QWidget *parent, IModalRunner &runner = DefaultModalRunner());

} // namespace vexlo
