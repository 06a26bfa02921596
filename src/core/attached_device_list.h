// The devices behind the logged-in device (slave PTZ cameras, peripheral DVRs,
// other RS485 devices): one process-wide list of at most 30 entries with one
// current entry, AppState::C_ControlD. The logins, the main window's start, the
// slave refresh and the setup sheet build it; the current entry's device type
// picks the control-panel buttons and the remote-key protocol.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace vexlo {

// Kind flags of an entry.
inline constexpr uint16_t ADF_USED = 0x0001; // set by every add
inline constexpr uint16_t ADF_CHANNEL_DEVICE
    = 0x0002; // the device itself, slave PTZ cameras, peripheral DVRs
inline constexpr uint16_t ADF_RS485_DEVICE = 0x0004; // other RS485 devices

inline constexpr int kAttachedDeviceMax = 30;

struct AttachedDeviceEntry {
    int32_t iBaudRate = 0;
    uint8_t byAddress = 0; // the device's RS485 address (the slave id)
    uint8_t byDeviceType = 0; // row of the device-type table, 0-25
    uint16_t wKindFlags = 0;
};

// The list's values at one moment, with the list's readers over them.
struct AttachedDeviceSnapshot {
    std::array<AttachedDeviceEntry, kAttachedDeviceMax> entries{};
    uint8_t current = 0;
    uint8_t previous = 0;
    uint8_t count = 0;
    uint8_t lastChannelDevice = 0;
    uint8_t lastRs485Device = 0;
    uint8_t retr = 0;

    uint8_t CurrentType() const { return entries[current].byDeviceType; }
    bool CurrentIsChannelDevice() const { return (entries[current].wKindFlags & ADF_CHANNEL_DEVICE) != 0; }
    uint8_t LastChannelDeviceType() const { return entries[lastChannelDevice].byDeviceType; }
    uint8_t LastChannelDeviceAddress() const { return entries[lastChannelDevice].byAddress; }
    uint8_t LastRs485DeviceAddress() const { return entries[lastRs485Device].byAddress; }
    // The index of the n-th used entry whose flags share a bit with `kindMask`;
    // -1 when there is none.
    int NthOfKind(uint16_t kindMask, uint8_t n) const;
    uint8_t TypeOfNth(uint16_t kindMask, uint8_t n) const; // 0 when there is none
    uint8_t IndexInKind() const;
    bool HasPeripheralDvr() const;
};

// Every operation takes the list's own lock, so the UI thread, the login
// threads and the live threads never see a half-written entry. The hook of the
// main window's R.E.T.R. button is called after the lock is released.
class CAttachedDeviceList {
public:
    // The main window's R.E.T.R. button: its new state (0 or 1) and tool tip.
    using RetrButtonHook = std::function<void(int state, const std::string &toolTip)>;

    CAttachedDeviceList() = default;
    CAttachedDeviceList(const CAttachedDeviceList &) = delete;
    CAttachedDeviceList &operator=(const CAttachedDeviceList &) = delete;

    // 0 added at index m_byCount; -1 when the list already holds 30 entries
    // (nothing changes). The entry's flags are `kindFlags` | ADF_USED.
    int32_t AddDevice(int32_t baudRate, uint8_t address, uint8_t deviceType, uint16_t kindFlags);
    // Every cursor 0 (the R.E.T.R. state too), every entry zeroed.
    void Reset();
    // Makes the n-th (from 0) used entry whose flags share a bit with `kindMask`
    // current: 0, or -1 when there is none (nothing changes).
    int32_t MakeCurrent(uint16_t kindMask, uint8_t n);
    // The device's R.E.T.R. state: "Alarm Trigger Record" follows the state as it
    // stood before this call (and "RETR Alarm Record"); a change moves the main
    // window's button and its tool tip. Always 1.
    int32_t SetRetrState(uint8_t flag);
    uint8_t GetRetrState() const;

    uint8_t GetCurrentType() const;
    uint8_t GetCurrentAddress() const;
    // 1 when the current entry is a channel device.
    int32_t IsCurrentChannelDevice() const;

    // Keeps only the used channel devices, in their order; the current entry
    // stays current when it is one of them, else entry 0 becomes current. The
    // R.E.T.R. state stays.
    void KeepChannelDevices();
    // Replaces every entry by `entries` (at most 30; each flagged ADF_USED) with
    // every cursor 0 and the R.E.T.R. state cleared, as Reset and AddDevice for
    // each would, in one step: no reader sees the list half built.
    void RebuildFrom(const std::vector<AttachedDeviceEntry> &entries);
    // The n-th used RS485 device gets `type` and `address`; nothing when there
    // is none. Always 1.
    int32_t SetPeripheralDevice(uint8_t n, uint8_t type, uint8_t address);

    uint8_t GetLastChannelDeviceType() const;
    uint8_t GetLastChannelDeviceAddress() const;
    uint8_t GetLastRs485DeviceAddress() const;
    // The type of the n-th used channel / RS485 device; 0 when there is none.
    uint8_t GetChannelDeviceType(uint8_t n) const;
    uint8_t GetPeripheralDeviceType(uint8_t n) const;
    // The current entry's position among the used entries of its kind (channel
    // when it is a channel device, else RS485) before it.
    uint8_t GetIndexInKind() const;
    // 1 when a used channel device among the added entries is a peripheral DVR
    // (type 19, 22 or 23).
    int32_t HasPeripheralDvr() const;

    // The whole list as it stands, read under one lock: for decisions that
    // need several of its values to agree.
    AttachedDeviceSnapshot Snapshot() const;

    // Readers for the windows and the tests.
    uint8_t Count() const;
    uint8_t Current() const;
    uint8_t Previous() const;
    AttachedDeviceEntry Entry(uint8_t index) const; // zeroed entry for an index of 30 or more

    // Installed by the main window at its start, removed (empty) before it goes.
    void SetRetrButtonHook(RetrButtonHook hook);

private:
    AttachedDeviceSnapshot SnapshotLocked() const;

    mutable std::mutex m_mutex;
    std::array<AttachedDeviceEntry, kAttachedDeviceMax> m_entries {};
    uint8_t m_byCurrent = 0;
    uint8_t m_byPrevious = 0;
    uint8_t m_byCount = 0;
    uint8_t m_byLastChannelDevice = 0;
    uint8_t m_byLastRs485Device = 0;
    uint8_t m_bRetr = 0;
    RetrButtonHook m_retrButton;
};

} // namespace vexlo
