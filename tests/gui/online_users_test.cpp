// The users-online figure of the main window's info row against the simulator
// program: the window's start reads the configuration (the ONLINE section with
// it) and the figure beside the person picture is the number of users the
// device lists; the setup sheet's Online User Info page takes it again on its
// refresh. A read that fails keeps the last figure; before any read has
// succeeded no figure is drawn at all.
#include "app/client_parts.h"
#include "core/app_state.h"
#include "core/vexlo_app.h"
#include "liveview/frame_drawer.h"
#include "liveview/receive_thread.h"
#include "mainwnd/main_layout.h"
#include "mainwnd/main_window_start.h"
#include "mainwnd/vexlo_dlg.h"
#include "mainwnd/video_surface.h"
#include "net/blocking_socket.h"
#include "net/cgi_channel.h"
#include "net/login_exchange.h"
#include "recording/recorders.h"
#include "recording/system_config.h"
#include "setup/system_dialog.h"
#include "support/devicesim_process.h"
#include "support/qt_app.h"
#include "support/recording_notifier.h"
#include "support/sheet_exchange_wait.h"
#include "support/temp_dir.h"
#include "support/time_scale.h"
#include "ui/qt_text.h"

#include <QPainter>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

using namespace vexlo;

namespace {

class OnlineUsersFigure : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(m_sim.Start({"--model", "K9P4"}, &error)) << error;
        g_strLocalAddress.Set("127.0.0.1");
        g_szSessionID.Clear();
        m_client = std::make_unique<CVexloApp>(MakeClientParts(m_recording));
        ASSERT_EQ(m_client->CreateAppState(), 1);
        AppState &app = *g_lpApp;
        ASSERT_EQ(m_client->AllocateSystemBuffer(), 1);
        m_client->InitialSemaphore();
        app.m_Setting.m_strDeviceAddress = "127.0.0.1";
        app.m_Setting.m_wWebPort = m_sim.Port();
        app.m_Setting.m_strLoginUser = "admin";
        app.m_Setting.m_strProgramFolder = m_folder.Path() + "/";
        app.m_Setting.m_strRecordPath = m_folder.Path();
        app.m_Setting.m_strSnapshotPath = m_folder.Path();
        const LoginResult login = SendLoginRequest("admin", "admin", static_cast<uint32_t>(test::kUntestedWaitMs));
        ASSERT_EQ(login.outcome, LoginOutcome::LoggedIn);
        StoreLoginReply(app, login.values);
        app.w_LoginResult = 30;
        ASSERT_EQ(m_client->InitProcessResource(), 1);
        ASSERT_EQ(m_client->InitLoginResource(), 1);
    }

    // The window's start as the client runs it, then the window shown.
    void StartWindow()
    {
        MainWindowLinks links = StartWindowLinks();
        links.drawVideoFrame = [this] { m_drawer.DrawVideoFrame(); };
        m_window = std::make_unique<CVexloDlg>(std::move(links));
        m_drawer.SetHost(m_window.get());
        m_drawer.SetVideoSink(m_window->VideoArea());
        ASSERT_EQ(m_start.Run(*m_window), 1);
        m_window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_window.get(), test::kUntestedWaitMs));
    }

    void TearDown() override
    {
        m_start.Detach();
        if (m_client && g_lpApp) {
            // The threads go before the window they draw into.
            m_client->ExitLoginResource();
            m_client->ExitProcessResource();
        }
        m_window.reset();
        if (m_client)
            m_client->ExitInstance();
        m_client.reset();
        g_szSessionID.Clear();
    }

    // The figure as the window draws it beside the person picture, once the
    // frame rate is the status text (the figure goes with it): the number
    // whose text, drawn as the window draws it (the status font, black, its
    // cell's top-left corner 4 pixels right of the picture and 2 below its top)
    // on the background there, gives every pixel of the figure's cell; "" when
    // the cell is bare background, "unreadable" when no number gives it.
    std::string DrawnFigure()
    {
        if (!QTest::qWaitFor([&] { return m_window->StatusText().rfind("FR", 0) == 0; }, test::kUntestedWaitMs))
            return "no frame rate shown";
        m_window->repaint();
        const QImage grab = m_window->grab().toImage();
        const LayoutRow &row = LayoutRowOf(g_lpApp->m_wLayoutMode);
        const QRect cell(row.rcIndicator.right + 4, row.rcIndicator.top + 2, 4000, 100);
        const int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine;
        QFont font(QStringLiteral("Arial"));
        font.setPixelSize(12);
        font.setWeight(QFont::Normal);
        font.setStyleHint(QFont::SansSerif);
        // The background: the colour at the cell's corner, above every digit,
        // as far as it runs to the right (the status bar's frame ends it).
        const QRgb background = grab.pixel(cell.topLeft());
        int right = cell.left();
        while (right < grab.width() && grab.pixel(right, cell.top()) == background)
            ++right;
        const QRect box = QRect(cell.left(), cell.top(), right - cell.left(), QFontMetrics(font).height())
                              .intersected(grab.rect());
        const QImage seen = grab.copy(box);
        for (int n = -1; n <= 255; ++n) {
            const QString text = n < 0 ? QString() : QString::number(n);
            QImage drawn(box.size(), grab.format());
            drawn.fill(background);
            QPainter painter(&drawn);
            painter.translate(-box.topLeft());
            painter.setFont(font);
            painter.setPen(Qt::black);
            painter.drawText(cell, flags, text);
            painter.end();
            if (drawn == seen)
                return text.toStdString();
        }
        return "unreadable";
    }

    // A second client's login to the same device: its session is listed too.
    void SecondClientLogsIn()
    {
        const std::string request =
            BuildRequestHeader("/Login.cgi?Username=admin&Password=admin", std::nullopt, "127.0.0.1");
        CBlockingSocket s;
        s.Create();
        s.Connect(SocketAddress("127.0.0.1", m_sim.Port()));
        s.SendAll(request.data(), static_cast<int>(request.size()), test::kUntestedWaitMs);
        std::string reply;
        char buf[1024];
        int n;
        while ((n = s.Receive(buf, sizeof buf, static_cast<uint32_t>(test::kUntestedWaitMs))) > 0)
            reply.append(buf, static_cast<size_t>(n));
        s.CloseNoThrow();
        ASSERT_NE(reply.find("Session-ID="), std::string::npos) << reply;
        ASSERT_EQ(m_sim.Control("login sessions"), "2");
    }

    // The setup key: the sheet reads the configuration and opens.
    MySystemDialog *OpenSheet()
    {
        m_window->OnCommand(1006);
        if (!test::WaitForSetupRead(*m_window))
            return nullptr;
        return m_window->SystemDialog();
    }

    test::TempDir m_folder;
    test::DevicesimProcess m_sim;
    test::RecordingNotifier m_notes;
    CLocalRecording m_recording{TheSystemConfig()};
    std::unique_ptr<CVexloApp> m_client;
    CFrameDrawer m_drawer{g_FrameHeaderParser};
    CMainWindowStart m_start;
    std::unique_ptr<CVexloDlg> m_window;
};

