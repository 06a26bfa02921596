// The "DDNS" page of the setup sheet.
#pragma once

#include "setup/pages/setup_page.h"

namespace vexlo {

class CDNSPage final : public SetupSheetPage {
public:
    explicit CDNSPage(const PageContext &context);
};

} // namespace vexlo
