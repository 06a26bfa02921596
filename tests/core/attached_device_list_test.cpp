/*
 * Checks CAttachedDeviceList on its own. The tests cover adding entries up to kAttachedDeviceMax,
 * choosing the current entry by kind and ordinal, the R.E.T.R. state and its effect on the
 * alarm-record setting, trimming to channel devices, rebuilding from a vector, and reading whole
 * snapshots while another thread rebuilds. Each test installs its own AppState as g_lpApp. The
 * list reaches the settings it changes through that global: the R.E.T.R. test calls SetRetrState
 * and then reads m_app to see the effect. ThreeDeviceListTest adds a fixed three-entry list on top
 * of the same setup.
 */
#include "core/app_state.h"
#include "core/attached_device_list.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using namespace vexlo;

namespace {

class AttachedDeviceListTest : public ::testing::Test {
protected:
    // g_lpApp points at the fixture's AppState only for the span of one test, and TearDown sets it
    // back to null so no later test reads a destroyed object.
    void SetUp() override { g_lpApp = &m_app; }
    void TearDown() override { g_lpApp = nullptr; }

    AppState m_app;
    CAttachedDeviceList m_list;
};

} // namespace

// MakeCurrent returns -1 when no entry of the kind exists, and the cursor it would have moved
// stays at 0.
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
    // Fills every slot with channel devices at addresses 0 up to the maximum less one; AddDevice
    // returns 0 for each accepted entry.
    for (int i = 0; i < kAttachedDeviceMax; ++i)
        ASSERT_EQ(m_list.AddDevice(2400, static_cast<uint8_t>(i), 11, ADF_CHANNEL_DEVICE), 0);
    // One more add is refused with -1 whatever its kind, and the count stays at the maximum.
    EXPECT_EQ(m_list.AddDevice(0, 99, 5, ADF_RS485_DEVICE), -1);
    EXPECT_EQ(m_list.Count(), kAttachedDeviceMax);
    const AttachedDeviceEntry last = m_list.Entry(kAttachedDeviceMax - 1);
    EXPECT_EQ(last.byAddress, kAttachedDeviceMax - 1);
    // AddDevice stores the given kind with ADF_USED or-ed in; a slot cleared by Reset reads flags
    // 0.
    EXPECT_EQ(last.wKindFlags, ADF_USED | ADF_CHANNEL_DEVICE);

    m_list.MakeCurrent(ADF_CHANNEL_DEVICE, 3);
    m_list.SetRetrState(1);
    // Reset clears the entries, both cursors and the R.E.T.R. state, not only the count.
    m_list.Reset();
    EXPECT_EQ(m_list.Count(), 0);
    EXPECT_EQ(m_list.Current(), 0);
    EXPECT_EQ(m_list.Previous(), 0);
    EXPECT_EQ(m_list.GetRetrState(), 0);
    EXPECT_EQ(m_list.Entry(0).wKindFlags, 0);
}

