/*
 * Builds and runs the tree property sheet of device settings. The constructor makes every page
 * listed in kPageMakers into its slot, then adds to the tree only the set for the device's family;
 * pages that share values get references into this dialog. APPLY checks its refusals on the UI
 * thread, then runs kApplySteps on the SheetExchange worker, and its finish hands back local
 * settings, reports device changes and hides the window. REBOOT and the SNTP hand-off also go
 * through the exchange, so only one of them runs at a time. EXIT, APPLY's finish, closing and
 * Escape all clear the open flag and stop the General page's server log.
 */
#include "setup/system_dialog.h"

#include "core/text_table.h"
#include "core/trace_log.h"
#include "net/cgi_command.h"
#include "net/sys_cfg.h"
#include "platform/timings.h"
#include "setup/pages/account_page.h"
#include "setup/pages/alarm_list_page.h"
#include "setup/pages/alarm_page.h"
#include "setup/pages/retr_page.h"
#include "setup/pages/dvr_page.h"
#include "setup/pages/detection_page.h"
#include "setup/pages/device_page.h"
#include "setup/pages/date_page.h"
#include "setup/pages/ddns_page.h"
#include "setup/pages/ftp_page.h"
#include "setup/pages/k7z_peripheral_page.h"
#include "setup/pages/mail_page.h"
#include "setup/pages/network_backup_page.h"
#include "setup/pages/network_page.h"
#include "setup/pages/online_user_info_page.h"
#include "setup/pages/record_setting_page.h"
#include "setup/pages/search_list_page.h"
#include "setup_core/page_section_send.h"
#include "setup/pages/peripheral_page.h"
#include "setup/pages/file_path_page.h"
#include "setup/pages/schedule_record_page.h"
#include "setup/pages/video_setting_page.h"
#include "setup/pages/server_time_config_page.h"
#include "setup/pages/timer_record_page.h"
#include "setup/pages/general_page.h"
#include "setup_core/page_section_send.h"
#include "ui/qt_text.h"
#include "ui/queued_call.h"

#include <QCloseEvent>
#include <QPushButton>
#include <QStackedWidget>
#include <QTreeWidget>

#include <iterator>
#include <vector>

