/*
 * Drives the disc work behind CCdBurner. Every job (scan, check, burn) goes through RunJob, which
 * builds the request from the burner's settings and runs it in the separate work program through
 * RunDiscJob. A Report object carries the job's output back into the burner: texts go into a
 * caller's list or straight to the Notifier, drives into m_drives, and the media kind into
 * m_iMediaKind; for the burn only, progress goes to the IBurnProgress given to Init. Init must
 * come first: it resets the abort and ready flags and builds the drive list that CheckDisc and
 * Burn index with SetChoice's index.
 */
#include "backup/core/cd_burner.h"

#include "backup/core/disc_job_run.h"
#include "backup/core/disc_write_rules.h"
#include "core/notifier.h"
#include "platform/paths.h"

namespace vexlo {
namespace {

void ShowText(const std::string &text)
{
    GetNotifier().ShowMessage(text);
}

void ShowTexts(const std::vector<std::string> &texts)
{
    for (const std::string &text : texts)
        ShowText(text);
}

// An empty drive name gives the text without the colon.
std::string NoAnswerText(const std::string &driveName)
{
    return driveName.empty() ? std::string("Device did not answer in time.")
                             : "Device did not answer in time: " + driveName;
}

} // namespace

// What the disc work reports, on the thread that runs the job. Texts are
// collected, or shown at once when there is no collection (the burn, whose
// texts and progress keep their order).
class CCdBurner::Report final : public IDiscJobReport {
public:
    Report(CCdBurner &burner, std::vector<std::string> *texts, bool relayProgress)
        : m_burner(burner), m_texts(texts), m_relayProgress(relayProgress)
    {
    }
    void Text(const std::string &text) override
    {
        if (m_texts)
            m_texts->push_back(text);
        else
            ShowText(text);
    }
    void Progress(int kind, int value) override
    {
        // Only the burn relays progress, and only when Init was given a progress target.
        if (!m_relayProgress || !m_burner.m_pProgress)
            return;
        // m_started sticks once a start has been seen, while m_ended follows the latest kind, so a
        // start after an end reopens the bar.
        m_started = m_started || kind == 0;
        m_ended = kind == 2;
        m_burner.m_pProgress->BurnProgress(kind, value);
    }
    void MediaKind(int kind) override { m_burner.m_iMediaKind = kind; }
    // Appends to the list; the scan job fills the list that Init has just cleared.
    void Drive(const DiscDrive &drive) override { m_burner.m_drives.push_back(drive); }
    void Alive() override {}
    // A job that ended before its progress did: the bar is cleared.
    void EndProgress()
    {
        // When a start was seen without an end, a kind-2 clear is sent so the bar does not stay at
        // its last percent.
        if (m_started && !m_ended)
            Progress(2, 0);
    }

private:
    CCdBurner &m_burner;
    std::vector<std::string> *m_texts;
    bool m_relayProgress;
    bool m_started = false;
    bool m_ended = false;
};

// The work program is looked for beside the executable and the player in the program folder;
// SetWorkProgram and SetPlayerProgram replace them.
CCdBurner::CCdBurner()
    : m_strWorkProgram(ExecutableFolder() + "vexlo_disc")
    , m_strPlayerPath(ProgramFolder() + "VideoPlayer")
    , m_strPlayerName("VideoPlayer")
{
}

int CCdBurner::Init(const std::string &fileName, IBurnProgress *progress,
    const std::vector<std::string> &imageDrives, bool scanSystemDrives)
{
    // The collecting form does the work, and its texts are shown afterwards in their order.
    std::vector<std::string> texts;
    const int ready = Init(fileName, progress, imageDrives, scanSystemDrives, texts);
    ShowTexts(texts);
    return ready;
}

int CCdBurner::Init(const std::string &fileName, IBurnProgress *progress,
    const std::vector<std::string> &imageDrives, bool scanSystemDrives, std::vector<std::string> &texts,
    std::stop_token stop)
{
    // Both names start as the download's file; SetChoice may later change only the name on the
    // disc.
    m_strBurnFileName = m_strSourceFile = fileName;
    m_pProgress = progress;
    // Cleared on each Init, so an earlier Cancel cannot end a later job.
    m_bAbort = false;
    m_bReady = false;
    if (fileName.empty()) {
        texts.emplace_back("File name is not valid");
        return 0;
    }
    m_drives.clear();
    // A scan job that does not return 1 leaves Init not ready, with the scan's own texts in the
    // list.
    if (scanSystemDrives && RunJob("scan", {}, texts, false, stop).returned != 1)
        return 0;
    for (const std::string &file : imageDrives)
        m_drives.push_back({"stdio:" + file, "stdio:" + file});
    if (m_drives.empty()) {
        texts.emplace_back("The number of available devices is 0.");
        return 0;
    }
    m_bReady = true;
    return 1;
}

void CCdBurner::SetChoice(int driveIndex, bool closeDisc, const std::string &burnFileName, bool appendPlayer)
{
    m_iDriveIndex = driveIndex;
    m_bCloseDisc = closeDisc;
    m_strBurnFileName = burnFileName;
    m_bAppendPlayer = appendPlayer;
}

void CCdBurner::SetPlayerProgram(const std::string &path, const std::string &nameOnDisc)
{
    m_strPlayerPath = path;
    m_strPlayerName = nameOnDisc;
}

DiscJobRequest CCdBurner::Request() const
{
    DiscJobRequest r;
    r.burnFileName = m_strBurnFileName;
    r.sourceFile = m_strSourceFile;
    r.playerPath = m_strPlayerPath;
    r.playerName = m_strPlayerName;
    r.closeDisc = m_bCloseDisc;
    r.appendPlayer = m_bAppendPlayer;
    r.expectedSize = m_qwExpectedSize;
    return r;
}

BurnOutcome CCdBurner::RunJob(
    const std::string &job, const DiscDrive &drive, std::vector<std::string> &texts, bool relayProgress,
    std::stop_token stop)
{
    // With relayProgress the texts pointer is null, so the burn's texts go to the Notifier as they
    // come and `texts` stays untouched.
    Report report(*this, relayProgress ? nullptr : &texts, relayProgress);
    DiscJobRequest request = Request();
    request.drive = drive;
    BurnOutcome outcome;
    const DiscJobEnd end = RunDiscJob(
        m_strWorkProgram, DiscJobArguments(job, request), report, [this] { return m_bAbort.load(); }, outcome, stop);
    report.EndProgress(); // the bar is cleared before the text, as a burn's own end does
    if (end == DiscJobEnd::Stopped)
        return {job == "burn" ? 1 : 0, static_cast<int>(BurnResult::Failed)}; // a stop we asked for ends quietly
    if (end != DiscJobEnd::Answered) {
        // A burn that was begun counts as a failed one; the download stays as it was.
        outcome = {job == "burn" ? 1 : 0, static_cast<int>(BurnResult::Failed)};
        report.Text(end == DiscJobEnd::NoAnswer ? NoAnswerText(drive.name)
                                                : "An error occured. The type of error cannot be determined.");
    }
    // When the job answered, the outcome that RunDiscJob filled in is returned as it is.
    return outcome;
}

int CCdBurner::CheckDisc()
{
    std::vector<std::string> texts;
    const int fit = CheckDisc(texts);
    ShowTexts(texts);
    return fit;
}

int CCdBurner::CheckDisc(std::vector<std::string> &texts, std::stop_token stop)
{
    // Only the file part of the name on the disc is checked.
    switch (CheckDiscFileName(SplitFilePath(m_strBurnFileName).name)) {
    case DiscNameCheck::Invalid:
        texts.emplace_back("File name is not valid");
        return 0;
    case DiscNameCheck::Extension:
        texts.emplace_back("The extension of file name should be (dvr)");
        return 0;
    case DiscNameCheck::Ok:
        break;
    }
    // The index comes from SetChoice and is checked against the list Init built; an empty list
    // always fails here.
    if (m_iDriveIndex < 0 || m_iDriveIndex >= static_cast<int>(m_drives.size())) {
        texts.emplace_back("Device could not be opened: ");
        return 0;
    }
    // The check job's returned value is the 1 or 0 that this method reports.
    return RunJob("check", m_drives[static_cast<size_t>(m_iDriveIndex)], texts, false, stop).returned;
}

int CCdBurner::Burn()
{
    // Reset first, so any early return leaves NotBurned as the last result.
    m_iLastResult = static_cast<int>(BurnResult::NotBurned);
    if (!m_bReady)
        return 0;
    if (m_strBurnFileName.empty()) {
        ShowText("Filename is not valid!");
        return 0;
    }
    // A bad drive index returns 1, while the last result stays NotBurned.
    if (m_iDriveIndex < 0 || m_iDriveIndex >= static_cast<int>(m_drives.size())) {
        ShowText("Device could not be opened: ");
        return 1;
    }
    std::vector<std::string> unused; // the burn shows its texts as they come
    // The default stop token is passed, so this burn is ended by Abort or by the disc work itself,
    // not by a stop.
    const BurnOutcome outcome = RunJob("burn", m_drives[static_cast<size_t>(m_iDriveIndex)], unused, true);
    // Cleared after the job, so this burn's Abort does not cancel the next burn.
    m_bAbort = false;
    m_iLastResult = outcome.result;
    return outcome.returned;
}

} // namespace vexlo
