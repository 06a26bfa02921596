// The Account page's working table of the device's five accounts and the
// decisions on it, without widgets: the rows taken from SECURE (used slots
// moved up), the checks of an added, edited or deleted account, the list's
// texts, and the write-back into the SECURE image.
#pragma once

#include "net/sys_cfg.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace vexlo {

struct UserAccountSlot {
    int used = 0;
    uint16_t level = 0;  // 30 SUPERVISOR, 20 HIGH USER, 10 NORMAL USER, 0 GUEST
    int lifeTime = 0;    // minutes; -1 no limit
    std::string name;
    std::string password;
    int loginRecord = 0;
};

inline constexpr int kAccountSlots = 5;
// A name or password field holds 16 bytes with a zero behind the text.
inline constexpr int kAccountTextChars = 15;

struct AccountTable {
    std::array<UserAccountSlot, kAccountSlots> entries;
    uint16_t rows = 0;
    uint8_t maxUsers = 0; // the maximum of accounts as SECURE held it
};

// Used slots in slot order become rows 0, 1, ...; the maximum with them.
AccountTable AccountTableFromSecure(std::span<const uint8_t, kSysCfgSECUREBytes> secure);

// Index tables shared by the drop lists and the list's cells.
uint16_t LevelOfIndex(int index);   // 0..2 -> 30/20/10, other -> 0
int LevelIndexOf(uint16_t level);   // 30 -> 0, 20 -> 1, 10 -> 2, other -> 3
int LifeTimeOfIndex(int index);     // 1, 5, 10, 60, 1440, -1; other -> 1
int LifeTimeIndexOf(int minutes);   // other -> 5
std::string LevelText(uint16_t level);
std::string LifeTimeCellText(int minutes);   // from a stored life time: "5 MIN", "1 HOUR", ...
std::string LifeTimeIndexText(int index);    // from the drop list: "1  MIN", "5  MIN", "10 MIN", ...
std::string_view LoginText(int flag);        // "OFF" / "ON"

// The message of a refused change, or 0 when the change was made.
// Adding: the typed name and password, the three indexes, the maximum.
int AddAccount(AccountTable &table, const std::string &name, const std::string &password, int levelIndex,
               int lifeIndex, int loginIndex, uint32_t maxUsers);
// Editing row `row`; `ownAccount`: the level stays as it is.
int EditAccount(AccountTable &table, int row, const std::string &name, const std::string &password, int levelIndex,
                int lifeIndex, int loginIndex, bool ownAccount);
// Deleting row `row` (later rows move up); refused for the account the
// program is logged in with (names compared ignoring case).
int DeleteAccount(AccountTable &table, int row, std::string_view loginUser);

bool SameNameIgnoringCase(std::string_view a, std::string_view b);

// Writes the table into the SECURE image when `changed` (used entry i into
// slot i; a free entry clears slot i's name and password), and the maximum
// when it differs. True when SECURE is to be sent.
bool WriteAccountTable(const AccountTable &table, bool changed, uint32_t maxUsers,
                       std::array<uint8_t, kSysCfgSECUREBytes> &secure);

} // namespace vexlo