TEST_F(OnlineUsersFigure, FollowsTheUsersTheDeviceListsAndKeepsItWhenAReadFails)
{
    StartWindow();
    EXPECT_EQ(DrawnFigure(), "1"); // this client's own session
    MySystemDialog *sheet = OpenSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(DrawnFigure(), "1");

    // A second client logs in; the Online User Info page's refresh lists both.
    SecondClientLogsIn();
    SetupSheetPage *page = sheet->Page(SetupPage::OnlineUser);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(sheet->SetActivePage(page));
    auto *refresh = page->Window()->findChild<QPushButton *>(QStringLiteral("InfoRefresh"));
    ASSERT_NE(refresh, nullptr);
    QTest::mouseClick(refresh, Qt::LeftButton);
    ASSERT_TRUE(test::WaitForSheetExchange(*sheet));
    EXPECT_EQ(page->Window()->findChild<QTableWidget *>(QStringLiteral("OnlineUsers"))->rowCount(), 2);
    EXPECT_EQ(DrawnFigure(), "2");
    EXPECT_TRUE(m_notes.Shown().empty());

    // A refresh that fails: its message, and the figure stays.
    ASSERT_EQ(m_sim.Control("fault /GetSysCfg.cgi status=500"), "OK");
    QTest::mouseClick(refresh, Qt::LeftButton);
    ASSERT_TRUE(test::WaitForSheetExchange(*sheet));
    ASSERT_EQ(m_notes.Shown().size(), 1u);
    EXPECT_EQ(m_notes.Shown().front(), "Get config Error!! Please Try again!!");
    EXPECT_EQ(DrawnFigure(), "2");
}

TEST_F(OnlineUsersFigure, NoFigureBeforeAReadSucceeded)
{
    ASSERT_EQ(m_sim.Control("fault /GetSysCfg.cgi status=500"), "OK");
    StartWindow();
    EXPECT_EQ(DrawnFigure(), "");
}

} // namespace
