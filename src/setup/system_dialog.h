// MySystemDialog: the device setup sheet, a modeless window owned by the main
// window. Its page set follows the device's model family (sheet_layout.h); its
// buttons are EXIT (closes, sends nothing), APPLY (writes the changes back and
// closes) and REBOOT (restarts the device; families B and C).
//
// Lifecycle: the main window builds it after reading the device's whole
// configuration, hands it the local settings (TakeLocalSettings) and shows it
// (CreateModeless); the open flag is then 1. EXIT, APPLY and the window's close
// end the window: it hides and the flag becomes 0, while the object with its
// page values stays until the main window deletes it (next setup command,
// connect or disconnect, its own end). The destructor clears the flag and
// stops the progress bar first, then destroys the pages in reverse order, whose
// workers stop and join with them.
//
// Exchanges with the device (APPLY, REBOOT) run on the sheet's exchange worker
// (sheet_exchange.h); while one runs the sheet takes no other command. The
// sheet's handlers run on the UI thread; the pages' apply steps run on the
// exchange's worker and take the page's controls through SheetApply::TakePage.
// Page workers reach the sheet's progress bar through the page context's block.
#pragma once

#include "setup/pages/setup_page.h"
#include "setup/sheet_exchange.h"
#include "setup/tree_prop_sheet.h"
#include "setup_core/page_context.h"
#include "setup_core/sys_cfg_apply.h"
#include "setup_core/unlisted_page_rules.h"

#include <QPointer>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

class QCloseEvent;
class QPushButton;

namespace vexlo {

class AlarmPropertyPage;
class CEventPage;
class DownloadFilePage;
class RecordPage;
class ToolBoxPropertyPage;

class MySystemDialog final : public CTreePropSheet, public SheetApply {
public:
    // `caption` (the main window passes text 3027), the owner, the first page,
    // the page context and the open flag the sheet clears when its window ends.
    MySystemDialog(const QString &caption, QWidget *parent, int selectPage, const PageContext &context,
                   std::atomic<int32_t> &openFlag);
    // The same sheet without a caption, or with the caption of text `captionId`.
    MySystemDialog(const PageContext &context, std::atomic<int32_t> &openFlag);
    MySystemDialog(int captionId, QWidget *parent, int selectPage, const PageContext &context,
                   std::atomic<int32_t> &openFlag);
    ~MySystemDialog() override;

    // Local settings into their pages (SetupSheetPage::TakeLocalSettings):
    // "Record Path", "Snapshot Path", "Trigger Wav Path" (File Path), "Turbo
    // repeat step" minus 1 (General), "Alarm Trigger Record" (Alarm). Called by
    // the main window before the window shows.
    void TakeLocalSettings();

    bool OnInitDialog() override;

    void OnClickOK();     // EXIT: the window ends, nothing is sent
    // APPLY: the changes go to the device (on the exchange worker), then the
    // local settings come back and the window ends. Refused (4101) while PPPOE
    // is chosen without DDNS, and while the Network page holds an address,
    // gateway or mask (whatever the IP type) or the DDNS page a DNS server the
    // device cannot be given (the sheet stays, nothing is sent); not taken
    // while an exchange runs.
    void OnClickApply();
    // REBOOT: /Reboot.cgi on the exchange worker; 4064 after it when it could
    // not be sent; the sheet stays. Not taken while an exchange runs.
    void OnClickReboot();
    // An exchange with the device runs (the sheet takes no other command).
    bool ExchangeBusy() const { return m_Exchange.Busy(); }
    // A page's exchange (its read, a refresh) as a one-step run of the sheet's
    // exchange; false when one runs already.
    bool RunPageExchange(std::string name, SheetExchange::Body body)
    {
        return m_Exchange.Run(std::move(name), 1, std::move(body));
    }
    void OnShowNetworkBackup();
    int DisableSheetButtons();
    int EnableSheetButtons();

    SetupSheetPage *Page(SetupPage id) const;
    RecordPage &FilePathPage() const;
    ToolBoxPropertyPage &GeneralPage() const;
    AlarmPropertyPage &AlarmPage() const;
    DownloadFilePage &NetworkBackupPage() const;
    CEventPage &SearchListPage() const;
    // The button of control `id` (8000 EXIT, 8001 APPLY, 8002 REBOOT); null when absent.
    QPushButton *Button(int id) const;

