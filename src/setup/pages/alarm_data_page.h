// The "Alarm List" page of the setup sheet.
#pragma once

#include "setup/pages/setup_page.h"

namespace vexlo {

class AlarmDataPage final : public SetupSheetPage {
public:
    explicit AlarmDataPage(const PageContext &context);
};

} // namespace vexlo
