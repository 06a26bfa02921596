// The "Online User Info" page of the setup sheet: the users logged in to the
// device, from the ONLINE section read with the sheet; "Info Refresh" reads the
// section again.
#pragma once

#include "net/sys_cfg_sections.h"
#include "setup/pages/setup_page.h"

#include <array>
#include <span>
#include <string>
#include <vector>

class QTableWidget;

namespace vexlo {

// One row: name, address, level, resolution, quality and, with the channel
// column, the channel.
using OnlineUserRow = std::vector<std::string>;

// The rows of the section's first five entries (an entry without a name is
// skipped). The resolution texts follow the family and the video mode (1:
// 576 lines); `channelColumn` adds the channel ("DVR" for 0, else "%2d").
std::vector<OnlineUserRow> OnlineUserRows(const SysCfgONLINE &online, ModelFamily family, uint8_t videoMode,
                                          bool channelColumn);

class COnlineUserPage final : public SetupSheetPage {
public:
    explicit COnlineUserPage(const PageContext &context);

    uint16_t m_wRowCount = 0;

    // "Info Refresh": reads ONLINE again on the sheet's exchange; the rows
    // follow, or 4029 when the read failed (the rows stay).
    void OnRefreshOnlineUsers();

protected:
    bool OnInitDialog() override;

private:
    bool ChannelColumn() const;
    void FillRows(std::span<const uint8_t, kSysCfgONLINEBytes> image);

    QTableWidget *m_pList = nullptr;
};

} // namespace vexlo
