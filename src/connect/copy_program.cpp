/*
 * Copies the running client's files into another folder on a worker thread and reports progress in
 * a small dialog. CopyProgramFileTable lists the program files first, then each distinct skin file
 * name, sorted. CopyProgramFiles copies that table, creating every folder it needs first, and then
 * points the copy's Setting.ini paths at the copy's own folder. CCopyProgramDlg starts the copy
 * after a short delay and fills its bar from the percent reports. Its OK button and the Escape key
 * start working only once a report has arrived.
 */
#include "connect/copy_program.h"

#include "core/notifier.h"
#include "core/settings.h"
#include "platform/ini.h"
#include "platform/timings.h"
#include "ui/skin_manifest.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>
#include <set>

namespace vexlo {
namespace {

namespace fs = std::filesystem;

// The program's own files, copied first, in this order. vexlo_disc is the disc
// writer's own process, started from beside the client: a copy without it
// cannot burn.
constexpr const char *kProgramFiles[]
    = {"AlarmData.dat", "alarm.wav", "CtrlFile.ini", "vexlo_disc", "vexlo", "VideoPlayer", "Setting.ini"};

std::string Lower(std::string s)
{
    // The unsigned char cast keeps bytes above 127 from reaching tolower as negative values.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

std::string WithSlash(std::string folder)
{
    // An empty folder becomes "/".
    if (folder.empty() || folder.back() != '/')
        folder.push_back('/');
    return folder;
}

std::string FolderOf(const std::string &name)
{
    const size_t slash = name.rfind('/');
    // "BMP/Skin1/a.bmp" gives "BMP/Skin1/", while "vexlo" gives an empty string.
    return slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
}

} // namespace

std::vector<std::string> CopyProgramFileTable()
{
    std::vector<std::string> table(std::begin(kProgramFiles), std::end(kProgramFiles));
    std::vector<std::string> skins;
    std::set<std::string> seen;
    // A skin name listed more than once is kept only at its first entry.
    for (const skins::Entry &skin : skins::kSkinTable)
        if (seen.insert(skin.name).second)
            skins.emplace_back(skin.name);
    // "BMP/" itself first, then each skin folder; names ignoring case.
    std::sort(skins.begin(), skins.end(), [](const std::string &a, const std::string &b) {
        const std::string fa = FolderOf(a), fb = FolderOf(b);
        const bool topA = fa == "BMP/", topB = fb == "BMP/";
        if (topA != topB)
            return topA;
        if (fa != fb)
            return Lower(fa) < Lower(fb);
        const std::string la = Lower(a), lb = Lower(b);
        // Names that differ only in case fall back to a case-sensitive compare, so the order is
        // strict and repeatable.
        return la != lb ? la < lb : a < b;
    });
    table.insert(table.end(), skins.begin(), skins.end());
    return table;
}

CopyProgramReport CopyProgramFiles(const std::string &source, const std::string &destination,
                                   const std::vector<std::string> &table, const std::function<void(int)> &progress,
                                   std::stop_token stop)
{
    CopyProgramReport report;
    report.total = table.size();
    const std::string src = WithSlash(source);
    const std::string dst = WithSlash(destination);
    std::error_code ec;
    // Copying onto itself would copy nothing and rewrite the running program's
    // own Setting.ini.
    if (fs::equivalent(src, dst, ec)) {
        report.refused = true;
        return report;
    }
    // BMP/ is always created, and the set makes each folder appear once; create_directories also
    // creates missing parents.
    std::set<std::string> folders{"BMP/"};
    for (const std::string &name : table)
        if (const std::string folder = FolderOf(name); !folder.empty())
            folders.insert(folder);
    for (const std::string &folder : folders) {
        fs::create_directories(dst + folder, ec);
        if (ec)
            report.failures.push_back(folder);
    }
    const size_t n = table.size();
    for (size_t i = 0; i < n; ++i) {
        // The stop check runs before each file, and a stopped copy returns before Setting.ini is
        // rewritten.
        if (stop.stop_requested()) {
            report.failures.push_back("(stopped)");
            return report;
        }
        // The bytes and the permission bits: the programs keep their run bit,
        // also over an older copy.
        fs::copy_file(src + table[i], dst + table[i], fs::copy_options::overwrite_existing, ec);
        // A failed file is recorded and the loop goes on with the next one; the error_code
        // overload clears ec after a success.
        if (ec)
            report.failures.push_back(table[i]);
        if (progress)
            progress(static_cast<int>((i + 1) * 100 / n));
    }
    // The copy's recordings, snapshots and alarm sound stay inside its folder;
    // every other key stays as copied.
    IniFile ini;
    FileResult r = ini.Load(dst + "Setting.ini");
    if (r.ok) {
        ini.SetString(kSettingSection, "Record Path", dst);
        ini.SetString(kSettingSection, "Snapshot Path", dst);
        ini.SetString(kSettingSection, "Trigger Wav Path", dst + "alarm.wav");
        r = ini.Save(dst + "Setting.ini");
    }
    // Both a load failure and a save failure report Setting.ini.
    if (!r.ok)
        report.failures.push_back("Setting.ini");
    return report;
}

std::string CopyProgramFailureText(const CopyProgramReport &report)
{
    // A refusal takes precedence over any failure list.
    if (report.refused)
        return "The program cannot be copied into its own folder. Choose another folder.";
    if (report.failures.empty())
        return {};
    std::string text = "Copy Program failed: " + std::to_string(report.failures.size()) + " of " +
                       std::to_string(report.total) + " files could not be copied:";
    // At most five names are shown: 7 failures of 40 give "7 of 40", five names and a final "...".
    const size_t shown = std::min<size_t>(report.failures.size(), 5);
    for (size_t i = 0; i < shown; ++i)
        text += "\n" + report.failures[i];
    if (report.failures.size() > shown)
        text += "\n...";
    return text;
}

CCopyProgramDlg::CCopyProgramDlg(QWidget *parent, std::string sourceFolder, std::string destFolder,
                                 std::vector<std::string> table)
    : QDialog(parent), m_strSourceFolder(std::move(sourceFolder)), m_strDestFolder(std::move(destFolder)),
      m_table(std::move(table)),
      m_copy(Timing::CopyProgramStopWait,
             [this](CopyProgramReport report) { OnCopyFinished(std::move(report)); },
             [this](int percent) { SetPercent(percent); })
{
    setWindowTitle(QStringLiteral("Copy Program"));
    m_pProgress = new QProgressBar(this);
    m_pProgress->setRange(0, 100);
    m_pProgress->setValue(0);
    m_pProgress->setTextVisible(false);
    m_pPercent = new QLabel(this);
    m_pOk = new QPushButton(QStringLiteral("OK"), this);
    m_pOk->setEnabled(false);
    connect(m_pOk, &QPushButton::clicked, this, &QDialog::accept);
    auto *row = new QHBoxLayout;
    row->addWidget(m_pProgress, 1);
    row->addWidget(m_pPercent);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(m_pOk, 0, Qt::AlignHCenter);
    resize(320, 90);
    SetPercent(0);
    // The delay lets the dialog appear before the first copy step.
    QTimer::singleShot(Ms(Timing::CopyProgramStartDelay), this, &CCopyProgramDlg::StartCopy);
}

CCopyProgramDlg::~CCopyProgramDlg()
{
    // Stopping the worker here keeps its callbacks, which capture this, from reaching a destroyed
    // dialog.
    m_copy.Stop();
}

void CCopyProgramDlg::reject()
{
    // While the copy runs, Escape and closing do nothing.
    if (m_bDone)
        QDialog::reject();
}

void CCopyProgramDlg::SetPercent(int percent)
{
    m_pProgress->setValue(percent);
    // %3d pads the number to three places, so 5 shows as "  5%".
    m_pPercent->setText(QString::asprintf("%3d%%", percent));
}

void CCopyProgramDlg::StartCopy()
{
    // The copy works on copies of the folders and the table.
    const bool started = m_copy.Start("CopyProgram", [src = m_strSourceFolder, dst = m_strDestFolder,
                                                      table = m_table](std::stop_token stop, const auto &report) {
        // The worker's report function carries each percent out of CopyProgramFiles.
        return CopyProgramFiles(src, dst, table, [&](int percent) { report(percent); }, stop);
    });
    if (!started) {
        // No thread: nothing was copied, which is a failure, not a completion.
        CopyProgramReport report;
        report.total = m_table.size();
        report.failures.push_back("(not started)");
        OnCopyFinished(std::move(report));
    }
}

void CCopyProgramDlg::OnCopyFinished(CopyProgramReport report)
{
    m_report = std::move(report);
    m_bDone = true;
    // m_bDone is set here, which lets reject close the dialog; on success the label keeps the last
    // percent.
    m_pOk->setEnabled(true);
    if (const std::string failure = CopyProgramFailureText(m_report); !failure.empty()) {
        m_pPercent->setText(QStringLiteral("Failed"));
        GetNotifier().ShowMessage(failure);
    }
}

} // namespace vexlo
