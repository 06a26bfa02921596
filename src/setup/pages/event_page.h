// The "Search List" page of the setup sheet.
#pragma once

#include "setup/pages/setup_page.h"

#include <cstdint>
#include <array>

namespace vexlo {

class CEventPage final : public SetupSheetPage {
public:
    explicit CEventPage(const PageContext &context);

    // The list type, the disk and the list size the user chose; the sheet
    // stores each as its setting ("Search List Type", "Search List HDD",
    // "Search List Max Number") only when its flag is set.
    int32_t m_iListType = -1;
    int32_t m_bTypeChanged = 0;
    int32_t m_iHddIndex = -1;                  // position in the disk list
    std::array<uint8_t, 256> m_abyDiskOfCombo; // the disk number at each position; 255 none
    int32_t m_bHddChanged = 0;
    uint32_t m_dwMaxListNumber = 0;
    int32_t m_bMaxChanged = 0;
};

} // namespace vexlo
