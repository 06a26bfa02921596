/*
 * Shows who is logged in to the device in a read-only table: one row for each named user among the
 * ONLINE section's first five entries, with the address, level, resolution and quality, plus a
 * channel column on multi-channel family A devices. OnInitDialog sizes each column to fit its
 * header and the widest text it could show. It then fills the rows from the shared section copy,
 * which is copied under the sections lock. The refresh button re-reads the section on the sheet's
 * exchange worker, stores the section and the online-user count under the lock, and hands the new
 * rows to the UI thread.
 */
#include "setup/pages/online_user_info_page.h"

#include "net/cgi_channel.h"
#include "net/sys_cfg.h"
#include "setup/pages/page_parts.h"
#include "ui/client_font.h"

#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>

#include <algorithm>
#include <array>
#include <cstdio>
#include <mutex>
#include <vector>

namespace vexlo {
namespace {

constexpr int kTextGetConfigError = 4029; // "Get config Error!! Please Try again!!"
constexpr size_t kShownEntries = 5;

// Any level other than 0, 10, 20 or 30 shows as an empty cell.
const char *LevelText(uint8_t level)
{
    switch (level) {
    case 0:
        return "GUEST";
    case 10:
        return "NORMAL USER";
    case 20:
        return "HIGH USER";
    case 30:
        return "SUPERVISOR";
    default:
        return "";
    }
}

const char *QualityText(uint8_t quality)
{
    static const char *const texts[] = {"HIGH", "MIDDLE", "LOW"};
    // Quality 3 or above shows as an empty cell.
    return quality < 3 ? texts[quality] : "";
}

const char *ResolutionText(uint8_t index, ModelFamily family, uint8_t videoMode)
{
    static const char *const table[5][3] = {
        {"704*576", "352*288", "176*144"}, // families B and D, 576 lines
        {"704*480", "352*240", "176*120"}, // families B and D, 480 lines
        {"640*480", "320*240", "160*120"}, // family C
        {"640*552", "320*276", "160*138"}, // other families, 576 lines
        {"640*456", "320*228", "160*114"}, // other families, 480 lines
    };
    // Indexes above 2 show as an empty cell.
    if (index > 2)
        return "";
    // Any nonzero video mode counts as 576 lines, and `column` picks the table's row. Example:
    // family A, mode 0, index 1 gives row 4, "320*228"; family C ignores the mode.
    const bool lines576 = videoMode != 0;
    size_t column = lines576 ? 3 : 4;
    if (family == ModelFamily::B || family == ModelFamily::D)
        column = lines576 ? 0 : 1;
    else if (family == ModelFamily::C)
        column = 2;
    return table[column][index];
}

// What a cell of column `column` can show: the widest name of 16 characters,
// the widest address, every level, resolution and quality text, the channels.
QStringList WidestOnlineTexts(size_t column, ModelFamily family, uint8_t videoMode)
{
    QStringList texts;
    switch (column) {
    case 0:
        // Sixteen W's give the widest name a 16-character field can hold.
        texts << QString(16, QLatin1Char('W'));
        break;
    case 1:
        texts << QStringLiteral("255.255.255.255");
        break;
    case 2:
        for (const uint8_t level : {0, 10, 20, 30})
            texts << QString::fromLatin1(LevelText(level));
        break;
    case 3:
        for (const uint8_t index : {0, 1, 2})
            texts << QString::fromLatin1(ResolutionText(index, family, videoMode));
        break;
    case 4:
        for (const uint8_t quality : {0, 1, 2})
            texts << QString::fromLatin1(QualityText(quality));
        break;
    default:
        // The channel column, index 5, shows either "DVR" or a two-digit number.
        texts << QStringLiteral("DVR") << QStringLiteral("88");
        break;
    }
    return texts;
}

} // namespace

std::vector<OnlineUserRow> OnlineUserRows(const SysCfgONLINE &online, ModelFamily family, uint8_t videoMode,
                                          bool channelColumn)
{
    std::vector<OnlineUserRow> rows;
    // Only the first five entries are read, and entries with an empty user are skipped, so a table
    // row's index need not match its entry's index.
    for (size_t i = 0; i < kShownEntries; ++i) {
        const SysCfgOnlineEntry &e = online.entries[i];
        if (e.user.empty())
            continue;
        char address[16];
        std::snprintf(address, sizeof address, "%d.%d.%d.%d", e.address[0], e.address[1], e.address[2],
                      e.address[3]);
        OnlineUserRow row = {e.user, address, LevelText(e.level), ResolutionText(e.resolution, family, videoMode),
                             QualityText(e.quality)};
        if (channelColumn) {
            char channel[8];
            // The channel is right-aligned in two places, so 3 shows as " 3"; channel 0 shows
            // "DVR" instead.
            std::snprintf(channel, sizeof channel, "%2d", e.channel);
            row.emplace_back(e.channel == 0 ? "DVR" : channel);
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

COnlineUserPage::COnlineUserPage(const PageContext &context) : SetupSheetPage("Online User Info", context)
{
}

bool COnlineUserPage::ChannelColumn() const
{
    // The channel column appears only on family A devices whose session's multiChannel is nonzero.
    return Context().session.Family() == ModelFamily::A && Context().session.multiChannel != 0;
}

void COnlineUserPage::FillRows(std::span<const uint8_t, kSysCfgONLINEBytes> image)
{
    const DeviceSession &session = Context().session;
    const auto rows = OnlineUserRows(SysCfgONLINE::Unpack(image), session.Family(), session.videoMode,
                                     ChannelColumn());
    // All rows are cleared before the rebuild, and m_wRowCount counts the rows as they go in, so
    // it ends equal to the table's row count.
    m_pList->setRowCount(0);
    m_wRowCount = 0;
    for (const OnlineUserRow &row : rows) {
        m_pList->insertRow(m_wRowCount);
        for (size_t c = 0; c < row.size(); ++c)
            m_pList->setItem(m_wRowCount, static_cast<int>(c), new QTableWidgetItem(ToQString(row[c])));
        ++m_wRowCount;
    }
}

bool COnlineUserPage::OnInitDialog()
{
    QWidget *w = Window();
    const float s = Context().uiScale;
    AddLabel(w, QStringLiteral("Online user information :"), 7, 7, 120, 10, s);
    auto *refresh = new QPushButton(QStringLiteral("Info \nRefresh"), w);
    refresh->setObjectName(QStringLiteral("InfoRefresh"));
    PlaceDlu(refresh, 180, 3, 44, 22, s);
    m_pList = new QTableWidget(w);
    m_pList->setObjectName(QStringLiteral("OnlineUsers"));
    m_pList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_pList->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_pList->verticalHeader()->setVisible(false);
    // Each row is 4 pixels taller than the font's line height.
    m_pList->verticalHeader()->setDefaultSectionSize(m_pList->fontMetrics().height() + 4);
    PlaceDlu(m_pList, 7, 28, 216, 98, s);

    // The narrow widths are used only when the sixth column, CH, is present.
    const bool narrow = ChannelColumn();
    const ModelFamily family = Context().session.Family();
    const uint8_t mode = Context().session.videoMode;
    struct Column {
        const char *title;
        int narrowWidth, wideWidth; // pixels at scale 1
    };
    std::vector<Column> columns = {
        {"Name", 40, 40}, {"IP Address", 80, 80}, {"Level", 60, 80}, {"Resolution", 60, 80}, {"Quality", 50, 80}};
    if (narrow)
        columns.push_back({"CH", 40, 40});
    m_pList->setColumnCount(static_cast<int>(columns.size()));
    for (size_t c = 0; c < columns.size(); ++c) {
        auto *header = new QTableWidgetItem(QString::fromUtf8(columns[c].title));
        header->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        m_pList->setHorizontalHeaderItem(static_cast<int>(c), header);
        const int pixels = narrow ? columns[c].narrowWidth : columns[c].wideWidth;
        // Each width is the larger of the scaled base width and what ListColumnWidth measures for
        // the header and the widest texts. Example: the narrow Level column at scale 1.5 gets at
        // least 90 pixels.
        m_pList->setColumnWidth(static_cast<int>(c),
                                std::max(static_cast<int>(pixels * s),
                                         ListColumnWidth(m_pList, header->text(), WidestOnlineTexts(c, family, mode))));
    }

    // The section is copied under the lock and the rows are filled without it, so the table work
    // never holds the lock.
    std::array<uint8_t, kSysCfgONLINEBytes> image{};
    {
        std::lock_guard lock(Context().sectionsLock);
        image = Context().sections.m_SysCfgONLINE;
    }
    FillRows(image);
    QObject::connect(refresh, &QPushButton::clicked, this, [this] { OnRefreshOnlineUsers(); });
    return PropertyPage::OnInitDialog();
}

void COnlineUserPage::OnRefreshOnlineUsers()
{
    // The device may be slow or silent: the read runs on the sheet's exchange;
    // the rows, or 4029, follow on the UI thread.
    CommandExchange &commands = Context().commands;
    SysCfgCopies &sections = Context().sections;
    std::mutex &sectionsLock = Context().sectionsLock;
    RunSheetExchange("OnlineUserRefresh", [this, &commands, &sections, &sectionsLock](
                                              std::stop_token, const auto &) -> SheetExchange::Finish {
        {
            std::lock_guard lock(sectionsLock);
            // The shared copy is zeroed before the request and refilled only when a reply arrives.
            sections.m_SysCfgONLINE.fill(0);
        }
        const CgiRequest request = SysCfgGetRequest(kSysCfgONLINE, kSysCfgONLINEBytes, commands.SessionId());
        // A longer reply is taken too: its first 240 bytes.
        std::vector<uint8_t> reply(kCommandBufferBytes);
        size_t length = 0;
        if (!commands.Send(request, {}, reply, &length))
            return [this] { ShowText(kTextGetConfigError); }; // the rows and the users' figure stay
        std::array<uint8_t, kSysCfgONLINEBytes> image{}; // what came, the rest zero
        // The copy is bounded by the length the device reported, the buffer size and the image
        // size; a shorter reply leaves the rest of the image zero.
        std::copy_n(reply.begin(), std::min({length, reply.size(), image.size()}), image.begin());
        {
            std::lock_guard lock(sectionsLock);
            sections.m_SysCfgONLINE = image;
            sections.m_byOnlineUsers = OnlineUserCount(image); // the main window's figure
        }
        // The image is captured by value, so the fill on the UI thread uses this reply even if the
        // shared copy changes in the meantime.
        return [this, image] { FillRows(image); };
    });
}

} // namespace vexlo
