// The "R.E.T.R." page of the setup sheet.
#pragma once

#include "setup/pages/setup_page.h"

namespace vexlo {

class CAlarmTriggerPage final : public SetupSheetPage {
public:
    explicit CAlarmTriggerPage(const PageContext &context);
};

} // namespace vexlo
