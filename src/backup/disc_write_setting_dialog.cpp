/*
 * Prepares a disc write: FillDeviceList seeds the dialog's values, CDiscWriteSettingDialog lets
 * the user edit them, and DiscWritePreparation drives the sequence around the burner. Start runs
 * Init on the worker, and OnWorkDone, back on the UI thread, shows the burner's texts and then
 * either finishes or opens the dialog through AskSettings. The dialog's OK hands the choice to the
 * burner and runs CheckDisc on the worker, looping back to the dialog until the check answers 1 or
 * the user cancels. m_step tells OnWorkDone whether the answer is Init's or CheckDisc's, and
 * Finish clears m_done so done runs at most once per Start.
 */
#include "backup/disc_write_setting_dialog.h"

#include "backup/core/disc_write_rules.h"
#include "core/notifier.h"
#include "ui/client_font.h"
#include "ui/qt_text.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace vexlo {
namespace {

// Text id that ShowTextId shows when Init does not answer 1.
constexpr int kLaunchBurnerFailedText = 4119;

} // namespace

bool FillDeviceList(DiscWriteSettings &s, const std::string &sourceFile, const std::vector<DiscDrive> &drives,
    int mediaKind, uint64_t expectedSize, bool closeOption)
{
    s.sourceFile = sourceFile;
    s.mediaKind = mediaKind;
    // The path is split here into folder and name; AskSettings joins the folder with the edited
    // fileName again for SetChoice.
    const SplitPath split = SplitFilePath(sourceFile);
    s.folder = split.folder;
    s.fileName = split.name;
    s.expectedSize = expectedSize;
    s.closeDisc = closeOption;
    // Append Player always starts off and the first drive is preselected; only closeDisc carries
    // over from earlier, through closeOption.
    s.appendPlayer = false;
    s.driveIndex = 0;
    s.driveNames.clear();
    for (const DiscDrive &d : drives)
        s.driveNames.push_back(d.name);
    // With no drives the values are still filled, but the false result makes AskSettings finish
    // not ready.
    return !s.driveNames.empty();
}

CDiscWriteSettingDialog::CDiscWriteSettingDialog(
    DiscWriteSettings settings, std::function<void(bool)> storeCloseOption, QWidget *parent, float uiScale)
    : QDialog(parent)
    , m_settings(std::move(settings))
    , m_storeCloseOption(std::move(storeCloseOption))
{
    setWindowTitle(QStringLiteral("Write CD Setting"));
    const float s = uiScale;
    // Sizes and positions are dialog units scaled by uiScale through DialogUnitRect and PlaceDlu.
    resize(DialogUnitRect(0, 0, 297, 88, s).size());
    auto *source = new QLineEdit(ToQString(m_settings.sourceFile), this);
    source->setReadOnly(true);
    // Each widget's object name is its IDC number, which is how Control(id) finds it with
    // findChild.
    source->setObjectName(QString::number(IDC_SOURCE_FILE));
    m_fileName = new QLineEdit(ToQString(m_settings.fileName), this);
    m_fileName->setObjectName(QString::number(IDC_FILE_NAME));
    m_drives = new QComboBox(this);
    m_drives->setObjectName(QString::number(IDC_DRIVES));
    for (const std::string &name : m_settings.driveNames)
        m_drives->addItem(ToQString(name));
    m_drives->setCurrentIndex(0);
    PlaceDlu(source, 71, 6, 220, 13, s);
    PlaceDlu(m_fileName, 71, 22, 220, 13, s);
    PlaceDlu(m_drives, 71, 38, 220, 13, s);
    const auto label = [&](const QString &text, int top) {
        auto *l = new QLabel(text, this);
        l->setTextFormat(Qt::PlainText);
        PlaceDlu(l, 6, top, 61, 13, s);
    };
    label(QStringLiteral("SOURCE FILE :"), 6);
    label(QStringLiteral("FILE NAME :"), 22);
    label(QStringLiteral("Available Device :"), 38);

    m_closeDisc = new QCheckBox(QStringLiteral("Close Disc"), this);
    m_closeDisc->setObjectName(QString::number(IDC_CLOSE_DISC));
    m_closeDisc->setChecked(m_settings.closeDisc);
    m_appendPlayer = new QCheckBox(QStringLiteral("Append Player "), this);
    m_appendPlayer->setObjectName(QString::number(IDC_APPEND_PLAYER));
    m_appendPlayer->setChecked(m_settings.appendPlayer);
    // Shown on no screen: the last session is always taken over, the media kind comes from the disc.
    auto *importLast = new QCheckBox(QStringLiteral("Import Last Session"), this);
    importLast->setObjectName(QString::number(IDC_IMPORT_LAST_SESSION));
    auto *cd = new QRadioButton(QStringLiteral("CD"), this);
    cd->setObjectName(QString::number(IDC_MEDIA_CD));
    auto *dvd = new QRadioButton(QStringLiteral("DVD"), this);
    dvd->setObjectName(QString::number(IDC_MEDIA_DVD));
    (m_settings.mediaKind == kMediaCd ? cd : dvd)->setChecked(true);
    for (QWidget *hidden :
        {static_cast<QWidget *>(importLast), static_cast<QWidget *>(cd), static_cast<QWidget *>(dvd)}) {
        hidden->setEnabled(false);
        hidden->hide();
    }
    PlaceDlu(m_closeDisc, 6, 54, 50, 11, s);
    PlaceDlu(m_appendPlayer, 59, 54, 66, 11, s);

    auto *ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setDefault(true);
    auto *cancelWriting = new QPushButton(QStringLiteral("CANCEL WRITING CD"), this);
    cancelWriting->setObjectName(QString::number(IDC_CANCEL_WRITING));
    PlaceDlu(ok, 165, 69, 46, 13, s);
    PlaceDlu(cancelWriting, 214, 69, 77, 13, s);

    // driveIndex follows the combo as it changes; ReadControls reads it again on OK, so both paths
    // agree.
    connect(m_drives, &QComboBox::currentIndexChanged, this,
        [this](int index) { m_settings.driveIndex = index; });
    connect(m_closeDisc, &QCheckBox::toggled, this, [this](bool on) {
        m_settings.closeDisc = on;
        // The close option is stored on every toggle, even if the dialog is later cancelled.
        if (m_storeCloseOption)
            m_storeCloseOption(on);
    });
    connect(m_appendPlayer, &QCheckBox::toggled, this, [this](bool on) { m_settings.appendPlayer = on; });
    // The file-name edit has no change handler, so OK reads every control into m_settings before
    // accepting; Cancel Writing rejects without reading.
    connect(ok, &QPushButton::clicked, this, [this] {
        ReadControls();
        accept();
    });
    connect(cancelWriting, &QPushButton::clicked, this, &QDialog::reject);
}

