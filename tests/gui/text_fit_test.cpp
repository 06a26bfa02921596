// Every text of the client's windows fits its box: each window and pop-up is
// opened with the client's font and walked (support/text_fit_walk.h). The test runs at the desktop scales 1, 1.5 and 2
// (QT_SCALE_FACTOR; tests/CMakeLists.txt runs it once per scale).
#include "connect/address_book_dialog.h"
#include "connect/connect_progress_dialog.h"
#include "connect/device_search_dialog.h"
#include "connect/login_dialog.h"
#include "core/address_book_file.h"
#include "core/app_state.h"
#include "mainwnd/color_adjust_dialog.h"
#include "mainwnd/playback_search_dlg.h"
#include "mainwnd/select_ptz_dialog.h"
#include "mainwnd/vexlo_dlg.h"
#include "net/login_worker.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "support/fake_discovery_transport.h"
#include "support/qt_app.h"
#include "support/temp_dir.h"
#include "support/text_fit_walk.h"
#include "ui/client_font.h"
#include "ui/dlg_get_path.h"

#include <QComboBox>
#include <QDir>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>
#include <memory>

using namespace vexlo;

namespace {

class TextFit : public ::testing::Test {
protected:
    TextFit()
    {
        g_lpApp = &m_app;
        m_app.m_Setting.m_strProgramFolder = ProgramFolder();
        m_app.m_Setting.m_strRecordPath = m_dir.Path() + "/";
        m_oldFont = QApplication::font();
        ApplyClientFont();
    }
    ~TextFit() override
    {
        QApplication::setFont(m_oldFont);
        g_lpApp = nullptr;
    }

    void Expect(const char *name, QWidget &window, const std::function<void()> &prepare = {},
                const char *shot = nullptr)
    {
        test::ExpectTextFits(QString::fromLatin1(name), window, prepare, shot);
    }

    AppState m_app;
    test::TempDir m_dir;
    QFont m_oldFont;
};

TEST_F(TextFit, EveryTextOfTheConnectWindowsFitsItsBox)
{
    SCOPED_TRACE("scale " + qEnvironmentVariable("QT_SCALE_FACTOR", QStringLiteral("1")).toStdString());
    {
        LoginDialog login;
        login.m_strServerIP = "255.255.255.255";
        login.m_strUserName = "administrator";
        login.m_strPort = "9999";
        Expect("login window", login);
    }
    {
        std::vector<IPRecord> entries;
        for (int i = 0; i < 12; ++i)
            entries.push_back({"administrator", "192.168.100.200", "reception desk", 9999});
        WriteFileAtomic(m_dir.Path() + "/IPRecord.dat", EncodeIPRecords(entries));
        CAddressBookDialog book(nullptr, m_dir.Path() + "/");
        Expect("address book", book, {}, "address-book");
        Expect("address book, entry row", book, [&] { book.Button(CAddressBookDialog::IDC_ADD)->click(); });
    }
    {
        auto transport = std::make_shared<test::FakeDiscoveryTransport>();
        CDeviceSearchDialog search(nullptr, transport);
        Expect("device search", search);
    }
    {
        CConfirmAuthorityDialog confirm;
        Expect("authority check", confirm);
    }
    {
        // A login that never answers: the pop-up stays on its animation until
        // it stops the login at its end.
        const auto noLogin = [](std::stop_token stop, LoginTarget) {
            while (!stop.stop_requested())
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            return -1;
        };
        CConnectProgressDialog progress(nullptr, {"192.168.100.200", "admin", "x", "9999"}, noLogin);
        Expect("connect pop-up", progress, [&] {
            for (int i = 0; i < 4; ++i) // the longest step of the animation
                progress.OnTimer();
        });
    }
    {
        // The picker lists folders of a tree of the test's own: the machine's
        // own folders are other people's names (and expanding all of "/" walks
        // the whole file system).
        const std::string root = m_dir / "volume";
        for (const char *folder : {"home/user/Desktop", "home/user/Recordings", "media/usb", "var/backup"})
            std::filesystem::create_directories(root + "/" + folder);
        CDlgGetPath::Sources sources;
        sources.volumes = {{root + "/", CDlgGetPath::VolumeKind::Fixed},
                           {root + "/media/usb", CDlgGetPath::VolumeKind::Removable}};
        sources.home = root + "/home/user";
        CDlgGetPath picker(nullptr, sources);
        Expect("folder picker", picker);
    }
}

TEST_F(TextFit, EveryTextOfTheMainWindowsPopUpsFitsItsBox)
{
    SCOPED_TRACE("scale " + qEnvironmentVariable("QT_SCALE_FACTOR", QStringLiteral("1")).toStdString());
    {
        CColorAdjustDialog colour;
        Expect("colour pop-up", colour, {}, "colour-popup");
    }
    {
        CSelectPtzDialog ptz;
        Expect("PTZ selection", ptz);
    }
    {
        CPlaybackSearchDlg search;
        Expect("playback search", search, [&] {
            // Each combo box shows its first item, as after the dialog's start.
            for (QComboBox *combo : search.findChildren<QComboBox *>())
                if (combo->count() > 0)
                    combo->setCurrentIndex(0);
        }, "playback-search");
    }
    {
        CAboutDialog about;
        Expect("about box", about);
    }
}

} // namespace
