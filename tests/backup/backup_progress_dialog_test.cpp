// The backup dialog against the in-process simulator: result texts, Exit and
// PLAY, the cancel request by family and firmware, and a screenshot.
#include "backup/backup_progress_dialog.h"
#include "sim_server.h"
#include "support/qt_app.h"
#include "support/temp_dir.h"
#include "support/time_scale.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QPushButton>

#include <gtest/gtest.h>

#include <mutex>

namespace vexlo {
namespace {

// Stands in for the device's command channel: it records each request's buffer and reports 1 for
// every send. The mutex lets Send and Sent run on different threads.
class RecordingExchange final : public CommandExchange {
public:
    // The expected cancel requests carry this id as their Cookie, as in "/CancelNB.cgi?Cookie=S9".
    std::string SessionId() const override { return "S9"; }
    int Send(const CgiRequest &request, std::span<const uint8_t>, std::span<uint8_t>, size_t *,
             std::stop_token) override
    {
        std::lock_guard lock(m_mutex);
        m_sent.push_back(request.GetRequestBuffer());
        return 1;
    }
    // Returns a copy, so a test compares against a snapshot while further sends may still arrive.
    std::vector<std::string> Sent()
    {
        std::lock_guard lock(m_mutex);
        return m_sent;
    }

private:
    std::mutex m_mutex;
    std::vector<std::string> m_sent;
};

class BackupDialogTest : public ::testing::Test {
protected:
    // Each test starts a fresh simulator. A failed start ends the test here and shows the
    // simulator's error text.
    void SetUp() override
    {
        devicesim::SimOptions o;
        o.control = false;
        std::string error;
        ASSERT_TRUE(m_sim.Start(o, &error)) << error;
    }
    void TearDown() override { m_sim.Stop(); }

    // Points the download at the simulator's port on loopback for a 1 MB query, with the target
    // file inside the fixture's temporary directory.
    BackupDownloadRequest Request()
    {
        BackupDownloadRequest r;
        r.deviceAddress = "127.0.0.1";
        r.webPort = m_sim.Port();
        r.localAddress = "127.0.0.1";
        r.query.sizeMB = 1;
        r.target = std::filesystem::path(m_dir.Path()) / "CH01_0001.dvr";
        return r;
    }

    // Runs the event loop until the dialog shows a result; false only when it
    // never did (a hang).
    [[nodiscard]] static bool WaitForResult(CBackupProgressDialog &dialog)
    {
        QElapsedTimer t;
        t.start();
        // Polls in 10 ms slices of event processing. The bound keeps a dialog that never reaches
        // Exit from hanging the test.
        while (dialog.CancelButton()->text() != QStringLiteral("Exit") && t.elapsed() < test::kUntestedWaitMs)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return dialog.CancelButton()->text() == QStringLiteral("Exit");
    }

