// The fault soak: the client as its program runs it (the parts main() joins,
// offscreen, in this process) against the simulator program, for a given
// time. A seeded random sequence switches the simulator's faults through its
// control port (stream cuts, stalls, garbage and oversize pictures, refused and
// busy logins, dropped sessions, slow, silent, cut and oversize command
// replies, alarm words) while it presses the main window's buttons, opens and
// closes its pop-ups and starts and stops recordings. It works the setup sheet:
// opens it, switches its pages, changes values on pages that leave the
// connection alone and presses APPLY and EXIT, while the simulator refuses,
// delays, cuts or drops the section commands. Beside the window it runs the
// sheet's device jobs (tests/soak/soak_device_jobs.h): event-list and
// server-log fetches, backup downloads with the simulator's block faults and
// firmware upgrades with dropped connections, some of them stopped mid-way.
// The run is cut into cycles, each with its own simulator of a model drawn at
// random and its own program folder; every cycle ends with the main window's
// close.
//
// Checks: no crash and no sanitizer report (the sanitizer build ends the
// program), no hang (a watchdog thread ends the program when the UI thread has
// not run for a minute, or a cycle does not end), no thread or file descriptor
// left over from a cycle, and every recording file readable with sound pictures
// and every alarm event naming a file that exists. Every section the simulator
// holds at a cycle's end is the one it held at the start or the body of a
// /SetSysCfg.cgi write the client sent for it; every complete backup is byte
// for byte what the simulator sent, every other reported incomplete and no
// longer; every completed upgrade left each part whole on the device; every
// server-log list holds the device's records as far as they came, with the
// progress bar cleared at its end.
//
//   vexlo_soak [--minutes M] [--seed S] [--scale F] [--findings DIR] [--verbose]
//
// --scale scales the client's timings table (default 0.1); --findings keeps a
// copy of every file that failed a check there.
//
// A failure is the client's, or the harness's own: the simulator not started,
// a control line it did not answer as asked (its answer to a query missing).
// Those tell nothing about the client; the report and the verdict say which
// kind failed.
//
// Prints the figures at the end; exit status 0 when nothing failed, 1 when the
// client failed a check, 4 when only the harness failed.
#include "recording/alarm_data_reader.h"
#include "recording/qzr_reader.h"
#include "soak/soak_device_jobs.h"
#include "support/client_run.h"
#include "support/devicesim_process.h"
#include "support/recording_notifier.h"
#include "support/temp_dir.h"
#include "support/time_scale.h"

#include "core/app_state.h"
#include "net/cgi_channel.h"
#include "platform/process.h"
#include "platform/sync.h"
#include "platform/timings.h"
#include "setup/system_dialog.h"
#include "ui/vtx_button.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QPointer>
#include <QTest>
#include <QThreadPool>

#include <dirent.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace vexlo;
using namespace vexlo::test;

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point t)
{
    return std::chrono::duration<double>(Clock::now() - t).count();
}

// Entries of a /proc folder (threads, descriptors), without "." and "..".
int CountEntries(const char *folder)
{
    int n = 0;
    if (DIR *d = ::opendir(folder)) {
        while (const dirent *e = ::readdir(d))
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
                ++n;
        ::closedir(d);
    }
    return folder == std::string("/proc/self/fd") ? n - 1 : n; // less the one opendir holds
}

// Where this process's descriptors lead.
std::string DescriptorTargets()
{
    std::string out;
    for (const auto &e : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code ec;
        out += (out.empty() ? "" : ", ") + std::filesystem::read_symlink(e.path(), ec).string();
    }
    return out;
}

// The names of this process's threads.
std::string ThreadNames()
{
    std::string out;
    for (const auto &e : std::filesystem::directory_iterator("/proc/self/task")) {
        std::string name = ReadFileBytes(e.path().string() + "/comm");
        if (!name.empty() && name.back() == '\n')
            name.pop_back();
        out += (out.empty() ? "" : ", ") + name;
    }
    return out;
}

struct Figures {
    int cycles = 0;
    int logins = 0;     // sessions seen (each cycle's first login, then the re-logins)
    uint64_t frames = 0; // frames shown
    int alarmFiles = 0;
    int userFiles = 0;
    int events = 0;      // alarm events in AlarmData.dat
    int presses = 0;     // buttons and menu commands
    int popups = 0;      // pop-ups opened and closed again
    int faults = 0;      // fault switches sent to the simulator
    // The setup sheet.
    int sheetPages = 0;   // page switches
    int sheetChanges = 0; // values changed
    int applies = 0;      // APPLY presses
    int appliesClosed = 0; // ... that closed the sheet (a sender's failure shows its message, the rest still go)
    int sectionsChanged = 0; // sections that differed at a cycle's end (each one a write of the client)
    // The device jobs by kind: started, complete, stopped.
    std::map<std::string, std::array<int, 3>> jobs;
    std::map<std::string, int> messages; // message boxes by text
    std::vector<std::string> failures;        // the client's
    std::vector<std::string> harnessFailures; // the simulator's or the soak's own
};

