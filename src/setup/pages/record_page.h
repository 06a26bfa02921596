// The "File Path" page of the setup sheet.
#pragma once

#include "setup/pages/setup_page.h"

#include <string>

namespace vexlo {

class RecordPage final : public SetupSheetPage {
public:
    explicit RecordPage(const PageContext &context);

    // "Record Path", "Snapshot Path" and "Trigger Wav Path"; the sheet puts them in and takes them back.
    std::string m_strRecordPath;
    std::string m_strSnapshotPath;
    std::string m_strAlarmAudioPath;
};

} // namespace vexlo
