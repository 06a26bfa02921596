/*
 * Runs the firmware upgrade window: it lays out fixed controls from dialog-unit places, lets the
 * user pick firmware, reads it, asks for confirmation, uploads it and tracks progress. Two
 * DialogWorker members carry the slow work. m_exchange runs the device version read, the firmware
 * read and the cancel request, and hands back one UpgradeExchangeEnd that OnExchangeEnd routes by
 * kind. m_worker runs the chosen upload road and reports progress through WorkerReport and its end
 * through OnUpgradeEnd. Three flags gate the buttons through Exchanging(), and each is cleared by
 * the handler that ends its exchange. Services() lets a context object replace the pickers and the
 * image read.
 */
#include "firmware/upgrade_fw_dlg.h"

#include "core/notifier.h"
#include "core/text_table.h"
#include "ui/dlg_get_path.h"
#include "ui/qt_text.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

namespace vexlo {
namespace {

// The template's size and places are in dialog units; one unit is two pixels
// across and down at the window's font.
constexpr int kUnit = 2;

// Converts dialog units to pixels by scaling every value by kUnit; for example, Place(6, 8, 31, 9)
// gives a rectangle at (12, 16) that is 62 by 18 pixels.
QRect Place(int left, int top, int width, int height)
{
    return QRect(left * kUnit, top * kUnit, width * kUnit, height * kUnit);
}

// The road's report, handed on as one coalesced value: the worker keeps only
// the latest, so the value carries everything the window has been told.
class WorkerReport final : public UpgradeReport {
public:
    // Holds the reporter by reference. StartRoad builds the adapter inside the worker's task, so
    // it lives only as long as the road call that uses it.
    explicit WorkerReport(const ProgressReporter<UpgradeProgress> &report) : m_report(report) {}
    void DisableUpgrade() override
    {
        // Every report sends the whole accumulated state. After DisableUpgrade followed by
        // Progress(40), the window receives {upgradeDisabled true, percent 40}, so keeping only
        // the latest value loses nothing.
        m_state.upgradeDisabled = true;
        m_report(m_state);
    }
    void Progress(int percent) override
    {
        m_state.percent = percent;
        m_report(m_state);
    }

private:
    const ProgressReporter<UpgradeProgress> &m_report;
    // Starts at {false, -1}. A report sent before any Progress call carries percent -1, which
    // OnUpgradeProgress skips.
    UpgradeProgress m_state;
};

} // namespace

std::optional<std::string> UpgradeDialogServices::PickFirmwareFile(QWidget *parent, const std::string &initialFolder)
{
    QFileDialog dialog(parent, QString(), ToQString(initialFolder), QStringLiteral("Kernel Firmware files (*.BIN)"));
    // Only an existing file can be chosen. An empty initialFolder leaves the start folder to the
    // dialog.
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(QStringLiteral("BIN"));
    // Cancelling the dialog or having no selection gives nullopt; otherwise the first selected
    // path is returned.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().front().toStdString();
}

std::optional<std::string> UpgradeDialogServices::PickFolder(QWidget *parent, const std::string &startPath)
{
    return DefaultFolderPicker().PickFolder(parent, startPath);
}

ImageReadResult UpgradeDialogServices::ReadImageFile(const std::string &path)
{
    return ReadFirmwareImageFile(path);
}

// m_context is declared before m_road and m_partTable, so both are computed from the moved-in
// context. The part table is looked up only for family A and is PartTable::None otherwise. Each
// worker's callbacks route into this window's handlers.
CUpgradeFWDlg::CUpgradeFWDlg(QWidget *parent, UpgradeDialogContext context)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_context(std::move(context)),
      m_road(ChooseUpgradeRoad(m_context.family, m_context.firmware)),
      m_partTable(m_context.family == ModelFamily::A ? PartTableFor(m_context.productId) : PartTable::None),
      m_exchange(Timing::UpgradeDialogStopWait, [this](UpgradeExchangeEnd end) { OnExchangeEnd(std::move(end)); }),
      m_worker(
          Timing::UpgradeDialogStopWait, [this](UpgradeOutcome outcome) { OnUpgradeEnd(outcome); },
          [this](UpgradeProgress progress) { OnUpgradeProgress(progress); })
{
    setWindowTitle(QStringLiteral("Upgrade Firware"));
    // 198 by 82 units gives a fixed 396 by 164 pixel window.
    setFixedSize(198 * kUnit, 82 * kUnit);
    auto label = [this](const QString &text, QRect place) {
        auto *l = new QLabel(text, this);
        l->setTextFormat(Qt::PlainText);
        l->setGeometry(place);
        return l;
    };
    label(QStringLiteral("Version:"), Place(6, 8, 31, 9));
    m_pVersion = label(QString(), Place(39, 8, 98, 11));
    m_pPathLabel = label(QStringLiteral("File path:"), Place(6, 24, 32, 9));
    m_pFilePath = new QLineEdit(this);
    m_pFilePath->setReadOnly(true);
    m_pFilePath->setGeometry(Place(39, 23, 121, 12));
    auto button = [this](const QString &text, QRect place) {
        auto *b = new QPushButton(text, this);
        b->setGeometry(place);
        b->setAutoDefault(false); // no default button: Enter presses none
        b->setDefault(false);
        return b;
    };
    m_pFind = button(QStringLiteral("Find..."), Place(166, 23, 27, 11));
    m_ctrlProgress = new QProgressBar(this);
    m_ctrlProgress->setGeometry(Place(8, 43, 183, 13));
    m_ctrlProgress->setTextVisible(false);
    m_pUpgrade = button(QStringLiteral("Upgrade"), Place(46, 64, 31, 14));
    m_pCancel = button(QStringLiteral("Cancel"), Place(122, 64, 32, 14));
    // The part selector and the Success button are created but hidden in OnInitDialog, and nothing
    // here shows them again.
    m_pPartSel = new QComboBox(this);
    m_pPartSel->setGeometry(Place(144, 5, 48, 31));
    m_pSuccess = button(QStringLiteral("Success"), Place(141, 64, 50, 14));
    connect(m_pFind, &QPushButton::clicked, this, &CUpgradeFWDlg::OnFindFirmwareFile);
    connect(m_pUpgrade, &QPushButton::clicked, this, &CUpgradeFWDlg::OnFwdlgUpgrade);
    // Escape reaches OnCancel through reject(), and an outside close reaches it through
    // closeEvent.
    connect(m_pCancel, &QPushButton::clicked, this, &CUpgradeFWDlg::OnCancel);
    // Runs last because it hides and fills controls that must already exist, and for family A it
    // starts the version read.
    OnInitDialog();
}

CUpgradeFWDlg::~CUpgradeFWDlg()
{
    // The workers read copies they hold themselves; stop and join them
    // before the controls they report to go.
    m_worker.Stop();
    m_exchange.Stop();
}

UpgradeDialogServices &CUpgradeFWDlg::Services()
{
    // A single default instance is shared by every window whose context gives no services.
    static UpgradeDialogServices real;
    return m_context.services ? *m_context.services : real;
}

// Maps the IDC_ ids to their widgets; an unknown id gives nullptr.
QWidget *CUpgradeFWDlg::Control(int id) const
{
    switch (id) {
    case IDC_VERSION: return m_pVersion;
    case IDC_FILE_PATH: return m_pFilePath;
    case IDC_FIND: return m_pFind;
    case IDC_PROGRESS: return m_ctrlProgress;
    case IDC_UPGRADE: return m_pUpgrade;
    case IDC_CANCEL: return m_pCancel;
    case IDC_PART_SEL: return m_pPartSel;
    case IDC_SUCCESS: return m_pSuccess;
    case IDC_PATH_LABEL: return m_pPathLabel;
    default: return nullptr;
    }
}

void CUpgradeFWDlg::OnInitDialog()
{
    m_pPartSel->hide();
    m_pSuccess->hide();
    m_ctrlProgress->hide();
    m_ctrlProgress->setRange(0, 100);
    m_ctrlProgress->setValue(0);
    // Families B, C and D take the version from the context and the path from the saved setting.
    // Family A reads the version from the device. None leaves both strings empty.
    switch (m_context.family) {
    case ModelFamily::B:
    case ModelFamily::C:
    case ModelFamily::D:
        if (m_context.upgradeFWPath)
            m_strFilePath = DefaultImagePath(*m_context.upgradeFWPath);
        m_strVersion = ImageVersionText(m_context.firmware);
        break;
    case ModelFamily::A: {
        // The part table follows the product id even when the version read
        // fails. Until the read ends, Find and Upgrade take no press.
        m_bReadingVersion = true;
        m_pFind->setEnabled(false);
        m_pUpgrade->setEnabled(false);
        // The task copies the session id and gets the stop token, so Cancel or a close can end the
        // read at its next wait.
        const bool started = m_exchange.Start("GetVersion", [sessionId = m_context.sessionId](std::stop_token stop,
                                                                                               const auto &) {
            UpgradeExchangeEnd read;
            read.kind = UpgradeExchangeEnd::Kind::VersionRead;
            read.version = ReadDeviceVersion(sessionId, stop);
            return read;
        });
        // If the worker does not start, this call re-enables the buttons and leaves the version
        // empty.
        if (!started)
            ShowDeviceVersion(std::nullopt);
        // Returns without UpdateControls; ShowDeviceVersion refreshes the controls once the read
        // succeeds.
        return;
    }
    case ModelFamily::None: break;
    }
    UpdateControls();
}

void CUpgradeFWDlg::ShowDeviceVersion(const std::optional<std::string> &version)
{
    // The flag is cleared and the buttons re-enabled before the check, so a failed read still
    // releases the window.
    m_bReadingVersion = false;
    m_pFind->setEnabled(true);
    m_pUpgrade->setEnabled(true);
    if (!version)
        return; // version and path stay empty
    m_strVersion = *version;
    // The saved part folder is shown only after a successful read.
    if (m_context.upgradeDvrFWPath)
        m_strFilePath = *m_context.upgradeDvrFWPath;
    UpdateControls();
}

void CUpgradeFWDlg::UpdateControls()
{
    m_pVersion->setText(ToQString(m_strVersion)); // plain text, bounded by the read
    m_pFilePath->setText(ToQString(m_strFilePath));
}

void CUpgradeFWDlg::OnFindFirmwareFile()
{
    if (Exchanging())
        return; // the version read or the cancel runs
    switch (m_context.family) {
    case ModelFamily::B:
    case ModelFamily::C:
    case ModelFamily::D: {
        // Without a setting the picker starts with an empty folder.
        const std::string folder = m_context.upgradeFWPath ? InitialImageFolder(*m_context.upgradeFWPath) : "";
        const std::optional<std::string> chosen = Services().PickFirmwareFile(this, folder);
        // A cancelled or empty choice leaves both the path and the setting unchanged.
        if (!chosen || chosen->empty())
            return;
        m_strFilePath = *chosen;
        if (m_context.upgradeFWPath)
            *m_context.upgradeFWPath = ImageFolderOf(*chosen);
        break;
    }
    case ModelFamily::A: {
        const std::optional<std::string> chosen = Services().PickFolder(this, m_strFilePath);
        if (!chosen)
            return;
        // The path and the setting both take the folder derived from the choice, not the raw pick.
        m_strFilePath = PartFolderOf(*chosen);
        if (m_context.upgradeDvrFWPath)
            *m_context.upgradeDvrFWPath = m_strFilePath;
        break;
    }
    case ModelFamily::None: return;
    }
    UpdateControls();
}

void CUpgradeFWDlg::OnFwdlgUpgrade()
{
    // With no road for this family, or while an exchange runs, the press does nothing.
    if (m_road == UpgradeRoad::None || Exchanging())
        return;
    m_worker.Stop(); // a road still running ends before the firmware is read anew
    // The file or folder may sit on a file system that does not answer: it is
    // read and hashed on the exchange worker, and the window takes no other
    // command meanwhile.
    m_bReadingFile = true;
    m_pFind->setEnabled(false);
    m_pUpgrade->setEnabled(false);
    // The task captures copies of the path, road and table, plus a pointer to the services object,
    // so later edits in the window do not reach a read already running.
    const bool started = m_exchange.Start(
        "ReadFirmware", [path = m_strFilePath, road = m_road, table = m_partTable,
                         services = &Services()](std::stop_token, const auto &) {
            UpgradeExchangeEnd read;
            read.kind = UpgradeExchangeEnd::Kind::FileRead;
            if (IsImageRoad(road)) {
                ImageReadResult image = services->ReadImageFile(path);
                read.textId = image.textId;
                // A textId of 0 means the read worked; only then are the confirmation lines and
                // the shared firmware built.
                if (image.textId == 0) {
                    read.lines = ImageFileLines(path, image.image);
                    // Shared as const, so the road task can hold the image without copying it.
                    read.image = std::make_shared<const FirmwareImage>(std::move(image.image));
                }
            } else {
                PartsLoadResult loaded = LoadFirmwareParts(path, table);
                read.textId = loaded.textId;
                if (loaded.textId == 0) {
                    read.lines = PartFileLines(loaded.parts, table);
                    read.parts = std::make_shared<const FirmwareParts>(std::move(loaded.parts));
                }
            }
            return read;
        });
    // If the worker did not start, the flag and buttons are restored at once, because no FileRead
    // end will arrive.
    if (!started) {
        m_bReadingFile = false;
        m_pFind->setEnabled(true);
        m_pUpgrade->setEnabled(true);
    }
}

bool CUpgradeFWDlg::Confirm(const std::vector<FirmwareFileLine> &lines)
{
    return GetNotifier().AskYesNo(UpgradeConfirmationText(lines));
}

void CUpgradeFWDlg::OnFirmwareRead(UpgradeExchangeEnd read)
{
    m_bReadingFile = false;
    // The buttons are re-enabled before any message box, so both a failure and a refusal leave the
    // window usable.
    m_pFind->setEnabled(true);
    m_pUpgrade->setEnabled(true);
    if (read.textId != 0) {
        ShowTextId(read.textId);
        return;
    }
    // Answering no drops what was read; nothing is started.
    if (!Confirm(read.lines))
        return;
    // The road decides between stream and chunked upload; the firmware's kind decides between
    // image and parts. If neither image nor parts is set, no road starts.
    const bool stream = IsStreamRoad(m_road);
    if (read.image) {
        StartRoad([image = read.image, stream](const UpgradeTarget &target, UpgradeReport &report,
                                               std::stop_token stop) {
            return stream ? UpgradeImageStreamThread(*image, target, report, stop)
                          : UpgradeImageChunkedThread(*image, target, report, stop);
        });
    } else if (read.parts) {
        StartRoad([parts = read.parts, stream](const UpgradeTarget &target, UpgradeReport &report,
                                               std::stop_token stop) {
            return stream ? UpgradeStreamThread(*parts, target, report, stop)
                          : UpgradeChunkedThread(*parts, target, report, stop);
        });
    }
}

void CUpgradeFWDlg::StartRoad(
    std::function<UpgradeOutcome(const UpgradeTarget &, UpgradeReport &, std::stop_token)> road)
{
    m_ctrlProgress->setValue(0);
    m_ctrlProgress->show();
    // The worker's thread name is picked by m_road's integer value.
    static constexpr const char *kThreadNames[] = {"", "UpgradeImageStreamThread", "UpgradeImageChunkedThread",
                                                   "UpgradeStreamThread", "UpgradeChunkedThread"};
    // The target is built here and copied into the task, so the worker does not read the context.
    const UpgradeTarget target = UpgradeTargetFor(m_context.deviceAddress, m_context.webPort, m_context.sessionId);
    const bool started = m_worker.Start(kThreadNames[static_cast<int>(m_road)],
                                        [road = std::move(road), target](std::stop_token stop, const auto &report) {
                                            WorkerReport adapter(report);
                                            return road(target, adapter, stop);
                                        });
    if (!started)
        return; // the bar stays at 0; nothing is shown
    // Settings are saved only after the worker has really started.
    if (m_context.saveSettings)
        m_context.saveSettings();
}

void CUpgradeFWDlg::OnUpgradeProgress(UpgradeProgress progress)
{
    // upgradeDisabled only ever disables the button; OnUpgradeEnd is what enables it again.
    if (progress.upgradeDisabled)
        m_pUpgrade->setEnabled(false);
    if (progress.percent >= 0)
        m_ctrlProgress->setValue(progress.percent);
}

void CUpgradeFWDlg::OnUpgradeEnd(UpgradeOutcome outcome)
{
    // UpgradeEndingFor turns the outcome into an optional message id and whether the window
    // closes.
    const UpgradeEnding ending = UpgradeEndingFor(outcome);
    // The box comes first: until the user confirms it the bar stays as it is.
    if (ending.textId != 0)
        ShowTextId(ending.textId);
    m_ctrlProgress->setValue(0);
    m_ctrlProgress->hide();
    m_pUpgrade->setEnabled(true);
    // done(0) ends the modal run with 0 after the bar is reset.
    if (ending.closesWindow)
        done(0);
}

void CUpgradeFWDlg::OnExchangeEnd(UpgradeExchangeEnd end)
{
    // Each exchange kind ends in its own handler, and each of those clears the flag that started
    // it.
    switch (end.kind) {
    case UpgradeExchangeEnd::Kind::VersionRead: ShowDeviceVersion(end.version); break;
    case UpgradeExchangeEnd::Kind::Cancel: EndCancel(); break;
    case UpgradeExchangeEnd::Kind::FileRead: OnFirmwareRead(std::move(end)); break;
    }
}

void CUpgradeFWDlg::OnCancel()
{
    // With no road, Cancel, Escape and outside closes leave the window open.
    if (m_road == UpgradeRoad::None || m_bCancelling)
        return; // the window stays, or the cancel is on its way
    m_ctrlProgress->setValue(0);
    m_ctrlProgress->hide();
    // The road worker is stopped before the exchange, and both before the cancel request is
    // started on the freed exchange worker.
    m_worker.Stop();
    m_exchange.Stop(); // a version read still running ends at its next wait
    m_bReadingVersion = false;
    m_bReadingFile = false;
    // The cancel request (also when nothing was started) on the exchange
    // worker; the window takes no command until it has ended.
    m_bCancelling = true;
    // All three buttons stay disabled until EndCancel.
    for (QPushButton *button : {m_pFind, m_pUpgrade, m_pCancel})
        button->setEnabled(false);
    const bool started =
        m_exchange.Start("CancelUpgrade", [road = m_road, sessionId = m_context.sessionId](std::stop_token stop,
                                                                                           const auto &) {
            SendUpgradeCancel(road, sessionId, stop);
            return UpgradeExchangeEnd {}; // Kind::Cancel
        });
    // If the cancel task cannot start, the window ends at once instead of waiting for a Cancel
    // end.
    if (!started)
        EndCancel();
}

void CUpgradeFWDlg::EndCancel()
{
    m_bCancelling = false;
    m_pFind->setEnabled(true);
    m_pCancel->setEnabled(true);
    m_pUpgrade->setEnabled(true);
    // Closes with 0, the same result an upgrade ending with closesWindow gives.
    done(0);
}

void CUpgradeFWDlg::accept()
{
    if (m_worker.Pending() || Exchanging())
        return; // only Cancel ends a running upload; a running exchange ends first
    QDialog::accept();
}

void CUpgradeFWDlg::reject()
{
    // Escape and other rejects go through the same cancel path as the button.
    OnCancel();
}

void CUpgradeFWDlg::closeEvent(QCloseEvent *event)
{
    // No close box; a close from outside is Cancel, and during the cancel it
    // stops the cancel at its next wait and closes at once.
    event->ignore();
    if (m_bCancelling) {
        // A second close during the cancel stops the request and closes without waiting for its
        // end.
        m_exchange.Stop();
        EndCancel();
        return;
    }
    OnCancel();
}

} // namespace vexlo