// The last actions, for a failure's report; all of them with --verbose.
class ActionLog {
public:
    explicit ActionLog(bool verbose) : m_bVerbose(verbose), m_start(Clock::now()) {}

    void Add(const std::string &what)
    {
        char stamp[32];
        std::snprintf(stamp, sizeof stamp, "%9.2f ", SecondsSince(m_start));
        std::lock_guard lock(m_mutex);
        m_lines.push_back(stamp + what);
        if (m_lines.size() > 200)
            m_lines.pop_front();
        if (m_bVerbose)
            std::printf("%s\n", m_lines.back().c_str());
    }
    void Dump()
    {
        std::lock_guard lock(m_mutex);
        std::fprintf(stderr, "soak: the last actions:\n");
        for (const std::string &l : m_lines)
            std::fprintf(stderr, "  %s\n", l.c_str());
    }

private:
    bool m_bVerbose;
    Clock::time_point m_start;
    std::mutex m_mutex;
    std::deque<std::string> m_lines;
};

// Ends the program when the UI thread has not run for a minute, or when a
// cycle runs far past its end: the threads' stacks (through gdb, when there is
// one) and the last actions go to stderr first.
class Watchdog {
public:
    explicit Watchdog(ActionLog &log)
        : m_log(log), m_thread([this](std::stop_token stop) { Watch(stop); })
    {
    }

    void Beat() { m_beat = Now(); }
    // The current cycle must have ended by `deadline`.
    void SetCycleDeadline(Clock::time_point deadline) { m_cycleDeadline = deadline.time_since_epoch().count(); }

private:
    static int64_t Now() { return Clock::now().time_since_epoch().count(); }

    void Watch(std::stop_token stop)
    {
        Beat();
        while (SleepFor(1000, stop)) {
            const auto beat = Clock::time_point(Clock::duration(m_beat.load()));
            const int64_t deadline = m_cycleDeadline.load();
            if (SecondsSince(beat) > 60)
                Hang("the UI thread has not run for 60 s");
            else if (deadline && Now() > deadline)
                Hang("the cycle did not end");
        }
    }

    [[noreturn]] void Hang(const char *why)
    {
        std::fprintf(stderr, "soak: HANG: %s\nsoak: threads: %s\n", why, ThreadNames().c_str());
        m_log.Dump();
        // The stacks of every thread, where gdb is at hand.
        std::fflush(stderr);
        const SpawnResult gdb = SpawnProgram(
            "/usr/bin/gdb", {"-p", std::to_string(::getpid()), "-batch", "-ex", "thread apply all bt"});
        if (gdb.ok)
            ::waitpid(gdb.pid, nullptr, 0);
        std::fflush(stderr);
        std::_Exit(3);
    }

    ActionLog &m_log;
    std::atomic<int64_t> m_beat{0};
    std::atomic<int64_t> m_cycleDeadline{0};
    std::jthread m_thread;
};

const char *const kModels[] = {"K9P2", "K9P4", "K9P6", "K3T1", "K5L1", "K7Z3", "K7Z5", "K7Z7"};

// Command paths whose replies get faults, "*" for all of them.
const char *const kFaultPaths[] = {"*", "/Login.cgi", "/Getdeviceinfo.cgi", "/GetSysCfg.cgi", "/SetSysCfg.cgi",
                                   "/RS485Cmd.cgi", "/SetChannel.cgi", "/PTZReset.cgi", "/GetColor.cgi",
                                   "/SetColor.cgi", "/Setresolution.cgi", "/Setquality.cgi", "/SetRetr.cgi",
                                   "/GetDvrHDD.cgi", "/SearchPlayBack.cgi", "/OV9653Zoom.cgi", "/Getvideo.cgi"};

// Reply faults: slow, silent, closed, refused, cut, and lengths larger than
// the body or than any buffer.
const char *const kReplyFaults[] = {
    "action=silent",       "action=close",          "status=500",         "status=404",
    "pieces=6 delay=300",  "bodydelay=1500",        "announce=99999999",  "announce=2147483647",
    "announce=2000000",    "bodysize=300000",       "cut=7",              "extra=300",
    "length=omit",         "length=lowernoblank",   "pad=20000",          "bodysize=0",
};

// Menu commands without a button: full screen, R.E.T.R., hot point.
const int kMenuCommands[] = {32773, 32781, 32782};
// Commands that open pop-ups: colour, setup sheet, playback search, PTZ
// selection.
const int kPopupCommands[] = {999, 1006, 8319, 8312};

constexpr int kTickMs = 50;

class Cycle {
public:
    Cycle(std::mt19937_64 &rng, Figures &figures, ActionLog &log, Watchdog &dog, double seconds,
          std::string findings)
        : m_rng(rng), m_fig(figures), m_log(log), m_dog(dog), m_seconds(seconds), m_findings(std::move(findings))
    {
    }

