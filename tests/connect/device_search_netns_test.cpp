// The device search dialog over real UDP broadcasts against the simulator's
// responder, inside a network namespace the test creates (support/netns.h).
#include "connect/device_search_dialog.h"

#include "core/app_state.h"
#include "core/text_table.h"
#include "sim_discovery.h"

#include "support/netns.h"
#include "support/qt_app.h"
#include "support/recording_notifier.h"
#include "support/time_scale.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>

using namespace vexlo;
using namespace vexlo::test;

namespace {

std::string Text(const QString &s)
{
    return s.toStdString();
}

class DeviceSearchInNamespace : public testing::Test {
protected:
    void SetUp() override
    {
        m_app = std::make_unique<AppState>();
        g_lpApp = m_app.get();
        m_app->m_Setting.m_wLastMac1 = 0x00;
        m_app->m_Setting.m_wLastMac2 = 0x02;
    }
    void TearDown() override { g_lpApp = nullptr; }

    void Search(CDeviceSearchDialog &dlg, bool again)
    {
        QSignalSpy ended(&dlg, &CDeviceSearchDialog::SearchEnded);
        if (again)
            dlg.Button(CDeviceSearchDialog::IDC_SEARCH_AGAIN)->click();
        else
            dlg.show();
        ASSERT_TRUE(ended.wait(kUntestedWaitMs));
    }

    int RowOf(CDeviceSearchDialog &dlg, const char *mac)
    {
        for (int r = 0; r < dlg.List()->topLevelItemCount(); ++r)
            if (Text(dlg.List()->topLevelItem(r)->text(1)) == mac)
                return r;
        return -1;
    }

    ScopedTimeScale m_scale{0.05};
    // A search ends when no answer came within this wait: the test waits for that
    // end, after the simulator's three answers. Long enough that a busy
    // machine's late answer still counts.
    ScopedTiming m_answerWait {Timing::DiscoveryAnswerWait, 2000};
    std::unique_ptr<AppState> m_app;
    RecordingNotifier m_notifier;
    devicesim::DiscoveryResponder m_responder;
};

} // namespace

TEST_F(DeviceSearchInNamespace, ListsTheDevicesAndReportsASetAddressAndAReset)
{
    VEXLO_RUN_IN_TEST_NAMESPACE();
    std::vector<devicesim::DiscoveryDevice> devices;
    for (const char *definition : {"mac=00:0e:a1:00:00:01,ip=10.254.0.31,port=80,type=87,gateway=10.254.0.1,dns=10.254.0.1",
                             "mac=00:0e:a1:00:00:02,ip=10.254.0.32,port=81,type=50,gateway=10.254.0.1,dns=10.254.0.1,"
                             "user=installer,password=s3cret",
                             "mac=00:0e:a1:00:00:03,ip=10.254.0.33,port=82,type=117"}) {
        std::string error;
        const auto d = devicesim::ParseDiscoveryDevice(definition, &error);
        ASSERT_TRUE(d) << error;
        devices.push_back(*d);
    }
    std::string error;
    ASSERT_TRUE(m_responder.Start(devices, &error)) << error;

    CDeviceSearchDialog dlg(nullptr); // the UDP form
    dlg.SetCredentialsPrompt([](std::string &user, std::string &password) {
        user = "installer";
        password = "s3cret";
        return true;
    });
    Search(dlg, false);
    ASSERT_EQ(dlg.List()->topLevelItemCount(), 3);
    const int row = RowOf(dlg, "00:0e:a1:00:00:02");
    ASSERT_GE(row, 0);
    const QTreeWidgetItem *item = dlg.List()->topLevelItem(row);
    EXPECT_EQ(Text(item->text(0)), "10.254.0.32");
    EXPECT_EQ(Text(item->text(2)), "81");
    EXPECT_EQ(Text(item->text(3)), "Video Server");
    EXPECT_EQ(Text(item->text(4)), "PREVIOUS");
    EXPECT_EQ(Text(dlg.List()->topLevelItem(RowOf(dlg, "00:0e:a1:00:00:01"))->text(3)), "16CH MPEG4 DVR");
    EXPECT_EQ(Text(dlg.List()->topLevelItem(RowOf(dlg, "00:0e:a1:00:00:03"))->text(3)), "9CH NETWORK DMR");

    // New settings for the video server: the device takes them and the dialog says so.
    dlg.List()->setCurrentItem(dlg.List()->topLevelItem(row));
    dlg.Edit(CDeviceSearchDialog::IDC_IP)->setText(QStringLiteral("10.254.0.132"));
    dlg.Edit(CDeviceSearchDialog::IDC_PORT)->setText(QStringLiteral("8181"));
    dlg.Button(CDeviceSearchDialog::IDC_APPLY)->click();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !dlg.RequestRunning(); }, kUntestedWaitMs)); // the request's worker
    EXPECT_EQ(m_notifier.Shown(), std::vector<std::string>{std::string(LoadText(4005))});
    EXPECT_EQ(m_responder.Devices()[1].ip, (std::array<uint8_t, 4>{10, 254, 0, 132}));
    EXPECT_EQ(m_responder.Devices()[1].port, 8181);

    // A new search lists the new address.
    Search(dlg, true);
    const int moved = RowOf(dlg, "00:0e:a1:00:00:02");
    ASSERT_GE(moved, 0);
    EXPECT_EQ(Text(dlg.List()->topLevelItem(moved)->text(0)), "10.254.0.132");
    EXPECT_EQ(Text(dlg.List()->topLevelItem(moved)->text(2)), "8181");

    // Reset brings the device back to its starting settings.
    m_notifier.Clear();
    dlg.List()->setCurrentItem(dlg.List()->topLevelItem(moved));
    dlg.Button(CDeviceSearchDialog::IDC_RESET_DEFAULT)->click();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !dlg.RequestRunning(); }, kUntestedWaitMs)); // the request's worker
    EXPECT_EQ(m_notifier.Shown(), std::vector<std::string>{std::string(LoadText(4062))});
    EXPECT_EQ(m_responder.Devices()[1].ip, devices[1].ip);

    // OK hands the chosen device to the login window.
    dlg.Button(CDeviceSearchDialog::IDC_OK)->click();
    const auto chosen = dlg.ChosenDevice();
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->strIP, "10.254.0.132");
    EXPECT_EQ(chosen->nWebPort, 8181);
}
