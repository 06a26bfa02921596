/*
 * Runs the "General" page: read-only firmware and hardware address, the local turbo step, a
 * server-log fetch, and the device title and two channel names. GeneralPageVisibilityOf picks
 * which optional controls a family and firmware show; OnInitDialog fills them from the sheet's
 * baseline. The log is fetched on a worker thread into a shared buffer: OnServerLogButton starts
 * or stops it, m_byServerLogState goes to 1 while running and 2 afterwards, and OnServerLogResult
 * shows the records. Apply writes the title and channel names into the shared SYSTEM and RS485
 * sections and sends each changed one.
 */
#include "setup/pages/general_page.h"

#include "core/text_table.h"
#include "net/sys_cfg.h"
#include "setup/pages/page_parts.h"
#include "setup/server_log_dialog.h"
#include "setup/system_dialog.h"
#include "setup_core/page_section_send.h"
#include "setup_core/sheet_progress.h"
#include "ui/modal_runner.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>

#include <algorithm>
#include <cctype>

namespace vexlo {
namespace {

// The text holds the idle label, a '$', then the busy label.
constexpr int kTextServerLogButton = 1304; // "Server Log$Cancel"
// The largest accepted MAX LOG LIST value.
constexpr int32_t kMaxLogListMax = 2048;

} // namespace

GeneralPageVisibility GeneralPageVisibilityOf(ModelFamily family, std::string_view firmware)
{
    GeneralPageVisibility v;
    // Family A shows server log and title; B shows the title, with server log and channel names
    // only on firmware that FirmwareAtLeast accepts against "1007" and "1010"; C shows only the
    // server log; any other family shows none of the three.
    switch (family) {
    case ModelFamily::A:
        v.serverLog = v.title = true;
        break;
    case ModelFamily::B:
        v.serverLog = FirmwareAtLeast(firmware, "1007");
        v.title = true;
        v.channelNames = FirmwareAtLeast(firmware, "1010");
        break;
    case ModelFamily::C:
        v.serverLog = true;
        break;
    default:
        break;
    }
    return v;
}

std::string FirmwareVersionText(std::string_view firmware)
{
    std::string text;
    for (size_t i = 0; i < std::min<size_t>(firmware.size(), 4); ++i) {
        if (i)
            text += '.';
        text += firmware[i];
    }
    return text;
}

std::string MacAddressText(std::string_view mac)
{
    std::string text;
    // At most twelve characters are taken, with a colon before every pair after the first, so
    // twelve characters give six pairs and five colons.
    for (size_t i = 0; i < std::min<size_t>(mac.size(), 12); ++i) {
        if (i && i % 2 == 0)
            text += ':';
        text += mac[i];
    }
    return text;
}

std::optional<int32_t> MaxLogListOf(std::string_view text)
{
    // nullopt tells the caller to keep its current value.
    if (text.empty())
        return std::nullopt;
    std::string digits;
    // Text over 255 characters is used as is, so reading stops at its first non-digit; shorter
    // text drops every non-digit first, e.g. "1a2b" reads as 12.
    if (text.size() > 255)
        digits = text;
    else
        for (char c : text)
            if (std::isdigit(static_cast<unsigned char>(c)))
                digits += c;
    if (digits.empty())
        return std::nullopt;
    int64_t value = 0;
    for (char c : digits) {
        if (!std::isdigit(static_cast<unsigned char>(c)))
            break;
        // The running value is capped at 2049 so long digit runs cannot overflow; the clamp then
        // gives 2048, e.g. "5000" reads as 2048.
        value = std::min<int64_t>(value * 10 + (c - '0'), kMaxLogListMax + 1);
    }
    return static_cast<int32_t>(std::clamp<int64_t>(value, 0, kMaxLogListMax));
}

ToolBoxPropertyPage::ToolBoxPropertyPage(const PageContext &context) : SetupSheetPage("General", context)
{
}

void ToolBoxPropertyPage::TakeLocalSettings()
{
    // The stored step is 1..30 and the combo index 0..29, so step 5 selects index 4.
    m_iTurboStep = static_cast<int32_t>(Context().turboStep) - 1;
}

void ToolBoxPropertyPage::ReturnLocalSettings()
{
    // The index becomes the step again, index 4 storing 5.
    Context().turboStep = static_cast<uint8_t>(m_iTurboStep + 1);
}

bool ToolBoxPropertyPage::OnInitDialog()
{
    QWidget *w = Window();
    const float s = Context().uiScale;
    const DeviceSession &session = Context().session;
    const auto label = [&](const char *text, int l, int t, int wd, int h) {
        return AddLabel(w, QString::fromUtf8(text), l, t, wd, h, s);
    };
    const auto edit = [&](const char *name, int l, int t, int wd, int h) {
        auto *e = new QLineEdit(w);
        e->setObjectName(QString::fromUtf8(name));
        PlaceDlu(e, l, t, wd, h, s);
        return e;
    };
    label("Firmware Version:", 9, 11, 62, 9);
    m_pFirmware = label("", 75, 11, 98, 13);
    m_pFirmware->setObjectName(QStringLiteral("FirmwareVersion"));
    label("Turbo step :", 9, 31, 48, 12);
    m_pTurbo = new QComboBox(w);
    m_pTurbo->setObjectName(QStringLiteral("TurboStep"));
    for (int i = 1; i <= 30; ++i)
        m_pTurbo->addItem(QString::number(i));
    PlaceDlu(m_pTurbo, 69, 29, 50, 13, s);
    label("Mac address :", 9, 54, 52, 13);
    m_pMac = label("", 75, 54, 125, 13);
    m_pMac->setObjectName(QStringLiteral("MacAddress"));
    const std::string_view labels = LoadText(kTextServerLogButton);
    // The button starts with the idle label, the part before '$'.
    m_pServerLog = new QPushButton(ToQString(labels.substr(0, labels.find('$'))), w);
    m_pServerLog->setObjectName(QStringLiteral("ServerLog"));
    PlaceDlu(m_pServerLog, 9, 78, 63, 16, s);
    QLabel *maxLabel = label("MAX LOG LIST :", 78, 81, 55, 10);
    m_pMaxLog = edit("MaxLogList", 135, 81, 26, 12);
    QLabel *titleLabel = label("Title :", 9, 105, 24, 14);
    m_pTitle = edit("Title", 44, 103, 58, 14);
    QLabel *ch1Label = label("CH1 Name:", 119, 98, 41, 11);
    QLabel *ch2Label = label("CH2 Name:", 119, 112, 41, 11);
    m_pCh1 = edit("Ch1Name", 163, 95, 58, 13);
    m_pCh2 = edit("Ch2Name", 163, 111, 58, 13);

    m_strFirmwareVersion = FirmwareVersionText(session.firmware);
    m_strMacAddress = MacAddressText(session.macAddress);
    m_pFirmware->setText(ToQString(m_strFirmwareVersion));
    m_pMac->setText(ToQString(m_strMacAddress));
    const GeneralPageVisibility show = GeneralPageVisibilityOf(session.Family(), session.firmware);
    // The shown values come from the sheet's baseline copy of the device sections.
    const GeneralPageValues shown = GeneralValuesOf(PageBaseline(Context()));
    if (show.title)
        m_strTitle = shown.titleShown;
    // The title as first shown is kept so Apply can tell an unedited title from an edit.
    m_strTitleShown = m_strTitle;
    if (show.channelNames) {
        m_strCh1Name = shown.channelName1;
        m_strCh2Name = shown.channelName2;
    }
    for (QWidget *c : {static_cast<QWidget *>(m_pServerLog), static_cast<QWidget *>(maxLabel),
                       static_cast<QWidget *>(m_pMaxLog)})
        c->setVisible(show.serverLog);
    titleLabel->setVisible(show.title);
    m_pTitle->setVisible(show.title);
    for (QWidget *c : {static_cast<QWidget *>(ch1Label), static_cast<QWidget *>(ch2Label),
                       static_cast<QWidget *>(m_pCh1), static_cast<QWidget *>(m_pCh2)})
        c->setVisible(show.channelNames);

    QObject::connect(m_pMaxLog, &QLineEdit::textEdited, this, [this] { OnChangeMaxLogList(); });
    QObject::connect(m_pServerLog, &QPushButton::clicked, this, [this] { OnServerLogButton(); });
    return PropertyPage::OnInitDialog();
}

void ToolBoxPropertyPage::DoDataExchange(Ddx &dx)
{
    // No choice (a stored step outside 1..30) keeps the stored step.
    int32_t turbo = m_iTurboStep;
    dx.ComboIndex(m_pTurbo, turbo);
    if (!dx.Saving() || turbo >= 0)
        m_iTurboStep = turbo;
    // The log list takes 0..2048, the title up to 8 characters and each channel name up to 3.
    dx.Int(m_pMaxLog, m_iMaxLogList, 0, kMaxLogListMax);
    dx.Text(m_pTitle, m_strTitle, 8);
    dx.Text(m_pCh1, m_strCh1Name, 3);
    dx.Text(m_pCh2, m_strCh2Name, 3);
}

void ToolBoxPropertyPage::OnChangeMaxLogList()
{
    const std::optional<int32_t> value = MaxLogListOf(m_pMaxLog->text().toStdString());
    if (!value)
        return;
    m_iMaxLogList = *value;
    // The edit's signals are blocked while UpdateData(false) rewrites every control from the
    // members, so typing "3000" shows 2048.
    const QSignalBlocker block(m_pMaxLog);
    UpdateData(false);
}

void ToolBoxPropertyPage::SetServerLogLabel(bool busy)
{
    if (!m_pServerLog)
        return;
    const std::string_view labels = LoadText(kTextServerLogButton);
    const size_t cut = labels.find('$');
    // Busy shows the part after '$', or the whole text when there is no '$'; idle shows the part
    // before it, which is also the whole text then.
    m_pServerLog->setText(ToQString(busy ? (cut == std::string_view::npos ? labels : labels.substr(cut + 1))
                                  : labels.substr(0, cut)));
}

void ToolBoxPropertyPage::OnServerLogButton()
{
    // The edits are read so the fetch uses the current MAX LOG LIST.
    UpdateData(true);
    // State 1 means a fetch is running, so the same button stops it.
    if (m_byServerLogState == 1) {
        SetServerLogLabel(false);
        StopServerLog();
        return;
    }
    SetServerLogLabel(true);
    m_pLogBuffer->Clear();
    m_dwLogCount = 0;
    // The fetch works on copies: the exchange outlives the sheet, the buffer is shared.
    CommandExchange &commands = Context().commands;
    const int32_t maxLogList = m_iMaxLogList;
    const std::shared_ptr<ServerLogBuffer> buffer = m_pLogBuffer;
    const std::shared_ptr<SheetProgressBlock> progress = Context().progress;
    // The worker gets values and shared pointers, plus the command exchange by reference; progress
    // is sent only when the sheet has a progress block.
    const bool started = m_logWorker.Start(
        "ServerLog", [&commands, maxLogList, buffer, progress](std::stop_token stop, const auto &) {
            return FetchServerLog(commands, maxLogList, *buffer, stop,
                                  [&progress](int32_t command, int32_t value) {
                                      if (progress)
                                          progress->Send(command, value);
                                  });
        });
    // If the worker cannot start, the label goes back and the state stays as it was.
    if (!started) {
        SetServerLogLabel(false);
        return;
    }
    m_byServerLogState = 1;
}

void ToolBoxPropertyPage::StopServerLog()
{
    // The worker is stopped in any state; the count and label change only when a fetch was
    // running.
    m_logWorker.Stop();
    if (m_byServerLogState != 1)
        return;
    // A stop in the middle of a page keeps what had come.
    m_dwLogCount = static_cast<uint32_t>(m_pLogBuffer->Size());
    SetServerLogLabel(false);
    m_byServerLogState = 2;
}

void ToolBoxPropertyPage::OnServerLogResult(ServerLogFetchResult result)
{
    // A fetched result gives its own count; any other result keeps what reached the buffer.
    m_dwLogCount = result.result == kServerLogFetched ? result.count : static_cast<uint32_t>(m_pLogBuffer->Size());
    if (result.result == kServerLogFetched) {
        std::vector<ServerLogRecord> records = m_pLogBuffer->Records();
        // Only the first m_dwLogCount records are shown.
        records.resize(std::min<size_t>(records.size(), m_dwLogCount));
        // A runner set in m_pRunner replaces the default one.
        IModalRunner &runner = m_pRunner ? *m_pRunner : DefaultModalRunner();
        // Family A gets the view-only dialog; other families get the dialog that is also handed
        // the command exchange.
        if (Context().session.Family() == ModelFamily::A) {
            ServerLogDialog dialog(std::move(records), Context().uiScale, Window());
            runner.Run(dialog);
        } else {
            ServerLogClearDialog dialog(std::move(records), Context().commands, Context().notifier,
                                        Context().uiScale, Window());
            runner.Run(dialog);
        }
    }
    SetServerLogLabel(false);
    m_byServerLogState = 2;
}

// The page's sender, run by APPLY: the values are taken on every family, sent
// by families A and B: a changed title goes to SYSTEM, changed channel names
// to RS485; each sent when changed, failures not reported.
int ToolBoxPropertyPage::Apply(SheetApply &sheet)
{
    sheet.TakePage(*this);
    const ModelFamily family = Context().session.Family();
    if (family != ModelFamily::A && family != ModelFamily::B)
        return 0;
    if (!WindowExists())
        return 0;
    // The title as shown (cut to 8) is no change: the device keeps its whole title.
    const std::string &title = m_strTitle == m_strTitleShown ? GeneralValuesOf(sheet.Baseline()).deviceTitle : m_strTitle;
    // The last field carries the title as shown, for WriteGeneralChanges to compare with.
    GeneralPageValues values{title, m_strCh1Name, m_strCh2Name, m_strTitleShown};
    std::array<uint8_t, kSysCfgSYSTEMBytes> system{};
    std::array<uint8_t, kSysCfgRS485Bytes> rs485{};
    GeneralMarks marks;
    {
        std::lock_guard lock(Context().sectionsLock);
        // The sections are written and copied under the lock; the copies are sent after it is
        // released, so no send runs while it is held.
        marks = WriteGeneralChanges(values, sheet.Baseline(), Context().sections, sheet.Device().Rules());
        system = Context().sections.m_SysCfgSYSTEM;
        rs485 = Context().sections.m_SysCfgRS485;
    }
    if (marks.system)
        SendSectionBytes(Context().commands, kSysCfgSYSTEM, system);
    if (marks.rs485)
        SendSectionBytes(Context().commands, kSysCfgRS485, rs485);
    // The sender reports 0 in every case.
    return 0;
}

} // namespace vexlo