    void Run()
    {
        const std::string model = kModels[Pick(std::size(kModels))];
        std::string error;
        if (!m_sim.Start({"--model", model, "--account", "admin:secret:30", "--log", m_simLog}, &error)) {
            HarnessFail("the simulator did not start: " + error);
            return;
        }
        ClientProgramFolder::Settings settings;
        if (Chance(0.2))
            settings.push_back({"Alarm Trigger Record", "0"});
        if (Chance(0.3))
            settings.push_back({"Alarm auto switch video", "1"});
        ClientProgramFolder folder(m_sim.Port(), "admin", settings);
        const std::map<std::string, std::string> sectionsAtStart = Sections();
        m_log.Add("cycle " + std::to_string(m_fig.cycles + 1) + ": " + model + " for " +
                  std::to_string(static_cast<int>(m_seconds)) + " s");
        m_start = Clock::now();
        m_dog.Beat();
        // Beyond the cycle's end: the close's settle and its release steps.
        m_dog.SetCycleDeadline(m_start + std::chrono::seconds(static_cast<int>(m_seconds) + 180));

        const int exitCode = RunClient(folder, "secret", [this](CVexloDlg *w) { Step(w); }, kTickMs);
        m_dog.SetCycleDeadline({});
        AddFrames();
        if (exitCode != 0)
            Fail("the client's shut-down ended with " + std::to_string(exitCode));
        if (!m_bClosePressed)
            Fail("the client ended before the soak closed it");
        for (const std::string &m : m_notes.Shown())
            ++m_fig.messages[m];
        CheckFiles(folder);
        CheckSections(sectionsAtStart);
        ++m_fig.cycles;
    }

private:
    size_t Pick(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(m_rng); }
    int Between(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(m_rng); }
    bool Chance(double p) { return std::bernoulli_distribution(p)(m_rng); }

    // A check the client failed.
    void Fail(const std::string &what)
    {
        m_log.Add("FAILURE: " + what);
        m_fig.failures.push_back("cycle " + std::to_string(m_fig.cycles + 1) + ": " + what);
    }
    // A failure of the simulator or the soak itself.
    void HarnessFail(const std::string &what)
    {
        m_log.Add("HARNESS FAILURE: " + what);
        m_fig.harnessFailures.push_back("cycle " + std::to_string(m_fig.cycles + 1) + ": " + what);
    }

    // One control line; its answer must be OK.
    void Control(const std::string &line)
    {
        m_log.Add("sim: " + line);
        ++m_fig.faults;
        const std::string answer = m_sim.Control(line, kSoakControlWaitMs);
        if (answer != "OK")
            HarnessFail("the simulator answered \"" + answer + "\" to \"" + line + "\"");
    }
    // `line` now, `undo` after `ticks`.
    void ControlFor(const std::string &line, const std::string &undo, int ticks)
    {
        Control(line);
        m_undo.push_back({m_tick + ticks, undo});
    }

    void AddFrames()
    {
        if (!g_lpApp)
            return;
        const uint32_t shown = g_lpApp->m_dwShownFrames.load();
        // The count starts again with each session.
        m_fig.frames += shown >= m_lastShown ? shown - m_lastShown : shown;
        m_lastShown = shown;
    }

    void Step(CVexloDlg *window)
    {
        m_dog.Beat();
        ++m_tick;
        if (!window)
            return;
        AddFrames();
        if (const std::string sid = g_szSessionID.Get(); !sid.empty() && sid != m_lastSession) {
            m_lastSession = sid;
            ++m_fig.logins;
            m_log.Add("session " + std::to_string(m_fig.logins));
        }
        for (auto it = m_undo.begin(); it != m_undo.end();) {
            if (it->first <= m_tick) {
                const std::string line = it->second;
                it = m_undo.erase(it);
                Control(line);
            } else {
                ++it;
            }
        }
        if (m_bClosePressed) {
            // A close that a release step refused is pressed again.
            if (m_tick >= m_closeTick) {
                m_log.Add("press 8202 again");
                m_closeTick = m_tick + 40;
                Later(window, [window] { window->OnCommand(8202); });
            }
            return;
        }
        if (SecondsSince(m_start) >= m_seconds) {
            End(window);
            return;
        }
        TendJob();
        if (ClosePopup(window))
            return;
        // While the setup sheet is up, most steps work it; the window's own
        // presses (which may end the session and with it the sheet) go on slower.
        MySystemDialog *sheet = window->SystemDialog();
        const bool sheetUp = sheet && sheet->isVisible();
        if (sheetUp && Chance(0.15)) {
            SheetAct(sheet);
            return;
        }
        if (!m_job && !g_szSessionID.Get().empty() && Chance(0.01))
            StartJob();
        if (!sheetUp && !g_szSessionID.Get().empty() && Chance(0.01)) {
            Command(window, 1006); // the setup sheet
            return;
        }
        if (Chance(sheetUp ? 0.02 : 0.08))
            Act(window);
    }

    // ---- the device jobs ----

    void StartJob()
    {
        const auto kind = static_cast<DeviceJobKind>(Pick(static_cast<size_t>(DeviceJobKind::Count)));
        m_log.Add(std::string("job ") + DeviceJobName(kind));
        ++m_fig.jobs[DeviceJobName(kind)][0];
        m_job = std::make_unique<DeviceJob>(kind, m_sim, m_rng(), m_bLogSettled);
        // A third of them are stopped mid-way (or before they start).
        m_jobStopTick = Chance(1.0 / 3) ? m_tick + Between(0, 60) : 0;
    }

