// The "Alarm List" page of the setup sheet.
#pragma once

#include "setup/pages/setup_page.h"

namespace vexlo {

class AlarmDataPage final : public SetupPage {
public:
    explicit AlarmDataPage(const PageContext &context);
};

} // namespace vexlo
