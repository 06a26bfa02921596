// The "Record Setting" page of the setup sheet.
#pragma once

#include "setup/pages/setup_page.h"

namespace vexlo {

class DVRRecordPage final : public SetupSheetPage {
public:
    explicit DVRRecordPage(const PageContext &context);
};

} // namespace vexlo