    void TendJob()
    {
        if (!m_job)
            return;
        if (m_job->Done()) {
            EndJob();
        } else if (m_jobStopTick && m_tick >= m_jobStopTick) {
            m_log.Add("job stop");
            m_job->Stop();
            m_jobStopTick = 0;
        }
    }

    // Joins the job (stopping it first when `stop`) and takes its findings.
    void EndJob(bool stop = false)
    {
        if (!m_job)
            return;
        if (stop)
            m_job->Stop();
        const DeviceJobOutcome &out = m_job->Finish();
        m_log.Add(std::string("job ") + DeviceJobName(out.kind) + " (" + out.what + "): " + out.result);
        auto &counts = m_fig.jobs[DeviceJobName(out.kind)];
        counts[1] += out.complete ? 1 : 0;
        counts[2] += out.stopped ? 1 : 0;
        if (out.kind == DeviceJobKind::ServerLog && !out.complete)
            m_bLogSettled = false;
        for (const std::string &f : out.failures)
            Fail(f);
        for (const std::string &f : out.harnessFailures)
            HarnessFail(f);
        m_job.reset();
    }

    // ---- the setup sheet ----

    void SheetAct(MySystemDialog *sheet)
    {
        const int what = Between(0, 99);
        QPointer<MySystemDialog> guarded(sheet);
        if (what < 25) {
            const bool back = Chance(0.3);
            m_log.Add(back ? "sheet Ctrl+Shift+Tab" : "sheet Ctrl+Tab");
            ++m_fig.sheetPages;
            Later(sheet, [sheet, back] {
                QTest::keyClick(sheet, Qt::Key_Tab, back ? Qt::ControlModifier | Qt::ShiftModifier : Qt::ControlModifier);
            });
        } else if (what < 60) {
            ChangeValue(sheet);
        } else if (what < 75) {
            SectionFault();
        } else if (what < 88) {
            // Half of the presses meet a section fault switched on just before.
            if (Chance(0.5))
                SectionFault();
            m_log.Add("sheet APPLY");
            ++m_fig.applies;
            Later(sheet, [this, guarded] {
                QPushButton *apply = guarded ? guarded->findChild<QPushButton *>(QStringLiteral("APPLY")) : nullptr;
                if (!apply || !apply->isEnabled())
                    return;
                apply->click();
                const bool closed = !guarded || !guarded->isVisible();
                m_fig.appliesClosed += closed ? 1 : 0;
                m_log.Add(closed ? "sheet APPLY: the sheet closed" : "sheet APPLY: the sheet stays");
            });
        } else if (what < 93) {
            m_log.Add("sheet EXIT");
            Later(sheet, [guarded] {
                if (QPushButton *exit = guarded ? guarded->findChild<QPushButton *>(QStringLiteral("EXIT")) : nullptr)
                    exit->click();
            });
        }
    }

    // One value on the active page, where the page leaves the connection and
    // the local files alone (not Network, Account, File Path, Network Backup).
    void ChangeValue(MySystemDialog *sheet)
    {
        static const std::vector<std::string> kPages = {"Alarm", "DDNS", "FTP", "Mail", "Server Time Config",
                                                        "Timer Record", "Date", "General", "Peripheral",
                                                        "Video Setting", "Schedule Record", "Record Setting"};
        PropertyPage *page = sheet->ActivePage();
        QWidget *w = sheet->ActivePageWindow();
        if (!page || !w || std::find(kPages.begin(), kPages.end(), page->Caption()) == kPages.end())
            return;
        std::vector<QWidget *> controls;
        for (QWidget *c : w->findChildren<QWidget *>())
            if (c->isVisible() && c->isEnabled() &&
                (qobject_cast<QLineEdit *>(c) || qobject_cast<QAbstractSpinBox *>(c) || qobject_cast<QComboBox *>(c) ||
                 qobject_cast<QCheckBox *>(c) || qobject_cast<QRadioButton *>(c)))
                controls.push_back(c);
        if (controls.empty())
            return;
        QWidget *c = controls[Pick(controls.size())];
        static const char *const kTexts[] = {"", "x", "mail@example.net", "0123456789abcdefghijklmnopqrstuvwxyz0123456789",
                                             "1.2.3.4", "300"};
        const std::string text = kTexts[Pick(std::size(kTexts))];
        const int index = Between(-1, 30);
        const int steps = Between(-5, 5);
        m_log.Add("sheet " + page->Caption() + ": change " + c->metaObject()->className() + " " +
                  c->objectName().toStdString());
        ++m_fig.sheetChanges;
        Later(c, [c, text, index, steps] {
            if (auto *edit = qobject_cast<QLineEdit *>(c)) {
                if (!edit->isReadOnly())
                    edit->setText(QString::fromStdString(text));
            } else if (auto *spin = qobject_cast<QAbstractSpinBox *>(c)) {
                spin->stepBy(steps);
            } else if (auto *combo = qobject_cast<QComboBox *>(c)) {
                if (combo->count() > 0)
                    combo->setCurrentIndex(index % combo->count());
            } else if (auto *button = qobject_cast<QAbstractButton *>(c)) {
                button->click();
            }
        });
    }

