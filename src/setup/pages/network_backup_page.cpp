/*
 * Runs a network backup from the Network Backup page. The user picks a start date and time, a size
 * in MB, a channel, a disk and a folder. Start checks them and creates a fresh backup file, and
 * StartDownload hands a request built from these values to a progress dialog. With Copy to CD
 * checked, PrepareDisc runs first and its callback starts the download. MakeBackupFileName
 * rebuilds m_strTargetFile from m_strFolder and m_iChannel whenever either changes. The Dynamic
 * Download, Copy to CD and folder choices go into the shared settings.
 */
#include "setup/pages/network_backup_page.h"

#include "backup/backup_progress_dialog.h"
#include "backup/disc_write_setting_dialog.h"
#include "backup/core/cd_burner.h"
#include "backup/core/player_link.h"
#include "backup/core/search_list_run.h"
#include "core/text_table.h"
#include "net/blocking_socket.h"
#include "net/cgi_channel.h"
#include "net/cgi_command.h"
#include "setup/pages/page_parts.h"
#include "ui/dlg_get_path.h"
#include "ui/qt_text.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimeEdit>
#include <QTimer>

#include <array>

namespace vexlo {

namespace {

std::string WithoutTrailingSeparator(std::string folder)
{
    // "/data/bk/" becomes "/data/bk". A lone "/" stays, because the size must exceed 1.
    if (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

} // namespace

DownloadFilePage::DownloadFilePage(const PageContext &context) : SetupSheetPage("Network Backup", context)
{
    // Read here so ReturnLocalSettings has a value to write back even when the window was never
    // made.
    m_iDynamicDownload = context.settings.m_iDynamicDownload;
}

void DownloadFilePage::ReturnLocalSettings()
{
    // Dynamic Download is always written back. The folder is written only after the user picked
    // one through File Path.
    CSettingINI &s = Context().settings;
    s.m_iDynamicDownload = m_iDynamicDownload;
    if (m_bFolderChanged)
        s.m_strNetworkFileDir = m_strFolder;
}

DownloadFilePage::~DownloadFilePage() = default;

bool DownloadFilePage::OnInitDialog()
{
    QWidget *w = Window();
    const float s = Context().uiScale;
    // The pickers, which the page makes itself, are placed in pixels: the left
    // and top follow the UI scale, the sizes do not.
    const auto px = [s](int v) { return static_cast<int>(static_cast<float>(v) * s); };
    m_pDate = new QDateEdit(w);
    m_pDate->setDisplayFormat(QStringLiteral("yyyy / MM / dd"));
    m_pDate->setGeometry(px(20), px(22), 120, 20);
    m_pTime = new QTimeEdit(w);
    m_pTime->setDisplayFormat(QStringLiteral("HH : mm : ss"));
    m_pTime->setGeometry(px(20) + 120 + px(20), px(22), 120, 20);
    // The date starts at today; the time keeps the picker's default.
    m_pDate->setDate(QDate::currentDate());
    auto *times = new QGroupBox(QStringLiteral("Start Backup Time"), w);
    PlaceDlu(times, 5, 1, 270, 41, s); // its title above the pickers
    times->lower(); // the frame under the pickers

    auto *info = new QGroupBox(QStringLiteral("Backup Information"), w);
    PlaceDlu(info, 5, 45, 270, 130, s);
    AddLabel(info, QStringLiteral("Backup Size : "), 7, 17, 48, 13, s);
    m_pSize = new QLineEdit(info);
    PlaceDlu(m_pSize, 58, 17, 155, 13, s);
    AddLabel(info, QStringLiteral("MB"), 217, 17, 46, 13, s);
    AddLabel(info, QStringLiteral("Channel : "), 7, 33, 48, 13, s);
    m_pChannel = new QLineEdit(info);
    PlaceDlu(m_pChannel, 58, 33, 155, 13, s);
    AddLabel(info, QStringLiteral("HDD Num : "), 7, 49, 48, 13, s);
    m_pDisk = new QComboBox(info);
    PlaceDlu(m_pDisk, 58, 49, 155, 13, s);
    auto *path = new QPushButton(QStringLiteral("File Path :"), info);
    PlaceDlu(path, 7, 65, 48, 13, s);
    m_pTarget = new QLineEdit(info);
    m_pTarget->setReadOnly(true);
    PlaceDlu(m_pTarget, 58, 65, 205, 13, s);
    m_pDynamic = new QCheckBox(QStringLiteral("Dynamic Download"), info);
    PlaceDlu(m_pDynamic, 7, 81, 207, 11, s);
    m_pCopyToCd = new QCheckBox(QStringLiteral("Copy to CD"), info);
    PlaceDlu(m_pCopyToCd, 7, 95, 207, 11, s);
    auto *start = new QPushButton(QStringLiteral("Start"), info);
    PlaceDlu(start, 217, 110, 46, 13, s);

    QObject::connect(m_pSize, &QLineEdit::textEdited, this, [this](const QString &t) { OnChangeBackupSize(t); });
    QObject::connect(m_pChannel, &QLineEdit::textEdited, this, [this] { OnChangeChannel(); });
    QObject::connect(path, &QPushButton::clicked, this, [this] { OnFilePath(); });
    QObject::connect(start, &QPushButton::clicked, this, [this] { OnButtonStart(); });
    // Both checkboxes write straight into the settings on each click, not only when the sheet
    // returns its settings.
    QObject::connect(m_pDynamic, &QCheckBox::clicked, this, [this](bool on) {
        m_iDynamicDownload = on ? 1 : 0;
        Context().settings.m_iDynamicDownload = m_iDynamicDownload;
    });
    QObject::connect(m_pCopyToCd, &QCheckBox::clicked, this, [this](bool on) {
        m_bCopyToCd = on ? 1 : 0;
        Context().settings.m_iWriteCD = m_bCopyToCd;
    });

    const std::string stored = Context().settings.m_strNetworkFileDir;
    // A stored folder gives the page a target name at once, before any disk is known.
    if (!stored.empty()) {
        m_strFolder = WithoutTrailingSeparator(stored);
        MakeBackupFileName();
    }

    // The disks; a failed request leaves the list empty (Start then refuses).
    const auto disks = ReadDiskBits(Context().commands);
    // With no disk list, m_DiskBits stays empty, so any disk index fails Start's range check.
    if (!disks) {
        m_pDisk->setEnabled(false);
        m_pTarget->setText(TargetText());
        return true;
    }
    m_DiskBits = *disks;
    for (int bit : m_DiskBits)
        m_pDisk->addItem(ToQString(BackupDiskName(bit)));
    // -1 marks "no disk"; it also fails Start's range check.
    m_iHddIndex = m_DiskBits.empty() ? -1 : 0;
    m_pDisk->setEnabled(!m_DiskBits.empty());
    m_bCopyToCd = Context().settings.m_iWriteCD;
    return PropertyPage::OnInitDialog();
}

void DownloadFilePage::DoDataExchange(Ddx &dx)
{
    dx.ComboIndex(m_pDisk, m_iHddIndex);
    // The size is bounded to 0–500 by the exchange. The channel may be any non-negative value
    // here; Start narrows it to 1–16.
    dx.Int(m_pSize, m_iBackupSize, 0, 500);
    dx.Int(m_pChannel, m_iChannel, 0, 0x7FFFFFFF);
    // The target edit is read-only, so it is only ever filled, never read back.
    if (!dx.Saving())
        m_pTarget->setText(TargetText());
    dx.Check(m_pDynamic, m_iDynamicDownload);
    dx.Check(m_pCopyToCd, m_bCopyToCd);
}

QString DownloadFilePage::TargetText() const
{
    // With no target yet, a stock text from the text table is shown instead.
    return ToQString(m_strTargetFile.empty() ? std::string(LoadText(4103)) : m_strTargetFile);
}

bool DownloadFilePage::OnSetActive()
{
    // A jump is applied once, and only when the window exists; it is reset afterwards. A jump
    // channel of 0 keeps the current channel.
    if (m_Jump.valid && WindowExists()) {
        const int oldChannel = m_iChannel;
        if (m_Jump.channel != 0)
            m_iChannel = m_Jump.channel;
        m_iHddIndex = m_Jump.diskPosition;
        // Date and time go straight into the pickers, which the data exchange does not cover.
        m_pDate->setDate(QDate(m_Jump.year, m_Jump.month, m_Jump.day));
        m_pTime->setTime(QTime(m_Jump.hour, m_Jump.minute, m_Jump.second));
        m_Jump = JumpRecord{};
        // The target name changes only when the channel did.
        if (m_iChannel != oldChannel)
            MakeBackupFileName();
        UpdateData(false);
    }
    return PropertyPage::OnSetActive();
}

void DownloadFilePage::MakeBackupFileName()
{
    // Without a folder the current target name is kept.
    if (m_strFolder.empty())
        return;
    m_strTargetFile = NextBackupFile(m_strFolder, m_iChannel).string();
}

void DownloadFilePage::OnChangeBackupSize(const QString &text)
{
    std::string digits = text.toStdString();
    if (digits.empty() || !FilterDigits(digits, 1) || digits.empty())
        return;
    // More than six digits go straight to 500, which keeps std::stoll within range. For example,
    // "750" gives 500 and "42" gives 42.
    const long long value = digits.size() > 6 ? 500 : std::stoll(digits);
    m_iBackupSize = static_cast<int32_t>(std::min(value, 500LL));
    // Rewrites the edit, so a capped value replaces what was typed.
    UpdateData(false);
}

void DownloadFilePage::OnChangeChannel()
{
    // Reads the new channel first so the file name uses it, then shows the new target.
    UpdateData(true);
    MakeBackupFileName();
    UpdateData(false);
}

void DownloadFilePage::OnFilePath()
{
    // An injected picker (tests) replaces the default folder dialog.
    FolderPicker &picker = m_pFolderPicker ? *m_pFolderPicker : DefaultFolderPicker();
    if (const auto chosen = picker.PickFolder(Window(), m_strFolder)) {
        m_strFolder = WithoutTrailingSeparator(*chosen);
        MakeBackupFileName();
        // Marks the folder for ReturnLocalSettings; a cancelled pick leaves folder, name and flag
        // unchanged.
        m_bFolderChanged = 1;
    }
    UpdateData(false);
}

void DownloadFilePage::OnButtonStart()
{
    // A failed exchange (for example, a value out of its range) ends Start with nothing done.
    if (!UpdateData(true))
        return;
    if (m_iBackupSize <= 0) {
        ShowText(4104);
        return;
    }
    // Checks are made in order: size, folder, then disk and channel; the first failure shows its
    // text and stops. Channel 17 or 0 is refused.
    if (m_strFolder.empty()) { // an explicit state, not the shown text
        ShowText(4105);
        return;
    }
    if (m_iHddIndex < 0 || static_cast<size_t>(m_iHddIndex) >= m_DiskBits.size() || m_iChannel == 0 ||
        m_iChannel > 16) {
        ShowText(4107);
        return;
    }
    // The file is made only where none exists: a name taken meanwhile makes the next one.
    const CreatedBackupFile made = CreateBackupFile(m_strFolder, m_iChannel);
    // A file that cannot be made shows the same text as a missing folder.
    if (!made.ok) {
        ShowText(4105);
        return;
    }
    // The shown target becomes the file actually created, which may be a later name than the one
    // shown.
    m_strTargetFile = made.path.string();
    if (m_bCopyToCd != 0)
        PrepareDisc(made.path); // the download follows when it ends
    else
        StartDownload(made.path, false);
}

void DownloadFilePage::StartDownload(const std::filesystem::path &target, bool copyToCd)
{
    // The folder is saved to the settings at every start, whether or not it was picked this
    // session.
    Context().settings.m_strNetworkFileDir = m_strFolder;

    const BackupHooks &hooks = Context().backup;
    // Without an endpoint hook, the request carries a default-built endpoint.
    const BackupEndpoint endpoint = hooks.endpoint ? hooks.endpoint() : BackupEndpoint{};
    BackupDownloadRequest request;
    request.deviceAddress = endpoint.deviceAddress;
    request.webPort = endpoint.webPort;
    request.localAddress = endpoint.localAddress;
    request.query.sessionId = Context().commands.SessionId();
    const QDate date = m_pDate->date();
    const QTime time = m_pTime->time();
    request.query.year = date.year();
    request.query.month = date.month();
    request.query.day = date.day();
    request.query.hour = time.hour();
    request.query.minute = time.minute();
    request.query.second = time.second();
    // Only the low byte of the disk's bits goes into the query.
    request.query.diskNumber = m_DiskBits[static_cast<size_t>(m_iHddIndex)] & 0xFF;
    // The page counts channels from 1 and the query from 0, so channel 3 becomes index 2.
    request.query.channelIndex = m_iChannel - 1;
    request.query.sizeMB = m_iBackupSize;
    request.target = target;
    request.copyToCd = copyToCd;

    // Play while downloading: start the player or hand the file to the running
    // one. Only a lock file that cannot be made ends Start; the other failures
    // have shown their texts and the download goes on without a player.
    IPlayerLink *link = hooks.playerLink;
    if (link) {
        const PlayerLinkStart linked = link->Start(m_iDynamicDownload != 0, m_strTargetFile, {});
        if (linked == PlayerLinkStart::LockFailed)
            return;
        // Four outcomes count as a player running; only these lower the main window. Any other
        // outcome except LockFailed continues without doing so.
        const bool playerStarted = linked == PlayerLinkStart::Reused || linked == PlayerLinkStart::Linked ||
                                   linked == PlayerLinkStart::NoHello || linked == PlayerLinkStart::WrongPeer;
        if (playerStarted && hooks.lowerMainWindow)
            hooks.lowerMainWindow();
    }
    // Recorded before the dialog so a later "PLAY" plays this file even after the target name
    // moves on.
    m_strLastFile = m_strTargetFile;

    int result = 0;
    // An injected run function replaces the progress dialog entirely.
    if (m_RunDialog) {
        result = m_RunDialog(request);
    } else {
        CBackupProgressDialog dialog(request, Context().session, Context().commands, nullptr, link,
                                     copyToCd ? m_pBurner.get() : nullptr, Context().progress, Context().uiScale);
        IModalRunner &runner = m_pModalRunner ? *m_pModalRunner : DefaultModalRunner();
        // If the dialog's init fails it is never shown and the result stays 0.
        if (dialog.OnInitDialog())
            result = runner.Run(dialog);
    }
    if (result == 255) { // "PLAY"
        if (hooks.lowerMainWindow)
            hooks.lowerMainWindow();
        // Playback waits a delay. The page is the timer's context, so the call is dropped if the
        // page is destroyed first.
        QTimer::singleShot(static_cast<int>(Ms(Timing::PlayBackupFileDelay)), this, [this] { OnPlayBackupFile(); });
    }
    // After every download the shown target moves on to the next name.
    MakeBackupFileName();
    UpdateData(false);
}

void DownloadFilePage::OnPlayBackupFile()
{
    // Plays only when the hook exists and a download has recorded a file.
    if (Context().backup.playFile && !m_strLastFile.empty())
        Context().backup.playFile(m_strLastFile);
}

void DownloadFilePage::PrepareDisc(const std::filesystem::path &target)
{
    if (m_pDiscPreparation && m_pDiscPreparation->Running())
        return; // one at a time (the page is disabled meanwhile)
    // The burner and the preparation are made on first use and reused for later starts.
    if (!m_pBurner)
        m_pBurner = std::make_unique<CCdBurner>();
    if (!m_pDiscPreparation) {
        IModalRunner &runner = m_pModalRunner ? *m_pModalRunner : DefaultModalRunner();
        m_pDiscPreparation = std::make_unique<DiscWritePreparation>(*m_pBurner, &m_BurnProgress, runner, Window());
    }
    CSettingINI &settings = Context().settings;
    DiscWritePreparation::Request request;
    request.targetFile = target.string();
    request.backupSizeMb = static_cast<uint64_t>(m_iBackupSize);
    request.imageDrives = settings.DiscImageDrives();
    request.closeOption = settings.m_iWriteCDClose != 0;
    request.scanSystemDrives = m_bScanSystemDrives;
    request.uiScale = Context().uiScale;
    // Set before Start and cleared in the callback, so the flag spans the whole preparation.
    m_bPreparingDisc = true;
    // A preparation that ends without a disc leaves the download to go on.
    m_pDiscPreparation->Start(std::move(request), [this, target](bool ready) {
        m_bPreparingDisc = false;
        // The close choice made during preparation is saved back for the next time.
        Context().settings.m_iWriteCDClose = m_pDiscPreparation->CloseOption() ? 1 : 0;
        // The download always follows; "ready" decides whether the burner is handed to the
        // progress dialog.
        StartDownload(target, ready);
    });
}

} // namespace vexlo
