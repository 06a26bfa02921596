// The "FTP" page of the setup sheet.
#pragma once

#include "setup/pages/setup_page.h"

namespace vexlo {

class FTPPropertyPage final : public SetupSheetPage {
public:
    explicit FTPPropertyPage(const PageContext &context);
};

} // namespace vexlo
