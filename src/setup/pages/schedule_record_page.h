// The "Schedule Record" page of the setup sheet.
#pragma once

#include "setup/pages/setup_page.h"

namespace vexlo {

class CScheduleRecordPage final : public SetupSheetPage {
public:
    explicit CScheduleRecordPage(const PageContext &context);
};

} // namespace vexlo