    // The section commands refused, delayed, cut or dropped for a while.
    void SectionFault()
    {
        static const char *const kSections[] = {"IP", "SECURE", "DNS", "SMTP", "FTP", "PPPOE", "SYSTEM", "SNTP",
                                                "ALARM", "RS485", "DVRREC", "PERI", "DVRLIVE"};
        static const char *const kFaults[] = {"action=close", "action=silent", "status=500", "pieces=5 delay=400",
                                              "bodydelay=1500", "cut=3", "length=omit"};
        const int ticks = Between(10, 200);
        switch (Between(0, 2)) {
        case 0: {
            const std::string section = kSections[Pick(std::size(kSections))];
            ControlFor("refuse " + section + " " + (Chance(0.5) ? "500" : "403"), "refuse " + section + " 0", ticks);
            break;
        }
        case 1:
            ControlFor(std::string("fault /SetSysCfg.cgi ") + kFaults[Pick(std::size(kFaults))],
                       "clear /SetSysCfg.cgi", ticks);
            break;
        default:
            ControlFor(std::string("fault /GetSysCfg.cgi ") + kFaults[Pick(std::size(kFaults))],
                       "clear /GetSysCfg.cgi", ticks);
            break;
        }
    }

    // The simulator's sections by name, as hex (those its model keeps); a
    // section whose answer did not come is left out, as a harness failure.
    std::map<std::string, std::string> Sections()
    {
        static const char *const kNames[] = {"INF",    "IP",    "SECURE", "DNS",   "SMTP",    "FTP",
                                             "PPPOE",  "SYSTEM", "SNTP",  "IMG",   "RS485",   "ALARM",
                                             "DVRLIVE", "DVROSD", "DVRREC", "PERI"};
        std::map<std::string, std::string> out;
        for (const char *name : kNames) {
            const std::string hex = m_sim.Control(std::string("get ") + name, kSoakControlWaitMs);
            if (!hex.starts_with("ERR"))
                out[name] = hex;
            else if (!hex.starts_with("ERR unknown section"))
                HarnessFail(std::string("no answer to \"get ") + name + "\" (\"" + hex + "\")");
        }
        return out;
    }

    // A section that changed in the cycle holds the body of a write the client
    // sent for it (the simulator's log holds every request it read).
    void CheckSections(const std::map<std::string, std::string> &before)
    {
        const std::map<std::string, std::string> after = Sections();
        std::map<std::string, std::vector<std::string>> written; // section -> bodies, as hex
        for (const std::string &request : SectionWrites()) {
            const size_t option = request.find("Option=");
            const size_t body = request.find("\r\n\r\n");
            if (option == std::string::npos || body == std::string::npos)
                continue;
            const std::string name = request.substr(option + 7, request.find_first_of("& ", option) - option - 7);
            written[name].push_back(HexOf(request.substr(body + 4)));
        }
        for (const auto &[name, hex] : after) {
            const auto was = before.find(name);
            if (was == before.end() || was->second == hex)
                continue;
            ++m_fig.sectionsChanged;
            const auto &bodies = written[name];
            m_log.Add("section " + name + " changed (" + std::to_string(bodies.size()) + " writes of it)");
            if (std::find(bodies.begin(), bodies.end(), hex) == bodies.end())
                Fail("the simulator's " + name + " changed to bytes the client never sent for it (" +
                     std::to_string(bodies.size()) + " writes of it)");
        }
    }

    // The /SetSysCfg.cgi requests of the simulator's log (one JSON object a
    // line, the request's bytes as hex), whole.
    std::vector<std::string> SectionWrites() const
    {
        std::vector<std::string> out;
        std::istringstream lines(ReadFileBytes(m_simLog));
        const std::string key = "\"bytes\":\"";
        for (std::string line; std::getline(lines, line);) {
            const size_t at = line.find(key);
            if (line.find("\"path\":\"/SetSysCfg.cgi\"") == std::string::npos || at == std::string::npos)
                continue;
            const size_t from = at + key.size();
            const std::string hex = line.substr(from, line.find('"', from) - from);
            std::string request;
            for (size_t i = 0; i + 1 < hex.size(); i += 2)
                request += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
            out.push_back(std::move(request));
        }
        return out;
    }

    static std::string HexOf(const std::string &bytes)
    {
        static const char kDigits[] = "0123456789abcdef";
        std::string out;
        for (unsigned char c : bytes) {
            out += kDigits[c >> 4];
            out += kDigits[c & 15];
        }
        return out;
    }

