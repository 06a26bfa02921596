// The recorded-event list's rules: the reply's count bounded by what it
// holds, the paging, the filters, the row texts, the pick and the disk setting.
#include "backup/core/search_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vexlo {
namespace {

// Builds a page reply: a 4-byte head whose bytes 2 and 3 hold the declared count little-endian,
// shifted up four bits, then 16 bytes per held record. Each record gets its index at byte 7 as the
// code, 26 at byte 8 as the year and 59 at byte 13 as the second. Declared 10 gives 10 << 4 | 7 =
// 0xA7, so r[2] = 0xA7 and r[3] = 0.
std::vector<uint8_t> Reply(uint16_t declared, size_t records)
{
    std::vector<uint8_t> r(4 + 16 * records, 0);
    const uint16_t size = static_cast<uint16_t>(declared << 4 | 0x7); // low 4 bits ignored
    r[2] = size & 0xFF;
    r[3] = size >> 8;
    for (size_t i = 0; i < records; ++i) {
        r[4 + 16 * i + 7] = static_cast<uint8_t>(i);
        r[4 + 16 * i + 8] = 26;
        r[4 + 16 * i + 13] = 59;
    }
    return r;
}

TEST(SearchListReply, CountNeverReadsPastTheReply)
{
    // The count read is the declared one, bounded by the records held and never above 127. So 10
    // over 3 held reads 3, 5 over 9 held reads 5, and 4000 over 200 reads 127.
    struct Case {
        uint16_t declared;
        size_t held;
        size_t expected;
    } cases[] = {{0, 0, 0}, {1, 1, 1}, {10, 10, 10}, {10, 3, 3}, {4000, 200, 127}, {5, 9, 5}};
    for (const auto &c : cases) {
        const auto events = ParseSearchListReply(Reply(c.declared, c.held));
        ASSERT_EQ(events.size(), c.expected) << c.declared << "/" << c.held;
        if (!events.empty()) {
            // The last event's code is its index, so records are read in order from the first.
            EXPECT_EQ(events.back().code, c.expected - 1);
            EXPECT_EQ(events.back().year, 26);
            EXPECT_EQ(events.back().second, 59);
        }
    }
    // Three bytes, short of the 4-byte head, give no events.
    EXPECT_TRUE(ParseSearchListReply(std::vector<uint8_t>{0, 0, 0xF0}).empty());
}

// A page yields at most what is left below max. More is asked only when the page held the full ten
// and taking them left room. 120 of 128 takes 8 of a 10-record page and stops; 10 of 20 reaches
// max with its 10 and stops.
TEST(SearchListPaging, PagesOfTenContinueShortPagesStopMaxBounds)
{
    struct Case {
        size_t have, max, page, take;
        bool more;
    } cases[] = {{0, 128, 10, 10, true}, {0, 128, 9, 9, false}, {0, 5, 12, 5, false},
                 {120, 128, 10, 8, false}, {0, 0, 10, 0, false}, {10, 20, 10, 10, false}, {0, 128, 0, 0, false}};
    for (const auto &c : cases) {
        const SearchPageStep s = NextSearchPage(c.have, c.max, c.page);
        EXPECT_EQ(s.take, c.take) << c.have << " " << c.max << " " << c.page;
        EXPECT_EQ(s.more, c.more) << c.have << " " << c.max << " " << c.page;
    }
}

TEST(SearchListQuery, StateDiskType)
{
    // The first request asks LAST and later ones PREV; with no type the TYPE field is left out.
    EXPECT_EQ(SearchListQuery(true, 5, SearchListType::All), "STATE=LAST&HDD=5&TYPE=8");
    EXPECT_EQ(SearchListQuery(false, 0, SearchListType::Motion), "STATE=PREV&HDD=0&TYPE=1");
    EXPECT_EQ(SearchListQuery(false, 1, std::nullopt), "STATE=PREV&HDD=1");
    EXPECT_EQ(SearchTypeValue(SearchListType::Manual), 3);
    EXPECT_EQ(SearchTypeValue(SearchListType::System), 15);
    EXPECT_EQ(SearchTypeValue(SearchListType::Alarm), 0);
}

TEST(SearchListRows, TextsFiltersAndPick)
{
    // Codes 0 to 15 are alarms whose channel is the code plus one, padded to two places. Timer,
    // manual and system events show ALL and jump with channel 0.
    struct Case {
        uint8_t code;
        const char *type, *channel;
        int kind, jumpChannel;
    } cases[] = {{0, "ALARM", " 1", 0, 1},   {15, "ALARM", "16", 0, 16}, {18, "MOTION", " 3", 1, 3},
                 {32, "TIMER", "ALL", 0, 0}, {48, "MANUAL", "ALL", 3, 0}, {240, "SYSTEM", "ALL", 15, 0}};
    for (const auto &c : cases) {
        // The fields after the code are year, month, day, hour, minute and second, as the time
        // text below shows. The two-digit year 26 becomes 2026 in the jump.
        const RecordEvent e{c.code, 26, 3, 4, 5, 6, 7};
        EXPECT_EQ(EventTypeText(e), c.type);
        EXPECT_EQ(EventChannelText(e), c.channel);
        const JumpRecord j = JumpOf(e, 2);
        EXPECT_TRUE(j.valid);
        EXPECT_EQ(j.kind, c.kind) << int(c.code);
        EXPECT_EQ(j.channel, c.jumpChannel);
        EXPECT_EQ(j.diskPosition, 2);
        EXPECT_EQ(j.year, 2026);
        EXPECT_EQ(j.second, 7);
    }
    EXPECT_EQ(EventTimeText(RecordEvent{48, 26, 3, 4, 5, 6, 7}), "2026-03-04  05:06:07");

    const RecordEvent timer{32}, alarm{1}, manual{48}, unknown{99};
    SearchFilters all;
    EXPECT_TRUE(EventShown(timer, all));
    EXPECT_FALSE(EventShown(unknown, all));
    SearchFilters noMotion = all;
    // Clearing the motion flag also hides the timer event, code 32, while alarms stay shown.
    noMotion.motion = false;
    EXPECT_FALSE(EventShown(timer, noMotion));
    EXPECT_TRUE(EventShown(alarm, noMotion));
    const SearchFilters manualOnly = FiltersEnabledFor(SearchListType::Manual);
    EXPECT_TRUE(EventShown(manual, manualOnly));
    EXPECT_FALSE(EventShown(alarm, manualOnly));
    EXPECT_FALSE(EventShown(timer, manualOnly));
    EXPECT_EQ(SearchListTitle(SearchListType::Motion), "Motion Record List");
    EXPECT_EQ(SearchListTitle(SearchListType::All), "Full Record List");
}

TEST(SearchListDisks, NamesBitsAndTheStoredSetting)
{
    std::vector<uint8_t> reply(33, 0);
    reply[0] = 0b0010'0011; // bits 0, 1, 5
    reply[31] = 0x80;       // bit 255
    // Bits are read low bit first within each byte and numbered byte * 8 + bit, so byte 31's top
    // bit is 31 * 8 + 7 = 255.
    const std::vector<int> bits = DiskBitsOf(reply);
    EXPECT_EQ(bits, (std::vector<int>{0, 1, 5, 255}));
    EXPECT_EQ(BackupDiskName(0), "MASTER1");
    EXPECT_EQ(BackupDiskName(1), "SLAVE1");
    EXPECT_EQ(BackupDiskName(3), "SLAVE2");
    EXPECT_EQ(BackupDiskName(5), "EXT-02");
    // The stored setting 5 sits at index 2 of the bit list, and that index is the position
    // returned.
    EXPECT_EQ(DiskPositionOfSetting(bits, 5), 2);
    EXPECT_EQ(DiskPositionOfSetting(bits, 2), std::nullopt);     // an absent disk
    EXPECT_EQ(DiskPositionOfSetting(bits, 65535), std::nullopt); // out of the table
    EXPECT_TRUE(DiskBitsOf(std::vector<uint8_t>{}).empty());
}

} // namespace
} // namespace vexlo