void CDiscWriteSettingDialog::ReadControls()
{
    m_settings.fileName = m_fileName->text().toStdString();
    m_settings.driveIndex = m_drives->currentIndex();
    m_settings.closeDisc = m_closeDisc->isChecked();
    m_settings.appendPlayer = m_appendPlayer->isChecked();
}

QWidget *CDiscWriteSettingDialog::Control(int id) const
{
    // Looks the widget up by the object name the constructor gave it; an id with no such child
    // gives nullptr.
    return findChild<QWidget *>(QString::number(id));
}

DiscWritePreparation::DiscWritePreparation(
    CCdBurner &burner, IBurnProgress *progress, IModalRunner &runner, QWidget *parent)
    : m_burner(burner)
    , m_progress(progress)
    , m_runner(runner)
    , m_parent(parent)
    , m_worker(Timing::DiscCancelWait, [this](DiscWorkResult result) { OnWorkDone(std::move(result)); })
{
}

void DiscWritePreparation::Start(Request request, std::function<void(bool)> done)
{
    m_request = std::move(request);
    m_done = std::move(done);
    RunWork(Step::Init);
}

// Init or CheckDisc wait on the disc work, bounded by Timing::DiscAnswerWait;
// the worker's stop (the window goes) ends the disc work at once.
// The body uses the burner where it is (the UI thread leaves it alone until
// the result comes, and the destructor joins the worker before it goes) and
// copies of the rest.
void DiscWritePreparation::RunWork(Step step)
{
    m_step = step;
    // The parent stays disabled until OnWorkDone enables it again; the QPointer skips both calls
    // once the window is gone.
    if (m_parent)
        m_parent->setEnabled(false);
    const bool started = m_worker.Start("DiscCheck",
        [&burner = m_burner, progress = m_progress, target = m_request.targetFile, drives = m_request.imageDrives,
            scan = m_request.scanSystemDrives, step](std::stop_token stop, const auto &) {
            DiscWorkResult r;
            r.answer = step == Step::Init ? burner.Init(target, progress, drives, scan, r.texts, stop)
                                          : burner.CheckDisc(r.texts, stop);
            return r;
        });
    // When the worker does not start, a generic text replaces the burner's and OnWorkDone runs at
    // once with answer 0: at Init that ends as a failed launch, at Check it reopens the dialog.
    if (!started) {
        DiscWorkResult failed;
        failed.texts.emplace_back("An error occured. The type of error cannot be determined.");
        OnWorkDone(std::move(failed));
    }
}

void DiscWritePreparation::OnWorkDone(DiscWorkResult result)
{
    if (m_parent)
        m_parent->setEnabled(true);
    for (const std::string &text : result.texts)
        GetNotifier().ShowMessage(text);
    // Init must answer 1 to go on; any other answer shows the launch failure and finishes not
    // ready.
    if (m_step == Step::Init && result.answer != 1) {
        ShowTextId(kLaunchBurnerFailedText);
        Finish(false);
        return;
    }
    // Only CheckDisc answering 1 completes the preparation; a successful Init or a refused check
    // falls through to the dialog.
    if (m_step == Step::Check && result.answer == 1) {
        Finish(true);
        return;
    }
    AskSettings();
}

void DiscWritePreparation::AskSettings()
{
    DiscWriteSettings settings;
    if (!FillDeviceList(settings, m_request.targetFile, m_burner.Drives(), m_burner.MediaKind(),
            m_request.backupSizeMb * 1048576, m_request.closeOption)) {
        Finish(false);
        return;
    }
    CDiscWriteSettingDialog dialog(
        settings, [this](bool on) { m_request.closeOption = on; }, m_parent, m_request.uiScale);
    // Cancelling or closing the dialog finishes not ready, and the burner's choice is left as it
    // was.
    if (m_runner.Run(dialog) != QDialog::Accepted) {
        Finish(false);
        return;
    }
    const DiscWriteSettings &chosen = dialog.Settings();
    // The burner gets the choice only after OK; RunWork(Step::Check) then has it check the disc,
    // which may bring the dialog back.
    m_burner.SetChoice(chosen.driveIndex, chosen.closeDisc, chosen.folder + chosen.fileName, chosen.appendPlayer);
    m_burner.SetExpectedSize(chosen.expectedSize);
    RunWork(Step::Check);
}

void DiscWritePreparation::Finish(bool ready)
{
    // Taking m_done out before the call makes Running() false inside done, and a Start made from
    // within done keeps its new callback.
    std::function<void(bool)> done = std::exchange(m_done, nullptr);
    if (done)
        done(ready);
}

} // namespace vexlo
