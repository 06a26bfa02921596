// The "Alarm" page of the setup sheet.
#pragma once

#include "setup/pages/setup_page.h"

#include <cstdint>

namespace vexlo {

class AlarmPropertyPage final : public SetupSheetPage {
public:
    explicit AlarmPropertyPage(const PageContext &context);

    // "Alarm Trigger Record" and "Alarm auto switch video"; the sheet puts them in and takes them back.
    uint8_t m_byAlarmRecord = 0;
    uint8_t m_byAutoSwitch = 0;
};

} // namespace vexlo
