/*
 * Runs the "File Path" page, whose three paths live in the local settings and never go to the
 * device. TakeLocalSettings copies the stored paths into the page members, the edits and the
 * "Modify" buttons change those members through DoDataExchange, and ReturnLocalSettings writes
 * them back and then creates the record and snapshot folders. The alarm sound file can be set only
 * through the WAV chooser, and its row is shown only for some devices.
 */
#include "setup/pages/file_path_page.h"

#include "core/text_table.h"
#include "setup/pages/page_parts.h"
#include "ui/dlg_get_path.h"

#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <filesystem>
#include <mutex>
#include <system_error>

namespace vexlo {
namespace {

constexpr int kTextFolderFailed = 4018; // "Create record file is failed.Check your directory is correct or not"

// Creates the folder (one level); one that exists is fine, a failure is shown with the path.
void CreateFolder(const std::string &path, Notifier &notifier)
{
    std::error_code ec;
    // An empty path is neither created nor reported.
    if (path.empty())
        return;
    // create_directory makes only the last level, so a path whose parent folder is missing fails
    // here.
    std::filesystem::create_directory(path, ec);
    // The result is judged by is_directory, so a folder that already existed passes with no
    // message.
    if (!std::filesystem::is_directory(path, ec))
        notifier.ShowMessage(std::string(LoadText(kTextFolderFailed)) + "\n" + path);
}

} // namespace

RecordPage::RecordPage(const PageContext &context)
    : SetupSheetPage("File Path", context), m_pFolderPicker(&DefaultFolderPicker()),
      m_fnPickWavFile([](QWidget *) -> std::optional<std::string> {
          // The chooser ignores the parent it is given and opens without one; an empty result, as
          // on cancel, becomes nullopt.
          const QString file = QFileDialog::getOpenFileName(nullptr, QString(), QString(),
                                                            QStringLiteral("WAV files (*.wav)"));
          if (file.isEmpty())
              return std::nullopt;
          return file.toStdString();
      })
{
}

void RecordPage::TakeLocalSettings()
{
    const CSettingINI &s = Context().settings;
    m_strRecordPath = s.m_strRecordPath;
    m_strSnapshotPath = s.m_strSnapshotPath;
    m_strAlarmAudioPath = s.m_strTriggerWavPath;
}

void RecordPage::ReturnLocalSettings()
{
    // The receive thread copies the record and snapshot folders while a stream
    // runs: the paths are stored under their lock, and the folders made after,
    // without it.
    CSettingINI &s = Context().settings;
    {
        std::lock_guard lock(LocalPathMutex());
        s.m_strRecordPath = m_strRecordPath;
        s.m_strSnapshotPath = m_strSnapshotPath;
        s.m_strTriggerWavPath = m_strAlarmAudioPath;
    }
    CreateFolder(m_strRecordPath, Context().notifier);
    CreateFolder(m_strSnapshotPath, Context().notifier);
}

bool RecordPage::OnInitDialog()
{
    QWidget *w = Window();
    const float s = Context().uiScale;
    const auto label = [&](const char *text, int l, int t, int wd, int h) {
        return AddLabel(w, QString::fromUtf8(text), l, t, wd, h, s);
    };
    const auto button = [&](const char *name, int l, int t) {
        auto *b = new QPushButton(QStringLiteral("Modify"), w);
        b->setObjectName(QString::fromUtf8(name));
        PlaceDlu(b, l, t, 31, 17, s);
        return b;
    };
    const auto edit = [&](const char *name, int t) {
        auto *e = new QLineEdit(w);
        e->setObjectName(QString::fromUtf8(name));
        PlaceDlu(e, 49, t, 177, 15, s);
        return e;
    };
    label("Snapshot Path : ", 7, 7, 58, 12);
    QPushButton *snapshot = button("ModifySnapshot", 9, 25);
    m_pSnapshot = edit("SnapshotPath", 25);
    label("Record Path : ", 7, 48, 44, 12);
    QPushButton *record = button("ModifyRecord", 9, 66);
    m_pRecord = edit("RecordPath", 66);
    QLabel *audioLabel = label("Alarm Audio Path : ", 7, 89, 66, 12);
    QPushButton *audio = button("ModifyAlarmAudio", 9, 107);
    m_pAlarmAudio = edit("AlarmAudioPath", 107);
    // Read-only: the alarm path changes only through the WAV chooser, so typed text never reaches
    // its member.
    m_pAlarmAudio->setReadOnly(true);

    // The alarm path is read from the settings again, so the read-only edit shows the stored file.
    m_strAlarmAudioPath = Context().settings.m_strTriggerWavPath;
    // The alarm sound row appears only with a peripheral DVR or on families B, C and D; otherwise
    // all three of its controls stay hidden.
    const bool audioShown =
        Context().session.hasPeripheralDvr || Context().session.Family() == ModelFamily::B ||
        Context().session.Family() == ModelFamily::C || Context().session.Family() == ModelFamily::D;
    for (QWidget *c : {static_cast<QWidget *>(audioLabel), static_cast<QWidget *>(audio),
                       static_cast<QWidget *>(m_pAlarmAudio)})
        c->setVisible(audioShown);

    QObject::connect(record, &QPushButton::clicked, this, [this] { PickFolder(m_strRecordPath); });
    QObject::connect(snapshot, &QPushButton::clicked, this, [this] { PickFolder(m_strSnapshotPath); });
    QObject::connect(audio, &QPushButton::clicked, this, [this] {
        const std::optional<std::string> file = m_fnPickWavFile ? m_fnPickWavFile(Window()) : std::nullopt;
        // A cancelled or empty choice keeps the earlier file.
        if (!file || file->empty())
            return;
        m_strAlarmAudioPath = *file;
        UpdateData(false);
    });
    // Typing in the record or snapshot edit updates its member at once, so PickFolder and
    // ReturnLocalSettings see the typed text.
    for (QLineEdit *e : {m_pRecord, m_pSnapshot})
        QObject::connect(e, &QLineEdit::textEdited, this, [this] { UpdateData(true); });
    return PropertyPage::OnInitDialog();
}

void RecordPage::DoDataExchange(Ddx &dx)
{
    // 32767 is the largest length allowed here, in effect no limit on the path length.
    constexpr int kNoLimit = 32767;
    dx.Text(m_pRecord, m_strRecordPath, kNoLimit);
    dx.Text(m_pSnapshot, m_strSnapshotPath, kNoLimit);
    dx.Text(m_pAlarmAudio, m_strAlarmAudioPath, kNoLimit);
}

void RecordPage::PickFolder(std::string &path)
{
    // The edits are read first, so a typed path becomes the picker's starting folder and is not
    // lost when UpdateData(false) rewrites every edit.
    UpdateData(true);
    if (!m_pFolderPicker)
        return;
    // A cancelled pick (nullopt) leaves the path and the edits as they are.
    if (const std::optional<std::string> chosen = m_pFolderPicker->PickFolder(Window(), path)) {
        path = *chosen;
        UpdateData(false);
    }
}

} // namespace vexlo