    test::TempDir m_dir;
    devicesim::DeviceSim m_sim;
    RecordingExchange m_commands;
};

TEST_F(BackupDialogTest, ResultTextsExitAndPlay)
{
    // Each simulator script pairs with the status text it must produce. Only the full transfer
    // leaves PLAY visible.
    struct Case {
        const char *words;
        std::string text;
        bool play;
    } cases[] = {
        {"bytes=3000", "Download process is finished", true},
        {"script=end", "DVR doesn't contain the record data.", false},
        {"script=d10,abort", "Wait a monent and retry again.", false},
        {"script=d10,drop", "Download file is failed!", false},
    };
    DeviceSession session;
    session.productId = "K9P2";
    session.firmware = "1050";
    // A fresh dialog for each case. Sent() accumulates over all four cases, which the check after
    // the loop relies on.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.words);
        ASSERT_EQ(m_sim.Control(std::string("backup ") + c.words), "OK");
        CBackupProgressDialog dialog(Request(), session, m_commands);
        ASSERT_TRUE(dialog.OnInitDialog());
        ASSERT_TRUE(WaitForResult(dialog));
        EXPECT_EQ(dialog.StatusText(), c.text);
        EXPECT_EQ(dialog.CancelButton()->text(), QStringLiteral("Exit"));
        EXPECT_EQ(!dialog.PlayButton()->isHidden(), c.play);
        // Exit closes the dialog with result 0, whatever the outcome was.
        dialog.OnCancel();
        EXPECT_EQ(dialog.result(), 0);
    }
    // Exit after an end block sends nothing; after an abort or a failure (no end
    // block) the device is told, as for a cancel.
    EXPECT_EQ(m_commands.Sent(), (std::vector<std::string>{"/CancelNB.cgi?Cookie=S9", "/CancelNB.cgi?Cookie=S9"}));
    // A refused connect: nobody listens any more.
    BackupDownloadRequest r = Request();
    // r was built before the stop, so it still names the port the simulator had; the connect to it
    // is refused.
    m_sim.Stop();
    CBackupProgressDialog dialog(r, session, m_commands);
    ASSERT_TRUE(dialog.OnInitDialog());
    ASSERT_TRUE(WaitForResult(dialog));
    EXPECT_EQ(dialog.StatusText(), "Send command to device is failed !!");
}

TEST_F(BackupDialogTest, PlayEndsWith255)
{
    // PLAY closes with 255, which a caller can tell apart from Exit's 0.
    ASSERT_EQ(m_sim.Control("backup bytes=10"), "OK");
    DeviceSession session;
    session.productId = "K9P2";
    CBackupProgressDialog dialog(Request(), session, m_commands);
    ASSERT_TRUE(dialog.OnInitDialog());
    ASSERT_TRUE(WaitForResult(dialog));
    dialog.PlayButton()->click();
    EXPECT_EQ(dialog.result(), 255);
}

TEST_F(BackupDialogTest, CancelDuringTheDownloadByFamilyAndFirmware)
{
    struct Case {
        const char *product, *firmware;
        bool sends;
    } cases[] = {{"K9P2", "1042", false}, {"K9P2", "1043", true}, {"K9P4", "1100", true}, {"K3T1", "1100", false}};
    // The script stalls after its first bytes, so the download is still running when Cancel is
    // clicked.
    ASSERT_EQ(m_sim.Control("backup script=d100,pause60000,end"), "OK");
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.product) + " " + c.firmware);
        // The count before this case, because m_commands keeps the requests of earlier cases.
        const size_t before = m_commands.Sent().size();
        DeviceSession session;
        session.productId = c.product;
        session.firmware = c.firmware;
        CBackupProgressDialog dialog(Request(), session, m_commands);
        ASSERT_TRUE(dialog.OnInitDialog());
        QElapsedTimer t;
        t.start();
        // Waits until the simulator has sent at least 100 bytes, so the cancel meets a running
        // transfer rather than the connect.
        while (m_sim.GetDevice().Backup().SentData().size() < 100 && t.elapsed() < test::kUntestedWaitMs)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        ASSERT_GE(m_sim.GetDevice().Backup().SentData().size(), 100u);
        dialog.CancelButton()->click(); // the worker waits in a receive: it ends at once
        EXPECT_EQ(dialog.result(), 0);
        const auto sent = m_commands.Sent();
        EXPECT_EQ(sent.size() - before, c.sends ? 1u : 0u);
        if (c.sends) {
            EXPECT_EQ(sent.back(), "/CancelNB.cgi?Cookie=S9");
        }
    }
    // The same rule called directly: with the first argument true, family A at firmware 1043 sends
    // nothing, though it sends with false.
    EXPECT_TRUE(SendsCancelRequest(false, ModelFamily::A, "1043"));
    EXPECT_FALSE(SendsCancelRequest(true, ModelFamily::A, "1043"));
}

TEST_F(BackupDialogTest, Screenshot)
{
    ASSERT_EQ(m_sim.Control("backup bytes=3000"), "OK");
    DeviceSession session;
    session.productId = "K9P2";
    CBackupProgressDialog dialog(Request(), session, m_commands);
    ASSERT_TRUE(dialog.OnInitDialog());
    // Shown, so that grab() captures the painted widget; the image goes to the artifacts folder
    // beside the build's binary.
    dialog.show();
    ASSERT_TRUE(WaitForResult(dialog));
    QCoreApplication::processEvents();
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/../artifacts");
    QDir().mkpath(folder);
    EXPECT_TRUE(dialog.grab().toImage().save(folder + QStringLiteral("/backup_progress_dialog.png")));
    // Closes the dialog once the screenshot is saved.
    dialog.OnCancel();
}

} // namespace
} // namespace vexlo
