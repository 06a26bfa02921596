// The client as its program runs it, inside a test process: the parts that
// main() joins (app/client_parts.h), a program folder of its own whose
// Setting.ini points at the simulator, and a login window answered as a person
// answers it. A driver runs on the UI thread while the client's windows run; it
// ends the run by closing the main window.
#pragma once

#include "app/client_parts.h"
#include "connect/login_dialog.h"
#include "core/app_state.h"
#include "core/settings.h"
#include "core/vexlo_app.h"
#include "mainwnd/vexlo_dlg.h"
#include "platform/ini.h"
#include "recording/recorders.h"
#include "recording/system_config.h"
#include "support/temp_dir.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace vexlo::test {

// A program folder for runs of the client: Setting.ini with the simulator's
// address and port, the user and the record folder; the skins, the key file
// and the alarm sound of the build linked from the test program's own folder.
class ClientProgramFolder {
public:
    using Settings = std::vector<std::pair<std::string, std::string>>;

    // `settings`: more keys of Setting.ini, written after the ones above.
    ClientProgramFolder(uint16_t port, const std::string &user, const Settings &settings = {})
    {
        namespace fs = std::filesystem;
        const fs::path build = fs::read_symlink("/proc/self/exe").parent_path();
        for (const char *name : {"BMP", "CtrlFile.ini", "alarm.wav"})
            fs::create_symlink(build / name, fs::path(m_dir.Path()) / name);
        fs::create_directory(RecordFolder());
        IniFile ini;
        ini.SetString(kSettingSection, "Server Name", "127.0.0.1");
        ini.SetString(kSettingSection, "ServerPort", std::to_string(port));
        ini.SetString(kSettingSection, "Username", user);
        ini.SetString(kSettingSection, "Record Path", RecordFolder());
        ini.SetString(kSettingSection, "Snapshot Path", m_dir / "snapshots");
        for (const auto &[key, value] : settings)
            ini.SetString(kSettingSection, key, value);
        ini.Save(m_dir / "Setting.ini");
    }

    // With the trailing "/", as VEXLO_PROGRAM_FOLDER takes it.
    std::string Folder() const { return m_dir.Path() + "/"; }
    std::string RecordFolder() const { return m_dir / "records"; }
    std::string AlarmDataPath() const { return m_dir / "AlarmData.dat"; }

    // The record folder's files whose names begin with `prefix`, sorted.
    std::vector<std::string> Recordings(const std::string &prefix = "") const
    {
        std::vector<std::string> out;
        for (const auto &e : std::filesystem::directory_iterator(RecordFolder()))
            if (e.path().filename().string().starts_with(prefix))
                out.push_back(e.path().string());
        std::sort(out.begin(), out.end());
        return out;
    }

private:
    TempDir m_dir;
};

// The running main window, or null.
inline CVexloDlg *RunningMainWindow()
{
    return g_lpApp ? dynamic_cast<CVexloDlg *>(g_lpApp->m_pMainDialog.load()) : nullptr;
}

// Runs the client in this process as its program does, with `folder` as its
// program folder, until the main window closes (or a login window is closed).
// Every login window shown is answered with `password` and Enter, again after
// each failure it shows. `step` is called on the UI thread every `periodMs`
// with the running main window (null while there is none); it closes the
// window to end the run. Returns the shut-down's exit code.
inline int RunClient(const ClientProgramFolder &folder, const std::string &password,
                     const std::function<void(CVexloDlg *window)> &step, int periodMs = 20)
{
    ScopedEnv programFolder("VEXLO_PROGRAM_FOLDER", folder.Folder());
    CLocalRecording recording(TheSystemConfig());
    CVexloApp client(MakeClientParts(recording));
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        if (auto *login = qobject_cast<LoginDialog *>(QApplication::activeModalWidget())) {
            QLineEdit *edit = login->Edit(LoginDialog::IDC_PASSWORD);
            if (login->InitComplete() && edit && !login->LoginRunning() &&
                (edit->text().isEmpty() || login->IsShowingFailure())) {
                edit->clear();
                QTest::keyClicks(edit, QString::fromStdString(password));
                QTest::keyClick(edit, Qt::Key_Return);
            }
            return;
        }
        step(RunningMainWindow());
    });
    driver.start(periodMs);
    client.InitInstance();
    driver.stop();
    return client.ExitInstance();
}

} // namespace vexlo::test