    // A pop-up of the window stays a little, then is closed as a person would.
    bool ClosePopup(CVexloDlg *window)
    {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || modal == window)
            return false;
        if (modal != m_popup) {
            m_popup = modal;
            m_popupCloseTick = m_tick + Between(2, 40);
            m_log.Add(std::string("pop-up ") + modal->metaObject()->className());
            return true;
        }
        if (m_tick >= m_popupCloseTick) {
            m_log.Add(std::string("close ") + modal->metaObject()->className());
            ++m_fig.popups;
            if (auto *dialog = qobject_cast<QDialog *>(modal))
                dialog->reject();
            else
                modal->close();
            m_popupCloseTick = m_tick + 40; // again later, if it stays
        }
        return true;
    }

    // The end of the cycle: faults and alarms off, a moment to settle, close.
    void End(CVexloDlg *window)
    {
        if (!m_bEnding) {
            m_bEnding = true;
            EndJob(true);
            m_undo.clear();
            Control("clear");
            Control("stream motion=- e128=- e512=- videoloss=0");
            Control("login maxusers 0");
            Control("login account admin secret 30 -1");
            m_closeTick = m_tick + 60;
            return;
        }
        if (ClosePopup(window) || m_tick < m_closeTick)
            return;
        m_log.Add("press 8202");
        m_bClosePressed = true;
        m_closeTick = m_tick + 40;
        Later(window, [window] { window->OnCommand(8202); });
    }

    void Act(CVexloDlg *window)
    {
        const int what = Between(0, 99);
        if (what < 40)
            PressButton(window);
        else if (what < 52)
            StreamFault();
        else if (what < 64)
            ReplyFault();
        else if (what < 70)
            LoginFault();
        else if (what < 78)
            Alarm();
        else if (what < 84)
            Command(window, 1005); // record on or off
        else if (what < 88)
            Command(window, 1002); // disconnect or connect
        else if (what < 90)
            Command(window, kMenuCommands[Pick(std::size(kMenuCommands))]);
        else if (what < 92)
            Command(window, kPopupCommands[Pick(std::size(kPopupCommands))]);
        else if (what < 95) {
            m_log.Add("key Escape");
            Later(window, [window] { QTest::keyClick(window, Qt::Key_Escape); });
        } else
            StreamSettings();
    }

    // Presses, clicks and keys run from the event loop after this step, as a
    // person's do: a pop-up they open runs its own loop, in which the steps go
    // on (a timer's step is never run again while it runs).
    static void Later(QWidget *target, std::function<void()> what)
    {
        QMetaObject::invokeMethod(
            target, [t = QPointer<QWidget>(target), what = std::move(what)] {
                if (t)
                    what();
            },
            Qt::QueuedConnection);
    }

    void Command(CVexloDlg *window, int id)
    {
        m_log.Add("command " + std::to_string(id));
        ++m_fig.presses;
        Later(window, [window, id] { window->OnCommand(id); });
    }

    // A click on one of the window's buttons that a person could click now.
    void PressButton(CVexloDlg *window)
    {
        std::vector<CVtxButton *> buttons;
        for (CVtxButton *b : window->findChildren<CVtxButton *>())
            if (b->isVisible() && b->isEnabled() && b->ControlId() != 8202)
                buttons.push_back(b);
        if (buttons.empty())
            return;
        CVtxButton *b = buttons[Pick(buttons.size())];
        m_log.Add("click " + std::to_string(b->ControlId()));
        ++m_fig.presses;
        Later(b, [b, window] {
            QTest::mouseClick(b, Qt::LeftButton);
            if (window->isMinimized())
                window->showNormal();
        });
    }

    void StreamFault()
    {
        const int n = Between(0, 40);
        switch (Between(0, 5)) {
        case 0: Control("stream cut=" + std::to_string(n)); break;
        case 1: Control("stream garbage=" + std::to_string(n)); break;
        case 2: Control("stream rejected=" + std::to_string(n)); break;
        case 3: Control("stream app0=" + std::to_string(n)); break;
        case 4: Control("stream oversize=" + std::to_string(n)); break;
        // A stall, at times longer than the client's receive wait.
        default: Control("stream pause=" + std::to_string(n) + "," + std::to_string(Between(100, 4000))); break;
        }
    }

    void ReplyFault()
    {
        const std::string path = kFaultPaths[Pick(std::size(kFaultPaths))];
        const std::string fault = kReplyFaults[Pick(std::size(kReplyFaults))];
        ControlFor("fault " + path + " " + fault, "clear " + path, Between(10, 200));
    }

    void LoginFault()
    {
        switch (Between(0, 2)) {
        case 0: // every login refused for a while
            ControlFor("login clear", "login account admin secret 30 -1", Between(20, 200));
            break;
        case 1: // a busy device
            ControlFor("login maxusers 1", "login maxusers 0", Between(20, 200));
            break;
        default: // the session dropped: commands refused until a re-login
            Control("login drop");
            if (Chance(0.5))
                Control("stream cut=" + std::to_string(Between(0, 10)));
            break;
        }
    }

    void Alarm()
    {
        const char *words[] = {"e128=0x1", "e512=0x2", "motion=0x1", "motion=0x4"};
        const std::string word = words[Pick(std::size(words))];
        const std::string key = word.substr(0, word.find('='));
        ControlFor("stream " + word, "stream " + key + "=-", Between(5, 200));
        if (Chance(0.3))
            Control(std::string("stream retr=") + (Chance(0.5) ? "1" : "0"));
    }

    void StreamSettings()
    {
        Control("stream res=" + std::to_string(Between(0, 2)) + " mode=" + std::to_string(Between(0, 1)) +
                " quality=" + std::to_string(Between(0, 2)) + " videoloss=" + (Chance(0.1) ? "1" : "0"));
    }

    // A file that failed a check, kept in the findings folder.
    void Keep(const std::string &file)
    {
        if (m_findings.empty())
            return;
        std::error_code ec;
        std::filesystem::create_directories(m_findings, ec);
        const std::string to = m_findings + "/cycle" + std::to_string(m_fig.cycles + 1) + "_" +
                               std::filesystem::path(file).filename().string();
        std::filesystem::copy_file(file, to, std::filesystem::copy_options::overwrite_existing, ec);
        m_log.Add("kept " + to);
    }

    // Every recording file readable, with sound pictures; every alarm event
    // naming one of them.
    void CheckFiles(const ClientProgramFolder &folder)
    {
        std::vector<std::string> files = folder.Recordings();
        for (const std::string &file : files) {
            const std::string name = std::filesystem::path(file).filename().string();
            if (name.starts_with("ALARM_MJPEG_"))
                ++m_fig.alarmFiles;
            else if (name.starts_with("USER_MJPEG_"))
                ++m_fig.userFiles;
            else
                continue;
            const QzrFile q = ReadQzr(ReadFileBytes(file));
            const size_t failures = m_fig.failures.size();
            for (const std::string &e : q.errors)
                Fail(name + ": " + e);
            if (!q.closed)
                Fail(name + ": not closed (no frame index)");
            // A video-loss frame carries no picture of its own.
            for (const QzrFrame &f : q.frames)
                if (!f.videoLoss && (f.jpeg.size() < 4 || f.jpeg.compare(0, 2, "\xFF\xD8") != 0 ||
                                     f.jpeg.compare(f.jpeg.size() - 2, 2, "\xFF\xD9") != 0)) {
                    Fail(name + ": frame " + std::to_string(f.frameNumber) + " of " +
                         std::to_string(f.jpeg.size()) + " bytes is not a whole JPEG picture");
                    break;
                }
            if (m_fig.failures.size() != failures)
                Keep(file);
        }
        const std::string db = ReadFileBytes(folder.AlarmDataPath());
        if (db.empty())
            return;
        const auto events = ReadAlarmEvents(db);
        if (!events) {
            Fail("AlarmData.dat: damaged");
            Keep(folder.AlarmDataPath());
            return;
        }
        for (const AlarmEvent &e : *events) {
            ++m_fig.events;
            if (std::find(files.begin(), files.end(), e.recordFile) == files.end())
                Fail("AlarmData.dat: an event names " + e.recordFile + ", which is not a recording");
        }
    }

    std::mt19937_64 &m_rng;
    Figures &m_fig;
    ActionLog &m_log;
    Watchdog &m_dog;
    const double m_seconds;
    const std::string m_findings; // where failed files are kept; empty: nowhere

    TempDir m_simDir;
    const std::string m_simLog = m_simDir / "requests.log";
    DevicesimProcess m_sim;
    std::unique_ptr<DeviceJob> m_job;
    uint64_t m_jobStopTick = 0; // 0: not to be stopped
    bool m_bLogSettled = true;  // no server-log fetch of this simulator has ended before its last answer
    RecordingNotifier m_notes;
    Clock::time_point m_start;
    uint64_t m_tick = 0;
    std::vector<std::pair<uint64_t, std::string>> m_undo; // tick, control line
    QWidget *m_popup = nullptr;
    uint64_t m_popupCloseTick = 0;
    bool m_bEnding = false;
    bool m_bClosePressed = false;
    uint64_t m_closeTick = 0;
    std::string m_lastSession;
    uint32_t m_lastShown = 0;
};