TEST_F(AttachedDeviceListTest, MakeCurrentCountsOnlyEntriesOfTheKind)
{
    // List index 0 is channel ordinal 0, index 1 is RS485 ordinal 0 and index 2 is channel ordinal
    // 1; MakeCurrent's second argument counts within the kind.
    m_list.AddDevice(0, 0, 14, ADF_CHANNEL_DEVICE); // 0: the device
    m_list.AddDevice(2400, 5, 8, ADF_RS485_DEVICE); // 1
    m_list.AddDevice(2400, 2, 18, ADF_CHANNEL_DEVICE); // 2: a slave

    // The current entry made current again leaves the previous one alone.
    EXPECT_EQ(m_list.MakeCurrent(ADF_CHANNEL_DEVICE, 0), 0);
    EXPECT_EQ(m_list.Current(), 0);
    EXPECT_EQ(m_list.Previous(), 0);

    // Channel ordinal 1 skips the RS485 entry and lands on list index 2; the old current entry (0)
    // becomes Previous.
    EXPECT_EQ(m_list.MakeCurrent(ADF_CHANNEL_DEVICE, 1), 0);
    EXPECT_EQ(m_list.Current(), 2);
    EXPECT_EQ(m_list.Previous(), 0);
    EXPECT_EQ(m_list.GetCurrentType(), 18);
    EXPECT_EQ(m_list.GetCurrentAddress(), 2);

    // Switching kind: RS485 ordinal 0 is list index 1, and Previous takes the channel entry at
    // index 2 that was current.
    EXPECT_EQ(m_list.MakeCurrent(ADF_RS485_DEVICE, 0), 0);
    EXPECT_EQ(m_list.Current(), 1);
    EXPECT_EQ(m_list.Previous(), 2);
    EXPECT_EQ(m_list.IsCurrentChannelDevice(), 0);

    // There is only one RS485 entry, so ordinal 1 fails with -1 and Current stays at 1.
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

    // With both settings at 1, the first SetRetrState(1) copies the earlier state (0) into
    // m_byAlarmTriggerRecord. The second call sees the stored 1 and sets it to 1.
    m_list.SetRetrState(1);
    EXPECT_EQ(m_app.m_Setting.m_byAlarmTriggerRecord, 0);
    m_list.SetRetrState(1);
    EXPECT_EQ(m_app.m_Setting.m_byAlarmTriggerRecord, 1);
    // Only the change from 0 to 1 called the hook; the repeated 1 did not.
    ASSERT_EQ(button.size(), 1u);
    EXPECT_EQ(button[0], std::make_pair(1, std::string("R.E.T.R.(Enable)")));

    // Going back to 0 is a change, so the hook runs again, this time with the disable tip.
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

namespace {

// {device (channel), RS485 device, slave (channel)}
class ThreeDeviceListTest : public AttachedDeviceListTest {
protected:
    void SetUp() override
    {
        AttachedDeviceListTest::SetUp();
        // The order matters below: list index 1 is the only RS485 entry (address 7), and index 2
        // is the second channel device (type 18, address 3).
        m_list.AddDevice(0, 0, 14, ADF_CHANNEL_DEVICE);
        m_list.AddDevice(2400, 7, 8, ADF_RS485_DEVICE);
        m_list.AddDevice(2400, 3, 18, ADF_CHANNEL_DEVICE);
    }
};

} // namespace

TEST_F(AttachedDeviceListTest, EmptyListHasNoIndexAndNoPeripheralDvr)
{
    // With no entries, the index in kind and the peripheral-DVR check read 0, and the type getters
    // read 0 for an ordinal that does not exist.
    EXPECT_EQ(m_list.GetIndexInKind(), 0);
    EXPECT_EQ(m_list.HasPeripheralDvr(), 0);
    EXPECT_EQ(m_list.GetChannelDeviceType(0), 0);
    EXPECT_EQ(m_list.GetPeripheralDeviceType(0), 0);
    // SetPeripheralDevice returns 1 even when no RS485 entry matches; the flags of entry 0 show
    // that nothing was written.
    EXPECT_EQ(m_list.SetPeripheralDevice(0, 8, 1), 1);
    EXPECT_EQ(m_list.Entry(0).wKindFlags, 0); // nothing was written
}

TEST_F(ThreeDeviceListTest, IndexInKindCountsTheCurrentEntrysKindOnly)
{
    // Channel ordinal 1 is list index 2, and GetIndexInKind gives back the ordinal (1), not the
    // list index.
    ASSERT_EQ(m_list.MakeCurrent(ADF_CHANNEL_DEVICE, 1), 0); // the slave
    EXPECT_EQ(m_list.GetIndexInKind(), 1);
    EXPECT_EQ(m_list.GetLastChannelDeviceType(), 18);
    EXPECT_EQ(m_list.GetLastChannelDeviceAddress(), 3);
    // The RS485 entry is the first of its kind, so its index in kind is 0, and its address 7
    // becomes the last RS485 address.
    ASSERT_EQ(m_list.MakeCurrent(ADF_RS485_DEVICE, 0), 0);
    EXPECT_EQ(m_list.GetIndexInKind(), 0);
    EXPECT_EQ(m_list.GetLastRs485DeviceAddress(), 7);
    // The last channel device stays the slave while an RS485 device is current.
    EXPECT_EQ(m_list.GetLastChannelDeviceType(), 18);
    // The by-ordinal getters ignore the current entry: channel ordinal 1 is type 18, RS485 ordinal
    // 0 is type 8, and the missing RS485 ordinal 1 reads 0.
    EXPECT_EQ(m_list.GetChannelDeviceType(1), 18);
    EXPECT_EQ(m_list.GetPeripheralDeviceType(0), 8);
    EXPECT_EQ(m_list.GetPeripheralDeviceType(1), 0);
}

TEST_F(ThreeDeviceListTest, KeepChannelDevicesKeepsTheCurrentSlaveAtItsNewIndex)
{
    // Making the RS485 entry current first means it becomes Previous once the slave is made
    // current.
    m_list.MakeCurrent(ADF_RS485_DEVICE, 0);
    m_list.MakeCurrent(ADF_CHANNEL_DEVICE, 1); // the slave, previous = the RS485 device
    m_list.SetRetrState(1);
    // Removing the RS485 entry moves the slave from list index 2 to 1. Current and the last
    // channel device follow it there, and Previous, which named the removed entry, falls to 0.
    m_list.KeepChannelDevices();
    EXPECT_EQ(m_list.Count(), 2);
    EXPECT_EQ(m_list.Entry(0).byDeviceType, 14);
    EXPECT_EQ(m_list.Entry(1).byDeviceType, 18);
    // The freed tail slot is cleared, not merely left beyond the count.
    EXPECT_EQ(m_list.Entry(2).wKindFlags, 0);
    const AttachedDeviceSnapshot s = m_list.Snapshot();
    EXPECT_EQ(s.current, 1);
    EXPECT_EQ(s.lastChannelDevice, 1);
    EXPECT_EQ(s.previous, 0);
    EXPECT_EQ(s.lastRs485Device, 0);
    EXPECT_EQ(s.retr, 1); // the R.E.T.R. state stays

    // With an RS485 device current every cursor goes to 0.
    m_list.AddDevice(2400, 9, 8, ADF_RS485_DEVICE);
    m_list.MakeCurrent(ADF_RS485_DEVICE, 0);
    // The current entry is now the RS485 one at list index 2, which is removed, so Current and the
    // last channel device both go to 0.
    m_list.KeepChannelDevices();
    EXPECT_EQ(m_list.Count(), 2);
    EXPECT_EQ(m_list.Current(), 0);
    EXPECT_EQ(m_list.Snapshot().lastChannelDevice, 0);
}

TEST_F(ThreeDeviceListTest, SetPeripheralDeviceChangesTheNthRs485Device)
{
    // RS485 ordinal 0 is list index 1, so its type and address are both overwritten; channel
    // entries do not count toward the ordinal.
    EXPECT_EQ(m_list.SetPeripheralDevice(0, 25, 12), 1);
    EXPECT_EQ(m_list.Entry(1).byDeviceType, 25);
    EXPECT_EQ(m_list.Entry(1).byAddress, 12);
    EXPECT_EQ(m_list.SetPeripheralDevice(1, 25, 13), 1); // there is no second one
    // The failed change of a second RS485 ordinal leaves the channel entry at index 2 as it was.
    EXPECT_EQ(m_list.Entry(2).byDeviceType, 18);
}

TEST_F(AttachedDeviceListTest, PeripheralDvrCountsOnlyUsedChannelDevices)
{
    // A type-19 entry flagged as an RS485 device does not count; the loop below shows that the
    // same type counts when it is flagged as a channel device.
    m_list.AddDevice(0, 0, 19, ADF_RS485_DEVICE);
    EXPECT_EQ(m_list.HasPeripheralDvr(), 0);
    for (const uint8_t type : {19, 22, 23}) {
        SCOPED_TRACE(static_cast<int>(type));
        m_list.Reset();
        // A channel device of another type sits first, so the matching type is at index 1 and the
        // check has to look past the first entry.
        m_list.AddDevice(2400, 1, 11, ADF_CHANNEL_DEVICE);
        m_list.AddDevice(0, 0, type, ADF_CHANNEL_DEVICE);
        EXPECT_EQ(m_list.HasPeripheralDvr(), 1);
    }
}

TEST_F(AttachedDeviceListTest, RebuildFromReplacesTheListAndClearsCursorsAndRetr)
{
    for (int i = 0; i < 5; ++i)
        m_list.AddDevice(2400, static_cast<uint8_t>(i), 11, ADF_CHANNEL_DEVICE);
    m_list.MakeCurrent(ADF_CHANNEL_DEVICE, 4);
    m_list.SetRetrState(1);
    // There are three more entries than fit; the first has its own type so the test can see that
    // the order is kept.
    std::vector<AttachedDeviceEntry> rebuilt(kAttachedDeviceMax + 3, AttachedDeviceEntry{2400, 9, 18, ADF_CHANNEL_DEVICE});
    rebuilt[0] = {0, 0, 19, ADF_CHANNEL_DEVICE};
    // RebuildFrom replaces the five earlier entries and clears their cursor at 4 and the R.E.T.R.
    // state 1, then adds the new entries in order until the list is full.
    m_list.RebuildFrom(rebuilt);
    const AttachedDeviceSnapshot s = m_list.Snapshot();
    EXPECT_EQ(s.count, kAttachedDeviceMax); // the rest is refused as AddDevice would
    EXPECT_EQ(s.current, 0);
    EXPECT_EQ(s.retr, 0);
    EXPECT_EQ(s.entries[0].byDeviceType, 19);
    // The last slot carries ADF_USED like an entry added on its own.
    EXPECT_EQ(s.entries[29].wKindFlags, ADF_USED | ADF_CHANNEL_DEVICE);
}

// The UI thread rebuilds the list while a live thread follows the stream's
// channel and reads it: every read sees one whole list, never a mix.
TEST_F(AttachedDeviceListTest, ConcurrentRebuildsAndReadsSeeWholeLists)
{
    // Builds n channel entries of one type, so the reader can tell list a (17 entries of type 11)
    // from list b (9 of type 18) by entry 0 alone.
    auto listOf = [](uint8_t type, int n) {
        std::vector<AttachedDeviceEntry> v;
        for (int i = 0; i < n; ++i)
            v.push_back({2400, static_cast<uint8_t>(i), type, ADF_CHANNEL_DEVICE});
        return v;
    };
    const auto a = listOf(11, 17);
    const auto b = listOf(18, 9);
    std::atomic<bool> stop{false};
    std::atomic<int> mixed{0};
    std::thread reader([&] {
        uint8_t channel = 0;
        while (!stop) {
            // The reader steps through channel ordinals 0 to 16; ordinals 9 and up do not exist in
            // list b, so failing calls race the rebuilds as well.
            m_list.MakeCurrent(ADF_CHANNEL_DEVICE, channel);
            channel = static_cast<uint8_t>((channel + 1) % 17);
            const AttachedDeviceSnapshot s = m_list.Snapshot();
            // An empty snapshot is skipped and not counted as mixed.
            if (s.count == 0)
                continue;
            const uint8_t type = s.entries[0].byDeviceType;
            const int expected = type == 11 ? 17 : 9;
            // A whole snapshot has the count that goes with its first entry's type, a current
            // cursor inside that count, and one type throughout.
            bool whole = s.count == expected && s.current < s.count;
            for (int j = 0; j < s.count; ++j)
                whole = whole && s.entries[j].byDeviceType == type;
            if (!whole)
                ++mixed;
            // The reader also writes the R.E.T.R. state, so writes from both threads overlap.
            m_list.SetRetrState(static_cast<uint8_t>(channel & 1));
        }
    });
    // The main thread alternates b and a. Every seventh pass also trims to channel devices, which
    // changes nothing here because all entries are channel devices, and the other readers are
    // called to race too.
    for (int i = 0; i < 2000; ++i) {
        m_list.RebuildFrom(i % 2 ? a : b);
        if (i % 7 == 0)
            m_list.KeepChannelDevices();
        (void)m_list.GetIndexInKind();
        (void)m_list.HasPeripheralDvr();
    }
    stop = true;
    reader.join();
    EXPECT_EQ(mixed.load(), 0);
}
