#include "core/attached_device_list.h"

#include "core/app_state.h"
#include "core/helpers.h"

namespace vexlo {
namespace {

constexpr int kRetrButtonText = 8331; // "R.E.T.R.(Enable)$R.E.T.R.(Disable)"

} // namespace

int32_t CAttachedDeviceList::AddDevice(
    int32_t baudRate, uint8_t address, uint8_t deviceType, uint16_t kindFlags)
{
    std::lock_guard lock(m_mutex);
    if (m_byCount >= kAttachedDeviceMax)
        return -1;
    AttachedDeviceEntry &entry = m_entries[m_byCount];
    entry.iBaudRate = baudRate;
    entry.byAddress = address;
    entry.byDeviceType = deviceType;
    entry.wKindFlags = static_cast<uint16_t>(kindFlags | ADF_USED);
    ++m_byCount;
    return 0;
}

void CAttachedDeviceList::Reset()
{
    std::lock_guard lock(m_mutex);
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
    int seen = 0;
    for (uint8_t j = 0; j < kAttachedDeviceMax; ++j) {
        const uint16_t flags = m_entries[j].wKindFlags;
        if (!(flags & ADF_USED) || !(flags & kindMask))
            continue;
        if (seen++ != n)
            continue;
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
    return -1;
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
        if (flag == m_bRetr)
            return 1;
        buttonState = m_bRetr ? 0 : 1;
        m_bRetr = flag;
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
    return index < kAttachedDeviceMax ? m_entries[index] : AttachedDeviceEntry {};
}

void CAttachedDeviceList::SetRetrButtonHook(RetrButtonHook hook)
{
    std::lock_guard lock(m_mutex);
    m_retrButton = std::move(hook);
}

} // namespace vexlo
