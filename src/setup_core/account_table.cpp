/*
 * Holds the Account page's five-slot table in memory between the SECURE section image and the
 * page. AccountTableFromSecure unpacks the image and moves the used slots into rows 0 to rows-1.
 * AddAccount, EditAccount and DeleteAccount change those rows, return 0 or a message number, and
 * keep the used rows together at the front. WriteAccountTable then unpacks the image again and
 * writes entry i into slot i. Because the rows were packed together on reading, a table read from
 * slots 0 and 3 is written back into slots 0 and 1.
 */
#include "setup_core/account_table.h"

#include "net/sys_cfg_sections.h"

#include <algorithm>
#include <cctype>

namespace vexlo {
namespace {

using K = SysCfgSECURE;
// Life times in minutes, in drop-list order, with -1 meaning no limit; LifeTimeOfIndex and
// LifeTimeIndexOf both use this table, so index 3 is 60 and 60 is index 3.
constexpr int kLifeTimes[] = {1, 5, 10, 60, 1440, -1};

bool FitsField(const std::string &text)
{
    // Counts bytes: 15 fits and 16 is refused.
    return text.size() <= static_cast<size_t>(kAccountTextChars);
}

bool NameTaken(const AccountTable &table, const std::string &name, int except)
{
    // Only used entries count, and names must match exactly, case included; `except` skips the row
    // being edited, and -1 checks every row.
    for (int i = 0; i < kAccountSlots; ++i)
        if (i != except && table.entries[static_cast<size_t>(i)].used && table.entries[static_cast<size_t>(i)].name == name)
            return true;
    return false;
}

} // namespace

AccountTable AccountTableFromSecure(std::span<const uint8_t, kSysCfgSECUREBytes> secure)
{
    const K k = K::Unpack(secure);
    AccountTable table;
    table.maxUsers = k.maxAccounts;
    for (size_t i = 0; i < static_cast<size_t>(kAccountSlots); ++i) {
        // A slot with an empty name counts as free, and its other fields are not read.
        if (k.names[i].empty())
            continue;
        // rows grows only for used slots, so if slots 1 and 4 are used they become rows 0 and 1.
        UserAccountSlot &e = table.entries[table.rows++];
        e.used = 1;
        e.name = k.names[i];
        e.password = k.passwords[i];
        e.level = k.levels[i];
        e.lifeTime = k.lifeTimes[i];
        // Bit i of the flag byte belongs to slot i, not to the row the slot lands in.
        e.loginRecord = (k.loginRecordFlags >> i) & 1;
    }
    return table;
}

uint16_t LevelOfIndex(int index)
{
    return index == 0 ? 30 : index == 1 ? 20 : index == 2 ? 10 : 0;
}

int LevelIndexOf(uint16_t level)
{
    return level == 30 ? 0 : level == 20 ? 1 : level == 10 ? 2 : 3;
}

int LifeTimeOfIndex(int index)
{
    // Any index outside 0..5 falls back to 1 minute.
    return index >= 0 && index < 6 ? kLifeTimes[index] : 1;
}

int LifeTimeIndexOf(int minutes)
{
    const auto *it = std::find(std::begin(kLifeTimes), std::end(kLifeTimes), minutes);
    // A minute count that is not in the table maps to index 5 (INFINITY); for example 30 gives 5
    // and 1440 gives 4.
    return it == std::end(kLifeTimes) ? 5 : static_cast<int>(it - std::begin(kLifeTimes));
}

std::string LevelText(uint16_t level)
{
    // Only 0, 10 and 20 have their own texts; every other level, 30 included, reads SUPERVISOR.
    return level == 0 ? "GUEST" : level == 10 ? "NORMAL USER" : level == 20 ? "HIGH USER" : "SUPERVISOR";
}

std::string LifeTimeCellText(int minutes)
{
    if (minutes == -1)
        return "INFINITY";
    if (minutes == 1440)
        return "1 DAY";
    if (minutes == 60)
        return "1 HOUR";
    // Any other count is printed as a number: 5 gives "5 MIN" and 10 gives "10 MIN".
    return std::to_string(static_cast<unsigned long>(static_cast<uint32_t>(minutes))) + " MIN";
}

std::string LifeTimeIndexText(int index)
{
    // These drop-list texts pad one-digit minutes with two spaces, unlike LifeTimeCellText.
    static const char *const texts[] = {"1  MIN", "5  MIN", "10 MIN", "1 HOUR", "1 DAY", "INFINITY"};
    return index >= 0 && index < 6 ? texts[index] : std::string();
}

std::string_view LoginText(int flag)
{
    return flag ? "ON" : "OFF";
}

bool SameNameIgnoringCase(std::string_view a, std::string_view b)
{
    // The size check comes first, so std::equal never reads past the end of b; the casts keep
    // bytes above 127 non-negative, as std::tolower requires.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

int AddAccount(AccountTable &table, const std::string &name, const std::string &password, int levelIndex,
               int lifeIndex, int loginIndex, uint32_t maxUsers)
{
    // A name or password longer than its field is refused like an empty one.
    if (name.empty() || password.empty() || levelIndex < 0 || lifeIndex < 0 || loginIndex < 0 || !FitsField(name) ||
        !FitsField(password))
        return 4002;
    // This is checked before capacity, so a duplicate name reports 4118 even when the table is
    // full.
    if (NameTaken(table, name, -1))
        return 4118;
    if (table.rows > kAccountSlots)
        return 4001;
    // maxUsers can cap the table below five: with maxUsers 3 and three rows, the add is refused
    // with 4002.
    if (table.rows >= maxUsers || table.rows >= kAccountSlots)
        return 4002;
    // A new account always takes the first row after the existing ones.
    UserAccountSlot &e = table.entries[table.rows++];
    e = UserAccountSlot{1, LevelOfIndex(levelIndex), LifeTimeOfIndex(lifeIndex), name, password, loginIndex};
    return 0;
}

int EditAccount(AccountTable &table, int row, const std::string &name, const std::string &password, int levelIndex,
                int lifeIndex, int loginIndex, bool ownAccount)
{
    if (row < 0 || row >= table.rows)
        return 4022;
    if (name.empty() || password.empty() || lifeIndex < 0 || levelIndex < 0 || !FitsField(name) ||
        !FitsField(password))
        return 4022;
    if (NameTaken(table, name, row))
        return 4118;
    UserAccountSlot &e = table.entries[static_cast<size_t>(row)];
    // When the account is the user's own, the level index is ignored and the stored level stays.
    if (!ownAccount)
        e.level = LevelOfIndex(levelIndex);
    e.lifeTime = LifeTimeOfIndex(lifeIndex);
    // Any positive login index means ON; zero or a negative index means OFF.
    e.loginRecord = loginIndex > 0 ? 1 : 0;
    e.name = name;
    e.password = password;
    return 0;
}

int DeleteAccount(AccountTable &table, int row, std::string_view loginUser)
{
    if (row < 0 || row >= table.rows)
        return 4086;
    // The logged-in account cannot be deleted, whatever case its name was typed in.
    if (SameNameIgnoringCase(table.entries[static_cast<size_t>(row)].name, loginUser))
        return 4069;
    // Moves every later entry up by one, through to the last slot: deleting row 1 of three moves
    // row 2 into row 1, and the free slots move up too.
    for (size_t i = static_cast<size_t>(row); i + 1 < static_cast<size_t>(kAccountSlots); ++i)
        table.entries[i] = table.entries[i + 1];
    // The last slot is reset so that a full table does not keep a second copy of its final entry.
    table.entries[kAccountSlots - 1] = UserAccountSlot{};
    --table.rows;
    return 0;
}

bool WriteAccountTable(const AccountTable &table, bool changed, uint32_t maxUsers,
                       std::array<uint8_t, kSysCfgSECUREBytes> &secure)
{
    // Starts from the current image so that SECURE's other fields stay as they were.
    K k = K::Unpack(secure);
    bool send = false;
    if (changed) {
        for (size_t i = 0; i < static_cast<size_t>(kAccountSlots); ++i) {
            const UserAccountSlot &e = table.entries[i];
            // Each slot's texts are cleared to their fields and written again;
            // a zero stays behind them (the page refused longer texts already).
            k.Rewrite(k.names[i]);
            k.Rewrite(k.passwords[i]);
            if (!e.used) {
                k.names[i].clear();
                k.passwords[i].clear();
                continue;
            }
            // Only the level's low byte is stored.
            k.levels[i] = static_cast<uint8_t>(e.level & 0xFF);
            k.lifeTimes[i] = e.lifeTime;
            // Bit i is set or cleared on its own, so the other slots' login flags stay as they
            // are.
            const auto bit = static_cast<uint8_t>(1u << i);
            k.loginRecordFlags = static_cast<uint8_t>(e.loginRecord ? k.loginRecordFlags | bit
                                                                    : k.loginRecordFlags & ~bit);
            // At most kTextBytes - 1 bytes are stored, which leaves room for the terminating zero.
            k.names[i] = e.name.substr(0, K::kTextBytes - 1);
            k.passwords[i] = e.password.substr(0, K::kTextBytes - 1);
        }
        send = true;
    }
    // The maximum is compared on its low byte and can cause a send on its own, even when no
    // account changed.
    if (static_cast<uint8_t>(maxUsers & 0xFF) != k.maxAccounts) {
        k.maxAccounts = static_cast<uint8_t>(maxUsers & 0xFF);
        send = true;
    }
    // The image is packed again even when nothing is to be sent.
    secure = k.Pack();
    return send;
}

} // namespace vexlo
