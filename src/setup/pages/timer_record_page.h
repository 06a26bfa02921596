// The "Timer Record" page of the setup sheet.
#pragma once

#include "setup/pages/setup_page.h"

namespace vexlo {

class TimerRecordPage final : public SetupSheetPage {
public:
    explicit TimerRecordPage(const PageContext &context);
};

} // namespace vexlo