struct Options {
    double minutes = 1;
    uint64_t seed = 1;
    double scale = 0.1;
    bool verbose = false;
    std::string findings;
};

bool ParseOptions(int argc, char **argv, Options &o)
{
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        if (a == "--minutes" && hasValue)
            o.minutes = std::strtod(argv[++i], nullptr);
        else if (a == "--seed" && hasValue)
            o.seed = std::strtoull(argv[++i], nullptr, 10);
        else if (a == "--scale" && hasValue)
            o.scale = std::strtod(argv[++i], nullptr);
        else if (a == "--findings" && hasValue)
            o.findings = argv[++i];
        else if (a == "--verbose")
            o.verbose = true;
        else
            return false;
    }
    return o.minutes > 0 && o.scale > 0;
}

} // namespace

int main(int argc, char **argv)
{
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        std::fprintf(stderr, "usage: vexlo_soak [--minutes M] [--seed S] [--scale F] [--findings DIR] [--verbose]\n");
        return 2;
    }
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    SetTimeScale(options.scale);
    // The soak's faults (a silent or stalled device, a cut stream) run the
    // client's bounds out on purpose: it tests them, so it shortens them itself,
    // by the same scale as the pauses.
    for (size_t i = 0; i < static_cast<size_t>(Timing::Count); ++i) {
        const auto t = static_cast<Timing>(i);
        if (KindOf(t) == TimingKind::Bound)
            SetTimingOverride(t, ScaleMs(DefaultMs(t)));
    }
    std::printf("soak: %.1f minutes, seed %llu, time scale %g\n", options.minutes,
                static_cast<unsigned long long>(options.seed), options.scale);
    std::fflush(stdout);

    ActionLog log(options.verbose);
    Watchdog dog(log);
    std::mt19937_64 rng(options.seed);
    Figures fig;
    const int threadsBefore = CountEntries("/proc/self/task");
    const int fdsBefore = CountEntries("/proc/self/fd");
    int threadsMost = 0; // after a cycle
    int fdsMost = 0;
    const auto start = Clock::now();
    const double total = options.minutes * 60;
    while (SecondsSince(start) < total - 1) {
        const double left = total - SecondsSince(start);
        double seconds = std::uniform_real_distribution<double>(20, 90)(rng);
        // No cycle shorter than 15 s: the last one takes what is left.
        if (left - seconds < 15)
            seconds = left;
        Cycle(rng, fig, log, dog, seconds, options.findings).Run();
        // Threads and descriptors once the cycle's have ended (a thread that has
        // been joined may still be leaving the list for a moment, longer on a
        // busy machine): as many as before the first cycle, waited for with a
        // bound that only a leak meets. The toolkit's pooled workers (picture
        // conversions) are ended first.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QThreadPool::globalInstance()->waitForDone();
        int threads = 0;
        int fds = 0;
        const auto settleEnd = Clock::now() + std::chrono::milliseconds(kAtOnceBoundMs);
        for (;;) {
            threads = CountEntries("/proc/self/task");
            fds = CountEntries("/proc/self/fd");
            if ((threads <= threadsBefore && fds <= fdsBefore) || Clock::now() > settleEnd)
                break;
            dog.Beat();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        threadsMost = std::max(threadsMost, threads);
        fdsMost = std::max(fdsMost, fds);
        if (threads > threadsBefore || fds > fdsBefore)
            fig.failures.push_back("after cycle " + std::to_string(fig.cycles) + ": " + std::to_string(threads) +
                                   " threads (" + ThreadNames() + ") and " + std::to_string(fds) +
                                   " descriptors (" + DescriptorTargets() + "), before the first " +
                                   std::to_string(threadsBefore) + " and " + std::to_string(fdsBefore));
        std::printf("soak: cycle %d done at %.0f s: %d sessions, %llu frames, %d+%d recordings, %d failures of the "
                    "client, %d of the harness\n",
                    fig.cycles, SecondsSince(start), fig.logins, static_cast<unsigned long long>(fig.frames),
                    fig.alarmFiles, fig.userFiles, static_cast<int>(fig.failures.size()),
                    static_cast<int>(fig.harnessFailures.size()));
        std::fflush(stdout);
    }

    std::printf("soak: minutes %.1f, seed %llu, cycles %d\n", SecondsSince(start) / 60,
                static_cast<unsigned long long>(options.seed), fig.cycles);
    std::printf("soak: logins %d (re-logins %d), frames shown %llu\n", fig.logins, fig.logins - fig.cycles,
                static_cast<unsigned long long>(fig.frames));
    std::printf("soak: recordings %d (alarm %d, manual %d), alarm events %d\n", fig.alarmFiles + fig.userFiles,
                fig.alarmFiles, fig.userFiles, fig.events);
    std::printf("soak: presses %d, pop-ups closed %d, fault switches %d\n", fig.presses, fig.popups, fig.faults);
    std::printf("soak: setup sheet: %d page switches, %d values changed, %d APPLY (%d closed the sheet), %d sections "
                "changed\n",
                fig.sheetPages, fig.sheetChanges, fig.applies, fig.appliesClosed, fig.sectionsChanged);
    for (const auto &[kind, n] : fig.jobs)
        std::printf("soak: %s: %d started, %d complete, %d stopped\n", kind.c_str(), n[0], n[1], n[2]);
    std::printf("soak: threads %d before, at most %d after a cycle; descriptors %d before, at most %d after\n",
                threadsBefore, threadsMost, fdsBefore, fdsMost);
    std::printf("soak: threads: %s\nsoak: descriptors: %s\n", ThreadNames().c_str(), DescriptorTargets().c_str());
    for (const auto &[text, n] : fig.messages)
        std::printf("soak: message %dx: %s\n", n, text.c_str());
    for (const std::string &f : fig.failures)
        std::printf("soak: FAILURE (client): %s\n", f.c_str());
    for (const std::string &f : fig.harnessFailures)
        std::printf("soak: FAILURE (harness): %s\n", f.c_str());
    const bool client = !fig.failures.empty();
    const bool harness = !fig.harnessFailures.empty();
    if (!client && !harness)
        std::printf("soak: no failure\n");
    else if (client)
        std::printf("soak: FAILED: the client failed %d checks%s\n", static_cast<int>(fig.failures.size()),
                    harness ? " (and the harness failed too)" : "");
    else
        std::printf("soak: FAILED: the harness failed (the simulator or the soak itself), %d times; nothing "
                    "against the client\n",
                    static_cast<int>(fig.harnessFailures.size()));
    std::fflush(stdout);
    if (client || harness)
        log.Dump();
    return client ? 1 : harness ? 4 : 0;
}
