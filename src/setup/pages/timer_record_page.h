// The "Timer Record" page of the setup sheet: the seven timer-record slots of
// DVRREC (day choice, start, end) on family A with firmware "1058" or later.
#pragma once

#include "setup/pages/setup_page.h"
#include "setup_core/sys_cfg_apply.h"

#include <array>
#include <cstdint>

class QComboBox;
class QTimeEdit;

namespace vexlo {

class TimerRecordPage final : public SetupSheetPage {
public:
    static constexpr int kSlots = SysCfgDVRREC::kSlots;

    explicit TimerRecordPage(const PageContext &context);
    int Apply(SheetApply &sheet) override;

    // The controls work: family A with firmware "1058" or later.
    bool Working() const { return m_bWorking; }
    // The slots to write: a slot the user never touched keeps the device's own
    // bytes (a stored day or time the controls cannot show is sent back as read).
    std::array<TimerSlot, kSlots> Slots() const;

protected:
    bool OnInitDialog() override;

private:
    bool m_bWorking = false;
    std::array<TimerSlot, kSlots> m_Read{};
    std::array<bool, kSlots> m_bTouched{};
    std::array<QComboBox *, kSlots> m_pDay{};
    std::array<QTimeEdit *, kSlots> m_pStart{};
    std::array<QTimeEdit *, kSlots> m_pEnd{};
};

} // namespace vexlo
