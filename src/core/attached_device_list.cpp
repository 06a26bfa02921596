/*
 * Keeps a fixed array of attached devices, with a count, a current and previous index, the last
 * chosen channel and RS-485 entries and a R.E.T.R. flag, all under one mutex. Entries are filled
 * from the front by AddDevice or RebuildFrom, and each stored entry gets ADF_USED. Kind lookups
 * count only used entries whose flags share a bit with a mask, so "the n-th of a kind" skips
 * entries of other kinds. Several readers take a locked copy as an AttachedDeviceSnapshot and
 * answer from it. SetRetrState changes the flag under the lock and calls the button hook after
 * releasing it.
 */
#include "core/attached_device_list.h"

#include "core/app_state.h"
#include "core/helpers.h"

namespace vexlo {
namespace {

constexpr int kRetrButtonText = 8331; // "R.E.T.R.(Enable)$R.E.T.R.(Disable)"

using Entries = std::array<AttachedDeviceEntry, kAttachedDeviceMax>;

// The index of the n-th used entry whose flags share a bit with `kindMask`, or -1.
int NthOfKind(const Entries &entries, uint16_t kindMask, uint8_t n)
{
    // Because of the short-circuit, seen grows only on matching entries, and the post-increment
    // compares before counting. With matching entries at 0 and 3 and n = 1, entry 0 leaves seen at
    // 1, then entry 3 gives 1 == 1 and returns 3.
    int seen = 0;
    for (int j = 0; j < kAttachedDeviceMax; ++j) {
        const uint16_t flags = entries[j].wKindFlags;
        if ((flags & ADF_USED) && (flags & kindMask) && seen++ == n)
            return j;
    }
    // Fewer than n + 1 matching entries.
    return -1;
}

bool IsPeripheralDvrType(uint8_t type)
{
    return type == 19 || type == 22 || type == 23;
}

} // namespace

int AttachedDeviceSnapshot::NthOfKind(uint16_t kindMask, uint8_t n) const
{
    return vexlo::NthOfKind(entries, kindMask, n);
}

uint8_t AttachedDeviceSnapshot::TypeOfNth(uint16_t kindMask, uint8_t n) const
{
    const int j = NthOfKind(kindMask, n);
    // Type 0 stands for "no such entry".
    return j < 0 ? 0 : entries[j].byDeviceType;
}

uint8_t AttachedDeviceSnapshot::IndexInKind() const
{
    // The kind comes from the current entry. The result is its position within that kind: with
    // channel, RS-485, channel and current = 2, only entry 0 counts, giving 1.
    const uint16_t kind = CurrentIsChannelDevice() ? ADF_CHANNEL_DEVICE : ADF_RS485_DEVICE;
    uint8_t index = 0;
    for (int j = 0; j < current && j < kAttachedDeviceMax; ++j)
        if ((entries[j].wKindFlags & ADF_USED) && (entries[j].wKindFlags & kind))
            ++index;
    return index;
}

bool AttachedDeviceSnapshot::HasPeripheralDvr() const
{
    // Only the first count entries and only channel devices are checked.
    for (int j = 0; j < count && j < kAttachedDeviceMax; ++j) {
        const AttachedDeviceEntry &e = entries[j];
        if ((e.wKindFlags & ADF_USED) && (e.wKindFlags & ADF_CHANNEL_DEVICE) && IsPeripheralDvrType(e.byDeviceType))
            return true;
    }
    return false;
}

int32_t CAttachedDeviceList::AddDevice(
    int32_t baudRate, uint8_t address, uint8_t deviceType, uint16_t kindFlags)
{
    std::lock_guard lock(m_mutex);
    // A full list refuses the entry and stays unchanged.
    if (m_byCount >= kAttachedDeviceMax)
        return -1;
    AttachedDeviceEntry &entry = m_entries[m_byCount];
    entry.iBaudRate = baudRate;
    entry.byAddress = address;
    entry.byDeviceType = deviceType;
    // ADF_USED is forced so that the kind lookups see the entry.
    entry.wKindFlags = static_cast<uint16_t>(kindFlags | ADF_USED);
    ++m_byCount;
    return 0;
}

void CAttachedDeviceList::Reset()
{
    std::lock_guard lock(m_mutex);
    // The button hook is kept.
    m_entries = {};
    m_byCurrent = 0;
    m_byPrevious = 0;
    m_byCount = 0;
    m_byLastChannelDevice = 0;
    m_byLastRs485Device = 0;
    m_bRetr = 0;
}

int32_t CAttachedDeviceList::MakeCurrent(uint16_t kindMask, uint8_t n)
{
    std::lock_guard lock(m_mutex);
    const int found = NthOfKind(m_entries, kindMask, n);
    if (found < 0)
        return -1;
    const auto j = static_cast<uint8_t>(found);
    const uint16_t flags = m_entries[j].wKindFlags;
    // Choosing the entry that is already current keeps the previous index. An entry with both kind
    // bits updates both "last" indexes.
    if (j != m_byCurrent) {
        m_byPrevious = m_byCurrent;
        m_byCurrent = j;
    }
    if (flags & ADF_CHANNEL_DEVICE)
        m_byLastChannelDevice = j;
    if (flags & ADF_RS485_DEVICE)
        m_byLastRs485Device = j;
    return 0;
}

void CAttachedDeviceList::KeepChannelDevices()
{
    std::lock_guard lock(m_mutex);
    // The position is taken from the old layout before compaction. Channel devices keep their
    // order, so that position becomes the current entry's new index; a current RS-485 entry falls
    // back to 0.
    const AttachedDeviceSnapshot before = SnapshotLocked();
    const bool wasChannel = before.CurrentIsChannelDevice();
    const uint8_t index = before.IndexInKind();
    Entries kept{};
    uint8_t count = 0;
    // This walks the whole array, not just count, and relies on unused slots lacking ADF_USED.
    for (const AttachedDeviceEntry &e : m_entries)
        if ((e.wKindFlags & ADF_USED) && (e.wKindFlags & ADF_CHANNEL_DEVICE))
            kept[count++] = e;
    m_entries = kept;
    m_byCount = count;
    m_byCurrent = m_byLastChannelDevice = wasChannel ? index : 0;
    m_byPrevious = m_byLastRs485Device = 0;
}

void CAttachedDeviceList::RebuildFrom(const std::vector<AttachedDeviceEntry> &entries)
{
    std::lock_guard lock(m_mutex);
    m_entries = {};
    m_byCurrent = m_byPrevious = m_byLastChannelDevice = m_byLastRs485Device = 0;
    m_bRetr = 0;
    m_byCount = 0;
    for (const AttachedDeviceEntry &e : entries) {
        // Entries beyond kAttachedDeviceMax are dropped without notice.
        if (m_byCount >= kAttachedDeviceMax)
            break;
        AttachedDeviceEntry &entry = m_entries[m_byCount++];
        entry = e;
        entry.wKindFlags = static_cast<uint16_t>(e.wKindFlags | ADF_USED);
    }
}

int32_t CAttachedDeviceList::SetPeripheralDevice(uint8_t n, uint8_t type, uint8_t address)
{
    std::lock_guard lock(m_mutex);
    const int j = NthOfKind(m_entries, ADF_RS485_DEVICE, n);
    if (j >= 0) {
        m_entries[j].byDeviceType = type;
        m_entries[j].byAddress = address;
    }
    // Returns 1 either way. A missing n-th RS-485 entry leaves the list unchanged.
    return 1;
}

uint8_t CAttachedDeviceList::GetLastChannelDeviceType() const
{
    return Snapshot().LastChannelDeviceType();
}

uint8_t CAttachedDeviceList::GetLastChannelDeviceAddress() const
{
    return Snapshot().LastChannelDeviceAddress();
}

uint8_t CAttachedDeviceList::GetLastRs485DeviceAddress() const
{
    return Snapshot().LastRs485DeviceAddress();
}

uint8_t CAttachedDeviceList::GetChannelDeviceType(uint8_t n) const
{
    return Snapshot().TypeOfNth(ADF_CHANNEL_DEVICE, n);
}

uint8_t CAttachedDeviceList::GetPeripheralDeviceType(uint8_t n) const
{
    return Snapshot().TypeOfNth(ADF_RS485_DEVICE, n);
}

uint8_t CAttachedDeviceList::GetIndexInKind() const
{
    return Snapshot().IndexInKind();
}

int32_t CAttachedDeviceList::HasPeripheralDvr() const
{
    return Snapshot().HasPeripheralDvr() ? 1 : 0;
}

AttachedDeviceSnapshot CAttachedDeviceList::Snapshot() const
{
    std::lock_guard lock(m_mutex);
    return SnapshotLocked();
}

AttachedDeviceSnapshot CAttachedDeviceList::SnapshotLocked() const
{
    AttachedDeviceSnapshot s;
    s.entries = m_entries;
    s.current = m_byCurrent;
    s.previous = m_byPrevious;
    s.count = m_byCount;
    s.lastChannelDevice = m_byLastChannelDevice;
    s.lastRs485Device = m_byLastRs485Device;
    s.retr = m_bRetr;
    return s;
}

int32_t CAttachedDeviceList::SetRetrState(uint8_t flag)
{
    RetrButtonHook hook;
    int buttonState = 0;
    {
        std::lock_guard lock(m_mutex);
        // The gate follows the state as it stood before this call; the new state
        // reaches it with the next call.
        if (g_lpApp) {
            CSettingINI &settings = g_lpApp->m_Setting;
            settings.m_byAlarmTriggerRecord = settings.m_byRetrAlarmRecord != 0 && m_bRetr != 0 ? 1 : 0;
        }
        // An unchanged flag returns here, after the trigger-record setting has already been
        // written, and calls no hook.
        if (flag == m_bRetr)
            return 1;
        // Taken from the old flag: turning the flag on gives state 1 and the enable text.
        buttonState = m_bRetr ? 0 : 1;
        m_bRetr = flag;
        // The hook is copied and called outside the lock, so a hook that calls back into this
        // non-recursive mutex does not deadlock.
        hook = m_retrButton;
    }
    if (hook) {
        std::string enable;
        std::string disable;
        LoadSplitString(kRetrButtonText, enable, disable);
        hook(buttonState, buttonState ? enable : disable);
    }
    return 1;
}

uint8_t CAttachedDeviceList::GetRetrState() const
{
    std::lock_guard lock(m_mutex);
    return m_bRetr;
}

uint8_t CAttachedDeviceList::GetCurrentType() const
{
    std::lock_guard lock(m_mutex);
    // The current index always lies inside the array. On an empty list it reads the zeroed entry
    // 0.
    return m_entries[m_byCurrent].byDeviceType;
}

uint8_t CAttachedDeviceList::GetCurrentAddress() const
{
    std::lock_guard lock(m_mutex);
    return m_entries[m_byCurrent].byAddress;
}

int32_t CAttachedDeviceList::IsCurrentChannelDevice() const
{
    std::lock_guard lock(m_mutex);
    return (m_entries[m_byCurrent].wKindFlags & ADF_CHANNEL_DEVICE) ? 1 : 0;
}

uint8_t CAttachedDeviceList::Count() const
{
    std::lock_guard lock(m_mutex);
    return m_byCount;
}

uint8_t CAttachedDeviceList::Current() const
{
    std::lock_guard lock(m_mutex);
    return m_byCurrent;
}

uint8_t CAttachedDeviceList::Previous() const
{
    std::lock_guard lock(m_mutex);
    return m_byPrevious;
}

AttachedDeviceEntry CAttachedDeviceList::Entry(uint8_t index) const
{
    std::lock_guard lock(m_mutex);
    // An out-of-range index gives a zeroed entry.
    return index < kAttachedDeviceMax ? m_entries[index] : AttachedDeviceEntry {};
}

void CAttachedDeviceList::SetRetrButtonHook(RetrButtonHook hook)
{
    std::lock_guard lock(m_mutex);
    m_retrButton = std::move(hook);
}

} // namespace vexlo
