// The "Video Setting" page of the setup sheet.
#pragma once

#include "setup/pages/setup_page.h"

namespace vexlo {

class CSetTruneCmdPage final : public SetupSheetPage {
public:
    explicit CSetTruneCmdPage(const PageContext &context);
};

} // namespace vexlo
