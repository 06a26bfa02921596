#include "core/app_state.h"
#include "core/attached_device_list.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using namespace vexlo;

namespace {

class AttachedDeviceListTest : public ::testing::Test {
protected:
    void SetUp() override { g_lpApp = &m_app; }
    void TearDown() override { g_lpApp = nullptr; }

    AppState m_app;
    CAttachedDeviceList m_list;
};

} // namespace

TEST_F(AttachedDeviceListTest, EmptyListReadsAsTheZeroedFirstEntry)
{
    EXPECT_EQ(m_list.Count(), 0);
    EXPECT_EQ(m_list.GetCurrentType(), 0);
    EXPECT_EQ(m_list.IsCurrentChannelDevice(), 0);
    EXPECT_EQ(m_list.MakeCurrent(ADF_CHANNEL_DEVICE, 0), -1);
    EXPECT_EQ(m_list.Current(), 0);
}

TEST_F(AttachedDeviceListTest, ThirtyFirstAddIsRefusedAndResetClearsEverything)
{
    for (int i = 0; i < kAttachedDeviceMax; ++i)
        ASSERT_EQ(m_list.AddDevice(2400, static_cast<uint8_t>(i), 11, ADF_CHANNEL_DEVICE), 0);
    EXPECT_EQ(m_list.AddDevice(0, 99, 5, ADF_RS485_DEVICE), -1);
    EXPECT_EQ(m_list.Count(), kAttachedDeviceMax);
    const AttachedDeviceEntry last = m_list.Entry(kAttachedDeviceMax - 1);
    EXPECT_EQ(last.byAddress, kAttachedDeviceMax - 1);
    EXPECT_EQ(last.wKindFlags, ADF_USED | ADF_CHANNEL_DEVICE);

    m_list.MakeCurrent(ADF_CHANNEL_DEVICE, 3);
    m_list.SetRetrState(1);
    m_list.Reset();
    EXPECT_EQ(m_list.Count(), 0);
    EXPECT_EQ(m_list.Current(), 0);
    EXPECT_EQ(m_list.Previous(), 0);
    EXPECT_EQ(m_list.GetRetrState(), 0);
    EXPECT_EQ(m_list.Entry(0).wKindFlags, 0);
}

TEST_F(AttachedDeviceListTest, MakeCurrentCountsOnlyEntriesOfTheKind)
{
    m_list.AddDevice(0, 0, 14, ADF_CHANNEL_DEVICE); // 0: the device
    m_list.AddDevice(2400, 5, 8, ADF_RS485_DEVICE); // 1
    m_list.AddDevice(2400, 2, 18, ADF_CHANNEL_DEVICE); // 2: a slave

    // The current entry made current again leaves the previous one alone.
    EXPECT_EQ(m_list.MakeCurrent(ADF_CHANNEL_DEVICE, 0), 0);
    EXPECT_EQ(m_list.Current(), 0);
    EXPECT_EQ(m_list.Previous(), 0);

    EXPECT_EQ(m_list.MakeCurrent(ADF_CHANNEL_DEVICE, 1), 0);
    EXPECT_EQ(m_list.Current(), 2);
    EXPECT_EQ(m_list.Previous(), 0);
    EXPECT_EQ(m_list.GetCurrentType(), 18);
    EXPECT_EQ(m_list.GetCurrentAddress(), 2);

    EXPECT_EQ(m_list.MakeCurrent(ADF_RS485_DEVICE, 0), 0);
    EXPECT_EQ(m_list.Current(), 1);
    EXPECT_EQ(m_list.Previous(), 2);
    EXPECT_EQ(m_list.IsCurrentChannelDevice(), 0);

    EXPECT_EQ(m_list.MakeCurrent(ADF_RS485_DEVICE, 1), -1);
    EXPECT_EQ(m_list.Current(), 1);
}

// The gate follows the state before each call; the button moves only on a change.
TEST_F(AttachedDeviceListTest, RetrStateReachesTheAlarmGateOneCallLater)
{
    std::vector<std::pair<int, std::string>> button;
    m_list.SetRetrButtonHook([&](int state, const std::string &tip) { button.emplace_back(state, tip); });
    m_app.m_Setting.m_byRetrAlarmRecord = 1;
    m_app.m_Setting.m_byAlarmTriggerRecord = 1;

    m_list.SetRetrState(1);
    EXPECT_EQ(m_app.m_Setting.m_byAlarmTriggerRecord, 0);
    m_list.SetRetrState(1);
    EXPECT_EQ(m_app.m_Setting.m_byAlarmTriggerRecord, 1);
    ASSERT_EQ(button.size(), 1u);
    EXPECT_EQ(button[0], std::make_pair(1, std::string("R.E.T.R.(Enable)")));

    m_list.SetRetrState(0);
    EXPECT_EQ(m_list.GetRetrState(), 0);
    ASSERT_EQ(button.size(), 2u);
    EXPECT_EQ(button[1], std::make_pair(0, std::string("R.E.T.R.(Disable)")));

    // "RETR Alarm Record" off keeps the gate closed whatever the state.
    m_app.m_Setting.m_byRetrAlarmRecord = 0;
    m_list.SetRetrState(1);
    m_list.SetRetrState(1);
    EXPECT_EQ(m_app.m_Setting.m_byAlarmTriggerRecord, 0);
}
