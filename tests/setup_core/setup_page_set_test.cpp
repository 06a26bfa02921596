// The page set of each model family, in the order the sheet adds the pages.
#include "setup_core/setup_page_set.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vexlo;

namespace {

// Captions turns each page into its caption through SetupPageCaption, keeping the set's order, so
// a whole set is compared as one list and a failure prints readable names rather than enum values.
std::vector<std::string> Captions(const std::vector<SetupPage> &pages)
{
    std::vector<std::string> captions;
    for (const SetupPage page : pages)
        captions.emplace_back(SetupPageCaption(page));
    return captions;
}

} // namespace

TEST(SetupPageSet, ByFamily)
{
    using V = std::vector<std::string>;
    // Family A's seventeen captions without the alarm list, in the order the sheet adds the pages;
    // the set for the second argument true is built from this one.
    const V a = {"Network", "DDNS",           "Mail",  "FTP",     "DVR",     "Device",
                 "Detection", "Network Backup", "Search List", "Timer Record", "Date", "Record Setting",
                 "Alarm",   "General",        "Account", "Online User Info", "File Path"};
    EXPECT_EQ(Captions(SetupPageSet(ModelFamily::A, false)), a);
    V withList = a;
    // Index 13 falls between "Alarm" (index 12) and "General", and vectors compare element by
    // element, so a list with the right pages in the wrong place fails.
    withList.insert(withList.begin() + 13, "Alarm List");
    EXPECT_EQ(Captions(SetupPageSet(ModelFamily::A, true)), withList);
    // Families B and C show "Alarm List" with true and with false, so among the shown cases only
    // family A's set changes with the second argument.
    EXPECT_EQ(Captions(SetupPageSet(ModelFamily::B, true)),
              (V{"Network", "DDNS", "Mail", "FTP", "Server Time Config", "Alarm", "Alarm List", "General", "Account",
                 "Peripheral", "Online User Info", "File Path"}));
    EXPECT_EQ(Captions(SetupPageSet(ModelFamily::C, false)),
              (V{"Network", "DDNS", "Mail", "FTP", "Server Time Config", "Alarm", "Alarm List", "General", "Account",
                 "Online User Info", "File Path"}));
    EXPECT_EQ(Captions(SetupPageSet(ModelFamily::D, false)),
              (V{"Network", "Mail", "FTP", "Alarm", "General", "Account", "Online User Info", "File Path"}));
    // Family None gives no pages even when the second argument is true.
    EXPECT_TRUE(SetupPageSet(ModelFamily::None, true).empty());
    // The Peripheral page of family B is CPeripheralPage, not the unused one.
    EXPECT_EQ(SetupPageSet(ModelFamily::B, false)[9], SetupPage::Peripheral);
}