namespace vexlo {
namespace {

constexpr int kTextSendCommandTimeout = 4064; // "Send command timeout"
constexpr int kTextPppoeNeedsDdns = 4101;     // "PPPOE and DDNS should be enable at the same time. ..."

// m_Pages is indexed by the enum's value, so each id must lie within m_Pages.
size_t Slot(SetupPage id)
{
    return static_cast<size_t>(id);
}

// The sheet's values that some pages share with it.
struct SheetShared {
    VideoSettingFields &videoFields;
    uint8_t &networkIpType; // the Network page writes it, the DDNS page reads it
};

// Every page of the sheet: its slot and how it is made (a page set adds some
// of them, sheet_layout.h).
struct PageMaker {
    SetupPage id;
    std::unique_ptr<SetupSheetPage> (*make)(const PageContext &context, const SheetShared &shared);
};

// For pages that take only the context; the shared values go unused.
template <class Page> std::unique_ptr<SetupSheetPage> Make(const PageContext &context, const SheetShared &)
{
    return std::make_unique<Page>(context);
}

// Every listed page is built, even one the family's set never adds, so ApplyRefused and the apply
// steps can reach pages that are not shown and check WindowExists on them.
const PageMaker kPageMakers[] = {
    {SetupPage::Network,
     [](const PageContext &context, const SheetShared &shared) -> std::unique_ptr<SetupSheetPage> {
         return std::make_unique<NetworkConfigPage>(context, shared.networkIpType);
     }},
    {SetupPage::Mail, Make<MailPropertyPage>},
    {SetupPage::Ftp, Make<FTPPropertyPage>},
    {SetupPage::Account, Make<AccountPropertyPage>},
    {SetupPage::Peripheral, Make<CPeripheralPage>},
    {SetupPage::General, Make<ToolBoxPropertyPage>},
    {SetupPage::FilePath, Make<RecordPage>},
    {SetupPage::Alarm, Make<AlarmPropertyPage>},
    {SetupPage::K7zPeripheral, Make<CK7ZPeripheral>},
    {SetupPage::AlarmTrigger, Make<CAlarmTriggerPage>},
    {SetupPage::OnlineUser, Make<COnlineUserPage>},
    {SetupPage::ScheduleRecord, Make<CScheduleRecordPage>},
    {SetupPage::AlarmList, Make<AlarmDataPage>},
    {SetupPage::VideoSetting,
     [](const PageContext &context, const SheetShared &shared) -> std::unique_ptr<SetupSheetPage> {
         return std::make_unique<CSetTruneCmdPage>(context, shared.videoFields);
     }},
    {SetupPage::ServerTime, Make<CSNTPPage>},
    {SetupPage::Ddns,
     [](const PageContext &context, const SheetShared &shared) -> std::unique_ptr<SetupSheetPage> {
         return std::make_unique<CDNSPage>(context, shared.networkIpType);
     }},
    {SetupPage::Device, Make<DevicePage>},
    {SetupPage::Detection, Make<DetectionPage>},
    {SetupPage::Dvr, Make<CameraPage>},
    {SetupPage::NetworkBackup, Make<DownloadFilePage>},
    {SetupPage::SearchList, Make<CEventPage>},
    {SetupPage::TimerRecord, Make<TimerRecordPage>},
    {SetupPage::Date, Make<DVRDatePage>},
    {SetupPage::RecordSetting, Make<DVRRecordPage>},
};

} // namespace

MySystemDialog::MySystemDialog(const QString &caption, QWidget *parent, int selectPage, const PageContext &context,
                               std::atomic<int32_t> &openFlag)
    : CTreePropSheet(caption, parent, selectPage, context.session.productId, context.uiScale),
      m_SheetCommands(context.commands), m_SheetNotifier(context.notifier),
      m_Context(WithSheetLinks(context, m_SheetCommands, m_SheetNotifier, ProgressBlock())), m_lOpenFlag(openFlag),
      m_Exchange(this, [this](bool busy) { SetBusy(busy); })
{
    // No close box: the sheet ends through its buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    using P = SetupPage;
    // shared holds references to this dialog's members, so the pages that take them point into the
    // dialog for as long as it lives.
    const SheetShared shared{m_VideoFields, m_byNetworkIpType};
    for (const PageMaker &maker : kPageMakers)
        m_Pages[Slot(maker.id)] = maker.make(m_Context, shared);
    AddPagesByDeviceKind();
    // A pick in the recorded-event list shows the Network Backup page with it (queued).
    // "Sync Time" hands the time settings to the sheet (queued by the page).
    static_cast<CSNTPPage &>(*Page(P::ServerTime)).m_SendSntpConfig = [this](const SntpPageValues &values) {
        OnSendSntpConfig(values);
    };
    // The record is handed to the Network Backup page first; the page switch is posted so it
    // happens on a later turn of the event loop.
    SearchListPage().m_OnJump = [this](const JumpRecord &jump) {
        NetworkBackupPage().SetJump(jump);
        PostQueued(this, [this] { SetActivePage(GetPageIndex(&NetworkBackupPage())); });
    };
}

MySystemDialog::MySystemDialog(const PageContext &context, std::atomic<int32_t> &openFlag)
    : MySystemDialog(QString(), nullptr, 0, context, openFlag)
{
}

MySystemDialog::MySystemDialog(int captionId, QWidget *parent, int selectPage, const PageContext &context,
                               std::atomic<int32_t> &openFlag)
    : MySystemDialog(ToQString(LoadText(captionId)),
                     parent, selectPage, context, openFlag)
{
}

MySystemDialog::~MySystemDialog()
{
    // Order: the exchange stops (its senders read the pages), the bar takes
    // no more sends, then the pages go (their workers stop and join with them).
    m_Exchange.Stop();
    // Cleared here as in EndWindow, so the owner sees the sheet closed however it ends.
    m_lOpenFlag.exchange(0);
    ProgressBlock()->Stop();
    // Removed from the last index down, so the indexes still to be removed stay valid.
    for (int i = PageCount() - 1; i >= 0; --i)
        RemovePage(GetPage(i));
    for (auto it = m_Pages.rbegin(); it != m_Pages.rend(); ++it)
        it->reset();
}

void MySystemDialog::AddPagesByDeviceKind()
{
    // Only the pages of the family's set, which also depends on whether a peripheral DVR is
    // present, go into the tree.
    for (SetupPage id : SetupPageSet(m_Context.session.Family(), m_Context.session.hasPeripheralDvr))
        AddPage(Page(id));
    // The change flags start from zero once the pages are in place, so APPLY's finish reports only
    // changes that come after this.
    m_dwDeviceListChanged = 0;
    m_dwPeripheralChanged = 0;
}

void MySystemDialog::TakeLocalSettings()
{
    for (const std::unique_ptr<SetupSheetPage> &page : m_Pages)
        page->TakeLocalSettings();
}

bool MySystemDialog::OnInitDialog()
{
    // The base sheet is set up first; then the exchange gets the bar, the baseline is loaded, and
    // the buttons are made.
    const bool result = CTreePropSheet::OnInitDialog();
    m_Exchange.SetProgress(ProgressBlock());
    LoadFromSystemConfig();
    for (const SheetButton &b : SheetButtonsOf(m_Context.session.Family(), width(), height(), m_Context.uiScale)) {
        auto *button = new QPushButton(ToQString(b.text), this);
        button->setObjectName(ToQString(b.text));
        // Button() finds each button later through this property.
        button->setProperty("controlId", b.id);
        button->setGeometry(b.rect.left, b.rect.top, b.rect.right - b.rect.left, b.rect.bottom - b.rect.top);
        // With auto-default off, focus never makes a button the default one that Enter presses.
        button->setAutoDefault(false);
        const int id = b.id;
        // Any id other than EXIT or APPLY is handled as REBOOT.
        QObject::connect(button, &QPushButton::clicked, this, [this, id] {
            if (id == kButtonExit)
                OnClickOK();
            else if (id == kButtonApply)
                OnClickApply();
            else
                OnClickReboot();
        });
        button->show();
    }
    return result;
}

SysCfgDevice MySystemDialog::Device() const
{
    return SysCfgDevice{m_Context.session.Family(), m_Context.session.firmware, m_Context.session.featureMask};
}

int MySystemDialog::LoadFromSystemConfig()
{
    // The sections are read under the lock that also guards the SNTP hand-off's writes; the result
    // is always 1.
    std::lock_guard lock(m_Context.sectionsLock);
    m_Baseline = vexlo::LoadFromSystemConfig(m_Context.sections, Device());
    return 1;
}

// Returns the text id of the first refusal, or 0: the PPPoE/DDNS check first, then the Network
// page's address check against the baseline, then the DDNS page's.
int MySystemDialog::ApplyRefused()
{
    // The values the pages hold (before any exchange), else the stored ones.
    const auto &network = static_cast<const NetworkConfigPage &>(*Page(SetupPage::Network));
    const auto &ddns = static_cast<const CDNSPage &>(*Page(SetupPage::Ddns));
    uint8_t ipType = 0;
    int32_t ddnsEnable = 0;
    // The stored baseline is read only when one of the two pages has no window; a page with a
    // window then overrides its own value. With Network shown and DDNS not, ipType comes from the
    // page and ddnsEnable from the stored values.
    if (!network.WindowExists() || !ddns.WindowExists()) {
        const SheetBaseline stored = PageBaseline(m_Context);
        ipType = NetworkValuesOf(stored).ipType;
        ddnsEnable = DdnsValuesOf(stored).ddnsEnable;
    }
    if (network.WindowExists())
        ipType = network.m_byIpType;
    if (ddns.WindowExists())
        ddnsEnable = ddns.m_iDdnsEnabled;
    if (ApplyRefusedForPppoe(m_Context.session.Family(), ipType, ddnsEnable))
        return kTextPppoeNeedsDdns;
    if (const int refusal = network.AddressRefusal(m_Baseline); refusal != 0)
        return refusal;
    return ddns.AddressRefusal();
}

namespace {

// One step of APPLY: a page's apply step, where its family condition holds.
struct ApplyStep {
    SetupPage page;
    bool (*runs)(ModelFamily);
    bool pauseAfterChange = false; // the Network step: 1 means the device's network settings changed
};

bool AnyFamily(ModelFamily)
{
    return true;
}
bool FamilyBOrC(ModelFamily f)
{
    return f == ModelFamily::B || f == ModelFamily::C;
}
bool FamilyA(ModelFamily f)
{
    return f == ModelFamily::A;
}
// Used only by the Network step: it runs on every family but D.
bool NotFamilyD(ModelFamily f)
{
    return f != ModelFamily::D;
}

// The fixed order of the steps; a failure in one does not stop the others.
const ApplyStep kApplySteps[] = {
    {SetupPage::Account, AnyFamily},
    {SetupPage::Alarm, AnyFamily},
    {SetupPage::Mail, AnyFamily},
    {SetupPage::Ftp, AnyFamily},
    {SetupPage::Device, AnyFamily},
    {SetupPage::Detection, AnyFamily},
    {SetupPage::Dvr, AnyFamily},
    {SetupPage::Ddns, AnyFamily},
    {SetupPage::Peripheral, FamilyBOrC},
    {SetupPage::ServerTime, FamilyBOrC},
    {SetupPage::General, AnyFamily}, // takes its values on every family, sends on A and B
    {SetupPage::TimerRecord, FamilyA},
    {SetupPage::Date, FamilyA},
    {SetupPage::RecordSetting, FamilyA},
    {SetupPage::Network, NotFamilyD, true},
};

} // namespace

void MySystemDialog::RunApplySteps(std::stop_token stop, const std::function<void()> &stepDone)
{
    const ModelFamily family = m_Context.session.Family();
    // stepDone follows every step, even one whose family condition fails, so the bar reaches its
    // full range of std::size(kApplySteps) steps, 15 here.
    for (const ApplyStep &step : kApplySteps) {
        // A stop between steps ends the run at once, with no more stepDone calls.
        if (stop.stop_requested())
            return;
        // The pause follows only when the step's Apply returns 1; only the Network step has
        // pauseAfterChange. SleepFor takes the stop.
        if (step.runs(family) && Page(step.page)->Apply(*this) == 1 && step.pauseAfterChange)
            SleepFor(Ms(Timing::NetworkChangePause), stop); // the device takes its new network settings
        stepDone();
    }
}

// read runs on the UI thread; the result is false when the page has no window or the stop came
// first.
bool MySystemDialog::RunOnUi(SetupSheetPage &page, std::function<void()> read)
{
    const std::optional<bool> ran = m_Exchange.OnUi<bool>([&page, read = std::move(read)] {
        if (!page.WindowExists())
            return false;
        read();
        return true;
    });
    return ran.value_or(false);
}

void MySystemDialog::SetBusy(bool busy)
{
    // Only the widgets this dialog disabled are enabled again, and only those that still exist,
    // since a QPointer becomes null when its widget is deleted.
    if (!busy) {
        for (const QPointer<QWidget> &w : m_BusyDisabled)
            if (w)
                w->setEnabled(true);
        m_BusyDisabled.clear();
        return;
    }
    std::vector<QWidget *> commands = {static_cast<QWidget *>(PageTree()), static_cast<QWidget *>(PageArea())};
    for (int id : {kButtonExit, kButtonApply, kButtonReboot})
        commands.push_back(Button(id));
    for (QWidget *w : commands) {
        // Widgets that are already disabled are left out, so the end of the busy state does not
        // enable them.
        if (w && w->isEnabled()) {
            w->setEnabled(false);
            m_BusyDisabled.emplace_back(w);
        }
    }
}

void MySystemDialog::StopLiveReceive()
{
    if (m_StopLiveReceive)
        m_StopLiveReceive();
}

void MySystemDialog::ShowSheetText(int id) const
{
    m_Context.notifier.ShowMessage(std::string(LoadText(id)));
}

int MySystemDialog::OnSendSntpConfig(const SntpPageValues &values)
{
    // No hand-off while the Server Time page has no window; the result is always 0.
    if (!Page(SetupPage::ServerTime)->WindowExists())
        return 0;
    bool send = false;
    {
        std::lock_guard lock(m_Context.sectionsLock);
        // The values are written under the sections lock; a send follows only when
        // WriteSntpHandOff returns true.
        send = WriteSntpHandOff(values, m_Baseline, m_Context.sections);
    }
    if (!send)
        return 0;
    // The send on the exchange worker, as every exchange of the sheet.
    const bool started = m_Exchange.Run("SheetSntp", 1, [this](std::stop_token, const std::function<void()> &) {
        if (!SendPageSection(m_Context, kSysCfgSNTP, m_Context.sections.m_SysCfgSNTP))
            DebugTraceLine("time server settings: SNTP not taken by the device");
        return SheetExchange::Finish();
    });
    if (!started)
        DebugTraceLine("time server settings: SNTP not sent, another exchange runs");
    return 0;
}

void MySystemDialog::OnClickOK()
{
    EndWindow();
}

void MySystemDialog::OnClickApply()
{
    // APPLY is ignored while an exchange runs, even if its buttons are still enabled.
    if (m_Exchange.Busy())
        return;
    if (const int refusal = ApplyRefused(); refusal != 0) {
        ShowSheetText(refusal);
        return;
    }
    // The senders on the worker; what follows on the UI thread, after them.
    // The sheet's destructor stops the run before the pages go.
    m_Exchange.Run("SheetApply", static_cast<int>(std::size(kApplySteps)),
                   [this](std::stop_token stop, const std::function<void()> &stepDone) -> SheetExchange::Finish {
                       RunApplySteps(stop, stepDone);
                       // The finish runs on the UI thread after every step: local settings return,
                       // device changes are reported if either flag is set, then the window hides.
                       return [this] {
                           ReturnLocalSettings();
                           const bool peripheral = m_dwPeripheralChanged != 0;
                           const bool deviceList = m_dwDeviceListChanged != 0;
                           if ((peripheral || deviceList) && m_OnDevicesModified)
                               m_OnDevicesModified(peripheral, deviceList);
                           EndWindow();
                       };
                   });
}

void MySystemDialog::ReturnLocalSettings()
{
    for (const std::unique_ptr<SetupSheetPage> &page : m_Pages)
        page->ReturnLocalSettings();
}

void MySystemDialog::OnClickReboot()
{
    CommandExchange &commands = m_Context.commands;
    Notifier &notifier = m_Context.notifier;
    // Captures the context's commands and notifier, not this; when the send fails, the finish
    // shows the send-time-out text on the UI thread.
    m_Exchange.Run("SheetReboot", 1, [&commands, &notifier](std::stop_token, const std::function<void()> &) {
        const CgiRequest request = SessionCgiRequest(kCgiReboot, commands.SessionId());
        if (commands.Send(request))
            return SheetExchange::Finish();
        return SheetExchange::Finish([&notifier] { notifier.ShowMessage(std::string(LoadText(kTextSendCommandTimeout))); });
    });
}

void MySystemDialog::OnShowNetworkBackup()
{
    SetActivePage(Page(SetupPage::NetworkBackup));
}

// A button that does not exist yet is skipped; the result is always 1.
int MySystemDialog::DisableSheetButtons()
{
    for (int id : {kButtonExit, kButtonApply, kButtonReboot})
        if (QPushButton *b = Button(id))
            b->setEnabled(false);
    return 1;
}

int MySystemDialog::EnableSheetButtons()
{
    for (int id : {kButtonExit, kButtonApply, kButtonReboot})
        if (QPushButton *b = Button(id))
            b->setEnabled(true);
    return 1;
}

SetupSheetPage *MySystemDialog::Page(SetupPage id) const
{
    return m_Pages[Slot(id)].get();
}

RecordPage &MySystemDialog::FilePathPage() const
{
    // The cast matches kPageMakers, which builds a RecordPage in the FilePath slot; the accessors
    // below follow the same pattern.
    return static_cast<RecordPage &>(*Page(SetupPage::FilePath));
}

ToolBoxPropertyPage &MySystemDialog::GeneralPage() const
{
    return static_cast<ToolBoxPropertyPage &>(*Page(SetupPage::General));
}

AlarmPropertyPage &MySystemDialog::AlarmPage() const
{
    return static_cast<AlarmPropertyPage &>(*Page(SetupPage::Alarm));
}

DownloadFilePage &MySystemDialog::NetworkBackupPage() const
{
    return static_cast<DownloadFilePage &>(*Page(SetupPage::NetworkBackup));
}

CEventPage &MySystemDialog::SearchListPage() const
{
    return static_cast<CEventPage &>(*Page(SetupPage::SearchList));
}

QPushButton *MySystemDialog::Button(int id) const
{
    // A linear search over the direct child buttons by controlId; null before OnInitDialog has
    // made them, or for an unknown id.
    for (QPushButton *b : findChildren<QPushButton *>(QString(), Qt::FindDirectChildrenOnly))
        if (b->property("controlId").toInt() == id)
            return b;
    return nullptr;
}

void MySystemDialog::EndWindow()
{
    // The window is only hidden here; the pages and the exchange stay until the destructor.
    hide();
    m_lOpenFlag.exchange(0);
    GeneralPage().StopServerLog();
}

void MySystemDialog::closeEvent(QCloseEvent *event)
{
    // The exchange is stopped first, so its finish is dropped and never runs on a closing sheet.
    m_Exchange.Stop();
    m_lOpenFlag.exchange(0);
    GeneralPage().StopServerLog();
    CTreePropSheet::closeEvent(event);
}

void MySystemDialog::reject()
{
    // Escape ends the window as its close does.
    m_Exchange.Stop();
    m_lOpenFlag.exchange(0);
    GeneralPage().StopServerLog();
    CTreePropSheet::reject();
}

} // namespace vexlo
