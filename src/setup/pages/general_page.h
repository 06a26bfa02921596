// The "General" page of the setup sheet: firmware version and MAC address,
// the local turbo step, the device title (families A and B), the names of
// channels 1 and 2 (family B "1010"), MAX LOG LIST and the "Server Log" button.
#pragma once

#include "setup/pages/setup_page.h"
#include "setup_core/server_log.h"
#include "ui/dialog_worker.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace vexlo {

class IModalRunner;

// Which of the page's controls a device shows.
struct GeneralPageVisibility {
    bool serverLog = false; // button, label and MAX LOG LIST
    bool title = false;
    bool channelNames = false;
};
GeneralPageVisibility GeneralPageVisibilityOf(ModelFamily family, std::string_view firmware);
// "1046" -> "1.0.4.6"; a shorter text gives the characters present.
std::string FirmwareVersionText(std::string_view firmware);
// Twelve characters -> six pairs joined by ":"; a shorter text gives the pairs present.
std::string MacAddressText(std::string_view mac);
// MAX LOG LIST from the edit's text: digits only, at most 2048; nothing when no digit is left.
std::optional<int32_t> MaxLogListOf(std::string_view text);

class ToolBoxPropertyPage final : public SetupSheetPage {
public:
    explicit ToolBoxPropertyPage(const PageContext &context);
    int Apply(SheetApply &sheet) override;
    void TakeLocalSettings() override;
    void ReturnLocalSettings() override;

    // "Turbo repeat step" minus 1 (the index of its choice); the sheet puts it in and takes it back.
    int32_t m_iTurboStep = 0;

    std::string m_strFirmwareVersion;
    std::string m_strMacAddress;
    int32_t m_iMaxLogList = 300;
    std::string m_strTitle;
    std::string m_strCh1Name;
    std::string m_strCh2Name;
    // The title as shown when the page opened.
    std::string m_strTitleShown;

    // Server log fetch: 2 idle, 1 fetching.
    uint8_t m_byServerLogState = 2;
    // Records the last fetch has read (what a stop or a failure left, too).
    uint32_t m_dwLogCount = 0;
    std::vector<ServerLogRecord> LogRecords() const { return m_pLogBuffer->Records(); }

    // "Server Log" / "Cancel": starts a fetch, or stops the one running.
    void OnServerLogButton();
    // Stops and joins a running fetch (the sheet closes); the button goes back to idle.
    void StopServerLog();
    void SetModalRunner(IModalRunner &runner) { m_pRunner = &runner; }

protected:
    bool OnInitDialog() override;
    void DoDataExchange(Ddx &dx) override;

private:
    void OnChangeMaxLogList();
    void OnServerLogResult(ServerLogFetchResult result);
    void SetServerLogLabel(bool busy);

    QLabel *m_pFirmware = nullptr;
    QComboBox *m_pTurbo = nullptr;
    QLabel *m_pMac = nullptr;
    QPushButton *m_pServerLog = nullptr;
    QLineEdit *m_pMaxLog = nullptr;
    QLineEdit *m_pTitle = nullptr;
    QLineEdit *m_pCh1 = nullptr;
    QLineEdit *m_pCh2 = nullptr;
    IModalRunner *m_pRunner = nullptr;
    const std::shared_ptr<ServerLogBuffer> m_pLogBuffer = std::make_shared<ServerLogBuffer>();
    // Last: stopped and joined first when the page goes.
    DialogWorker<ServerLogFetchResult> m_logWorker{Timing::ServerLogStopWait,
                                                   [this](ServerLogFetchResult r) { OnServerLogResult(r); }};
};

} // namespace vexlo
