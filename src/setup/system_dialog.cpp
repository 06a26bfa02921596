#include "setup/system_dialog.h"

#include "core/text_table.h"
#include "core/trace_log.h"
#include "net/cgi_command.h"
#include "net/sys_cfg.h"
#include "platform/timings.h"
#include "setup/pages/account_property_page.h"
#include "setup/pages/alarm_data_page.h"
#include "setup/pages/alarm_property_page.h"
#include "setup/pages/alarm_trigger_page.h"
#include "setup/pages/camera_page.h"
#include "setup/pages/detection_page.h"
#include "setup/pages/device_page.h"
#include "setup/pages/dns_page.h"
#include "setup/pages/download_file_page.h"
#include "setup/pages/dvr_date_page.h"
#include "setup/pages/dvr_record_page.h"
#include "setup/pages/event_page.h"
#include "setup/pages/ftp_property_page.h"
#include "setup/pages/k7z_peripheral.h"
#include "setup/pages/mail_property_page.h"
#include "setup/pages/network_config_page.h"
#include "setup/pages/online_user_page.h"
#include "setup/pages/page_section_send.h"
#include "setup/pages/peripheral_page.h"
#include "setup/pages/record_page.h"
#include "setup/pages/schedule_record_page.h"
#include "setup/pages/set_trune_cmd_page.h"
#include "setup/pages/sntp_page.h"
#include "setup/pages/timer_record_page.h"
#include "setup/pages/tool_box_property_page.h"
#include "ui/qt_text.h"
#include "ui/queued_call.h"

#include <QCloseEvent>
#include <QPushButton>
#include <QStackedWidget>
#include <QTreeWidget>

#include <filesystem>
#include <iterator>
#include <system_error>
#include <vector>

