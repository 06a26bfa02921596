// The "Network Backup" page of the setup sheet.
#pragma once

#include "setup/pages/setup_page.h"

#include <cstdint>
#include <string>

namespace vexlo {

class DownloadFilePage final : public SetupSheetPage {
public:
    explicit DownloadFilePage(const PageContext &context);

    // "Dynamic Download Option", put in and taken back by the sheet.
    int32_t m_iDynamicDownload = 0;
    // The backup folder (no trailing separator) and whether the user picked one:
    // the sheet stores it as "Network File Directory" only then.
    std::string m_strFolder;
    int32_t m_bFolderChanged = 0;
};

} // namespace vexlo