    // Set by the Device and Peripheral senders; cleared when the pages are added.
    uint32_t m_dwDeviceListChanged = 0;
    uint32_t m_dwPeripheralChanged = 0;

    // APPLY runs the pages' apply steps (SetupSheetPage::Apply) in the fixed
    // order of its table, on the exchange worker (called on the UI thread
    // they run there at once). A step whose page has no window (never shown)
    // writes and sends nothing.
    // "Video Setting" (no page set adds the page and APPLY does not call its
    // step): its step writes the changed choices into the video fields below
    // and the decoded size; a new width, height or video type stops the live
    // receive through the hook below (its owner stops it cooperatively and
    // waits up to 30 ms).
    VideoSettingFields m_VideoFields;
    FrameSize m_DecodedSize;
    std::function<void()> m_StopLiveReceive;

    // The Server Time Config page's "sync now" (the page queues it to its sheet
    // with its values): they become the baseline (a later APPLY sees no change)
    // and SNTP goes out at once (on the exchange worker) when they differ from
    // the stored image. Nothing while that page has no window; a failure is
    // silent (debug trace). 0.
    int OnSendSntpConfig(const SntpPageValues &values);

    // Called at the end of APPLY when the Device or Peripheral sender changed
    // the attached devices (peripheralChanged: families B and C, from PERI;
    // deviceListChanged: family A, from RS485): the main window rebuilds its
    // attached-device list from the section images and moves its items.
    using DevicesModifiedHandler = std::function<void(bool peripheralChanged, bool deviceListChanged)>;
    void SetDevicesModifiedHandler(DevicesModifiedHandler handler) { m_OnDevicesModified = std::move(handler); }

    // Text `id` of the text table through the context's notifier.
    void ShowSheetText(int id) const;

    // SheetApply: what the pages' apply steps reach of the sheet.
    // The values the steps compare with, taken when the window was made.
    const SheetBaseline &Baseline() const override { return m_Baseline; }
    // The device as the section models read it (family, firmware, features).
    SysCfgDevice Device() const override;
    void SetDeviceListChanged(bool changed) override { m_dwDeviceListChanged = changed ? 1 : 0; }
    void SetPeripheralChanged(bool changed) override { m_dwPeripheralChanged = changed ? 1 : 0; }
    void SetDecodedSize(const FrameSize &size) override { m_DecodedSize = size; }
    void StopLiveReceive() override;

    const PageContext &Context() const { return m_Context; }

protected:
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    void AddPagesByDeviceKind();
    // The baseline of the device's settings, taken before the user changes anything.
    int LoadFromSystemConfig();
    // 0, or the text id of what refuses APPLY before anything is sent: PPPOE
    // chosen without DDNS (4101; the values the pages hold, else the stored
    // ones), or an address on the Network page (NetworkAddressRefusal) or the
    // DDNS page (DnsAddressRefusal) that the device cannot be given.
    int ApplyRefused();
    // Exchange worker: the senders in their fixed order, then the pause after
    // a change of the device's network settings.
    void RunApplySteps(std::stop_token stop, const std::function<void()> &stepDone);
    // SheetApply: `read` on the UI thread while the page has a window.
    bool RunOnUi(SetupSheetPage &page, std::function<void()> read) override;
    // While an exchange runs: the buttons, the tree and the page area are
    // disabled, and enabled again (those that were) after it.
    void SetBusy(bool busy);
    void ReturnLocalSettings();
    // The window ends (the object stays): hidden, the open flag 0.
    void EndWindow();

    // The pages' command exchange and notifier, on those of the context given.
    SheetCommands m_SheetCommands;
    SheetNotifier m_SheetNotifier;
    PageContext m_Context; // before the pages, which keep a reference to it
    // The IP type the Network page shows (0 before it was first shown), which
    // the DDNS page reads; before the pages, which keep a reference to it.
    uint8_t m_byNetworkIpType = 0;
    SheetBaseline m_Baseline;
    std::atomic<int32_t> &m_lOpenFlag;
    std::array<std::unique_ptr<SetupSheetPage>, kSetupPageCount> m_Pages;
    DevicesModifiedHandler m_OnDevicesModified;
    std::vector<QPointer<QWidget>> m_BusyDisabled;
    // Stopped first by the destructor: its senders read the pages and the baseline.
    SheetExchange m_Exchange;
};

} // namespace vexlo