namespace vexlo {
namespace {

constexpr int kTextSendCommandTimeout = 4064; // "Send command timeout"
constexpr int kTextPppoeNeedsDdns = 4101;     // "PPPOE and DDNS should be enable at the same time. ..."

size_t Slot(SetupPage id)
{
    return static_cast<size_t>(id);
}

constexpr int kTextFolderFailed = 4018; // "Create record file is failed.Check your directory is correct or not"

// Creates the folder (one level); one that exists is fine, a failure is shown with the path.
void CreateFolder(const std::string &path, Notifier &notifier)
{
    std::error_code ec;
    if (path.empty())
        return;
    std::filesystem::create_directory(path, ec);
    if (!std::filesystem::is_directory(path, ec))
        notifier.ShowMessage(std::string(LoadText(kTextFolderFailed)) + "\n" + path);
}

} // namespace

MySystemDialog::MySystemDialog(const QString &caption, QWidget *parent, int selectPage, const PageContext &context,
                               std::atomic<int32_t> &openFlag)
    : CTreePropSheet(caption, parent, selectPage, context.session.productId, context.uiScale),
      m_SheetCommands(context.commands), m_SheetNotifier(context.notifier),
      m_Context(WithSheetLinks(context, m_SheetCommands, m_SheetNotifier)), m_lOpenFlag(openFlag),
      m_Exchange(this, [this](bool busy) { SetBusy(busy); })
{
    // No close box: the sheet ends through its buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    using P = SetupPage;
    const PageContext &c = m_Context;
    m_Pages[Slot(P::Network)] = std::make_unique<NetworkConfigPage>(c, m_byNetworkIpType);
    m_Pages[Slot(P::Mail)] = std::make_unique<MailPropertyPage>(c);
    m_Pages[Slot(P::Ftp)] = std::make_unique<FTPPropertyPage>(c);
    m_Pages[Slot(P::Account)] = std::make_unique<AccountPropertyPage>(c);
    m_Pages[Slot(P::Peripheral)] = std::make_unique<CPeripheralPage>(c);
    m_Pages[Slot(P::General)] = std::make_unique<ToolBoxPropertyPage>(c);
    m_Pages[Slot(P::FilePath)] = std::make_unique<RecordPage>(c);
    m_Pages[Slot(P::Alarm)] = std::make_unique<AlarmPropertyPage>(c);
    m_Pages[Slot(P::K7zPeripheral)] = std::make_unique<CK7ZPeripheral>(c);
    m_Pages[Slot(P::AlarmTrigger)] = std::make_unique<CAlarmTriggerPage>(c);
    m_Pages[Slot(P::OnlineUser)] = std::make_unique<COnlineUserPage>(c);
    m_Pages[Slot(P::ScheduleRecord)] = std::make_unique<CScheduleRecordPage>(c);
    m_Pages[Slot(P::AlarmList)] = std::make_unique<AlarmDataPage>(c);
    m_Pages[Slot(P::VideoSetting)] = std::make_unique<CSetTruneCmdPage>(c, m_VideoFields);
    m_Pages[Slot(P::ServerTime)] = std::make_unique<CSNTPPage>(c);
    m_Pages[Slot(P::Ddns)] = std::make_unique<CDNSPage>(c, m_byNetworkIpType);
    m_Pages[Slot(P::Device)] = std::make_unique<DevicePage>(c);
    m_Pages[Slot(P::Detection)] = std::make_unique<DetectionPage>(c);
    m_Pages[Slot(P::Dvr)] = std::make_unique<CameraPage>(c);
    m_Pages[Slot(P::NetworkBackup)] = std::make_unique<DownloadFilePage>(c);
    m_Pages[Slot(P::SearchList)] = std::make_unique<CEventPage>(c);
    m_Pages[Slot(P::TimerRecord)] = std::make_unique<TimerRecordPage>(c);
    m_Pages[Slot(P::Date)] = std::make_unique<DVRDatePage>(c);
    m_Pages[Slot(P::RecordSetting)] = std::make_unique<DVRRecordPage>(c);
    AddPagesByDeviceKind();
    AlarmPage().m_byAutoSwitch = c.settings.m_byAlarmAutoSwitch;
    NetworkBackupPage().m_iDynamicDownload = c.settings.m_iDynamicDownload;
    // A pick in the recorded-event list shows the Network Backup page with it (queued).
    // "Sync Time" hands the time settings to the sheet (queued by the page).
    static_cast<CSNTPPage &>(*Page(P::ServerTime)).m_SendSntpConfig = [this](const SntpPageValues &values) {
        OnSendSntpConfig(values);
    };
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
    // Order: the exchange stops (its senders read the pages), workers find no
    // sheet, then the pages go (their workers stop and join with them), then
    // the base stops the painter.
    m_Exchange.Stop();
    m_lOpenFlag.exchange(0);
    if (ProgressBlock())
        SheetProgressHandle::Clear(ProgressBlock().get());
    for (int i = PageCount() - 1; i >= 0; --i)
        RemovePage(GetPage(i));
    for (auto it = m_Pages.rbegin(); it != m_Pages.rend(); ++it)
        it->reset();
}

void MySystemDialog::AddPagesByDeviceKind()
{
    for (SetupPage id : SetupPageSet(m_Context.session.Family(), m_Context.session.hasPeripheralDvr))
        AddPage(Page(id));
    m_dwDeviceListChanged = 0;
    m_dwPeripheralChanged = 0;
}

void MySystemDialog::TakeLocalSettings()
{
    const CSettingINI &s = m_Context.settings;
    FilePathPage().m_strRecordPath = s.m_strRecordPath;
    FilePathPage().m_strSnapshotPath = s.m_strSnapshotPath;
    FilePathPage().m_strAlarmAudioPath = s.m_strTriggerWavPath;
    GeneralPage().m_iTurboStep = static_cast<int32_t>(m_Context.turboStep) - 1;
    AlarmPage().m_byAlarmRecord = s.m_byAlarmTriggerRecord;
}

bool MySystemDialog::OnInitDialog()
{
    const bool result = CTreePropSheet::OnInitDialog();
    SheetProgressHandle::Set(ProgressBlock());
    m_Exchange.SetProgress(ProgressBlock());
    LoadFromSystemConfig();
    for (const SheetButton &b : SheetButtonsOf(m_Context.session.Family(), width(), height(), m_Context.uiScale)) {
        auto *button = new QPushButton(ToQString(b.text), this);
        button->setObjectName(ToQString(b.text));
        button->setProperty("controlId", b.id);
        button->setGeometry(b.rect.left, b.rect.top, b.rect.right - b.rect.left, b.rect.bottom - b.rect.top);
        button->setAutoDefault(false);
        const int id = b.id;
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
    std::lock_guard lock(m_Context.sectionsLock);
    m_Baseline = vexlo::LoadFromSystemConfig(m_Context.sections, Device());
    return 1;
}

bool MySystemDialog::ApplyRefused()
{
    // The values the pages hold (before any exchange), else the stored ones.
    const auto &network = static_cast<const NetworkConfigPage &>(*Page(SetupPage::Network));
    const auto &ddns = static_cast<const CDNSPage &>(*Page(SetupPage::Ddns));
    uint8_t ipType = 0;
    int32_t ddnsEnable = 0;
    {
        std::lock_guard lock(m_Context.sectionsLock);
        ipType = SysCfgIP::Unpack(m_Context.sections.m_SysCfgIP).ipType;
        ddnsEnable = SysCfgSMTP::Unpack(m_Context.sections.m_SysCfgSMTP).ddnsEnable;
    }
    if (network.WindowExists())
        ipType = network.m_byIpType;
    if (ddns.WindowExists())
        ddnsEnable = ddns.m_iDdnsEnabled;
    return ApplyRefusedForPppoe(m_Context.session.Family(), ipType, ddnsEnable);
}

namespace {

// One step of APPLY: a page's sender, where its family condition holds.
struct ApplyStep {
    bool (*runs)(ModelFamily);
    int (*send)(MySystemDialog &sheet);
    bool pauseAfterChange = false; // the Network sender: 1 means the device's network settings changed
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
bool NotFamilyD(ModelFamily f)
{
    return f != ModelFamily::D;
}

template <typename P> P &PageOf(MySystemDialog &sheet, SetupPage id)
{
    return static_cast<P &>(*sheet.Page(id));
}

// The fixed order of the senders; a failure in one does not stop the others.
const ApplyStep kApplySteps[] = {
    {AnyFamily, [](MySystemDialog &s) { return s.ApplyAccountPage(PageOf<AccountPropertyPage>(s, SetupPage::Account)); }},
    {AnyFamily, [](MySystemDialog &s) { return s.ApplyAlarmPage(s.AlarmPage()); }},
    {AnyFamily, [](MySystemDialog &s) { return s.ApplyMailPage(PageOf<MailPropertyPage>(s, SetupPage::Mail)); }},
    {AnyFamily, [](MySystemDialog &s) { return s.ApplyFtpPage(PageOf<FTPPropertyPage>(s, SetupPage::Ftp)); }},
    {AnyFamily, [](MySystemDialog &s) { return s.ApplyDevicePage(PageOf<DevicePage>(s, SetupPage::Device)); }},
    {AnyFamily, [](MySystemDialog &s) { return s.ApplyDetectionPage(PageOf<DetectionPage>(s, SetupPage::Detection)); }},
    {AnyFamily, [](MySystemDialog &s) { return s.ApplyCameraPage(PageOf<CameraPage>(s, SetupPage::Dvr)); }},
    {AnyFamily, [](MySystemDialog &s) { return s.ApplyDdnsPage(PageOf<CDNSPage>(s, SetupPage::Ddns)); }},
    {FamilyBOrC, [](MySystemDialog &s) { return s.ApplyPeripheralPage(PageOf<CPeripheralPage>(s, SetupPage::Peripheral)); }},
    {FamilyBOrC, [](MySystemDialog &s) { return s.ApplySntpPage(PageOf<CSNTPPage>(s, SetupPage::ServerTime)); }},
    // The General page's values are taken for every family, sent by A and B.
    {AnyFamily,
     [](MySystemDialog &s) {
         s.TakePage(s.GeneralPage());
         const ModelFamily f = s.Context().session.Family();
         return f == ModelFamily::A || f == ModelFamily::B ? s.ApplyGeneralPage(s.GeneralPage()) : 0;
     }},
    {FamilyA, [](MySystemDialog &s) { return s.ApplyTimerRecordPage(PageOf<TimerRecordPage>(s, SetupPage::TimerRecord)); }},
    {FamilyA, [](MySystemDialog &s) { return s.ApplyDatePage(PageOf<DVRDatePage>(s, SetupPage::Date)); }},
    {FamilyA, [](MySystemDialog &s) { return s.ApplyRecordSettingPage(PageOf<DVRRecordPage>(s, SetupPage::RecordSetting)); }},
    {NotFamilyD, [](MySystemDialog &s) { return s.ApplyNetworkPage(PageOf<NetworkConfigPage>(s, SetupPage::Network)); },
     true},
};

} // namespace

void MySystemDialog::RunApplySteps(std::stop_token stop, const std::function<void()> &stepDone)
{
    const ModelFamily family = m_Context.session.Family();
    for (const ApplyStep &step : kApplySteps) {
        if (stop.stop_requested())
            return;
        if (step.runs(family) && step.send(*this) == 1 && step.pauseAfterChange)
            SleepFor(Ms(Timing::NetworkChangePause), stop); // the device takes its new network settings
        stepDone();
    }
}

bool MySystemDialog::PageHasWindow(const SetupSheetPage &page)
{
    return page.WindowExists();
}

bool MySystemDialog::TakePage(SetupSheetPage &page)
{
    return TakePage<bool>(page, [&page] {
        page.UpdateData(true);
        return true;
    }).has_value();
}

void MySystemDialog::SetBusy(bool busy)
{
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
        if (w && w->isEnabled()) {
            w->setEnabled(false);
            m_BusyDisabled.emplace_back(w);
        }
    }
}

void MySystemDialog::ShowSheetText(int id) const
{
    m_Context.notifier.ShowMessage(std::string(LoadText(id)));
}

int MySystemDialog::OnSendSntpConfig(const SntpPageValues &values)
{
    if (!Page(SetupPage::ServerTime)->WindowExists())
        return 0;
    bool send = false;
    {
        std::lock_guard lock(m_Context.sectionsLock);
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
    if (m_Exchange.Busy())
        return;
    if (ApplyRefused()) {
        ShowSheetText(kTextPppoeNeedsDdns);
        return;
    }
    // The senders on the worker; what follows on the UI thread, after them.
    // The sheet's destructor stops the run before the pages go.
    m_Exchange.Run("SheetApply", static_cast<int>(std::size(kApplySteps)),
                   [this](std::stop_token stop, const std::function<void()> &stepDone) -> SheetExchange::Finish {
                       RunApplySteps(stop, stepDone);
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
    // Every family, shown or not: a page never shown hands back what it was given.
    CSettingINI &s = m_Context.settings;
    const RecordPage &files = FilePathPage();
    s.m_strRecordPath = files.m_strRecordPath;
    CreateFolder(s.m_strRecordPath, m_Context.notifier);
    s.m_strSnapshotPath = files.m_strSnapshotPath;
    CreateFolder(s.m_strSnapshotPath, m_Context.notifier);
    s.m_strTriggerWavPath = files.m_strAlarmAudioPath;
    m_Context.turboStep = static_cast<uint8_t>(GeneralPage().m_iTurboStep + 1);
    s.m_byAlarmTriggerRecord = AlarmPage().m_byAlarmRecord;
    s.m_byAlarmAutoSwitch = AlarmPage().m_byAutoSwitch;
    const DownloadFilePage &backup = NetworkBackupPage();
    s.m_iDynamicDownload = backup.m_iDynamicDownload;
    if (backup.m_bFolderChanged)
        s.m_strNetworkFileDir = backup.m_strFolder;
    const CEventPage &list = SearchListPage();
    if (list.m_bTypeChanged)
        s.m_bySearchListType = static_cast<uint8_t>(list.m_iListType);
    // A disk position outside the list names no disk: the stored one stays.
    if (list.m_bHddChanged && list.m_iHddIndex >= 0 &&
        static_cast<size_t>(list.m_iHddIndex) < list.m_abyDiskOfCombo.size())
        s.m_wSearchListHdd = list.m_abyDiskOfCombo[static_cast<size_t>(list.m_iHddIndex)];
    if (list.m_bMaxChanged)
        s.m_wSearchListMax = static_cast<uint16_t>(list.m_dwMaxListNumber & 0xFFFFu);
}

void MySystemDialog::OnClickReboot()
{
    CommandExchange &commands = m_Context.commands;
    Notifier &notifier = m_Context.notifier;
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
    for (QPushButton *b : findChildren<QPushButton *>(QString(), Qt::FindDirectChildrenOnly))
        if (b->property("controlId").toInt() == id)
            return b;
    return nullptr;
}

void MySystemDialog::EndWindow()
{
    hide();
    m_lOpenFlag.exchange(0);
    GeneralPage().StopServerLog();
}

void MySystemDialog::closeEvent(QCloseEvent *event)
{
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
