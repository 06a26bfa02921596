/*
 * Checks how key templates and the key-definition file are parsed, then how the parsed file is
 * loaded, bound to device types and freed. ParseKeyTemplate turns "X" items into a byte count, the
 * bytes and a variable bit per byte. ParseControlFile groups bracketed keys and their value lines
 * into device records, and lists a message code for each line it skips. The fixture tests go
 * through LoadControlFile, BindControlProtocols and FreeControlFile, reading the shown texts,
 * g_CtrlFile's records and each type's pBoundRecord. The last test runs the same load as a
 * start-up step of CVexloApp.
 */
#include "mainwnd/core/ctrl_file.h"

#include "core/app_state.h"
#include "core/vexlo_app.h"
#include "mainwnd/core/device_type_table.h"
#include "mainwnd/remote_keys.h"
#include "platform/paths.h"
#include "support/recording_notifier.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

using namespace vexlo;

namespace {

// Returns the template's bytes as a std::vector so EXPECT_EQ can compare them with a case's byte
// list and print both on failure.
std::vector<uint8_t> Bytes(const CtrlKeyTemplate &t)
{
    return t.bytes;
}

// Ends each line with a newline, so the last line is terminated too: {"A", "B"} gives "A\nB\n".
std::string Lines(std::initializer_list<const char *> lines)
{
    std::string s;
    for (const char *line : lines)
        s += std::string(line) + "\n";
    return s;
}

// ---- Templates ----

TEST(KeyTemplate, ItemsVariablesAndCounts)
{
    // One template per case: its text, the byCount it must give, the expected bytes, the indexes
    // that must be variables, and the expected message code, with 0 meaning none.
    struct Case {
        const char *text;
        uint8_t count;
        std::vector<uint8_t> bytes;
        std::vector<size_t> variables;
        int message;
    } cases[] = {
        // The left key of the key file's own example.
        {"X07XFFX%BX00X04X%0X00X%6", 7, {0xFF, 11, 0x00, 0x04, 0, 0x00, 6}, {1, 4, 6}, 0},
        // Text between items is ignored; "%D" is 13; a non-hex character is 0.
        {"X03 - X%D, XZ1; XA", 3, {13, 0x01, 0}, {0}, kCtrlMsgBadCommand},
        {"X00", 0, {}, {}, 0},
        // Fewer items than the count: the rest stay 0.
        {"X04X11X22", 4, {0x11, 0x22, 0, 0}, {}, kCtrlMsgBadCommand},
        // No count at all: nothing defined.
        {"FF 01", 0, {}, {}, kCtrlMsgBadCommand},
        {"X1", 0, {}, {}, kCtrlMsgBadCommand},
    };
    // Worked through the first case: X07 sets the count to 7. Then FF, %B (variable 11), 00, 04,
    // %0 (variable 0), 00 and %6 (variable 6) fill bytes 0 to 6, so bytes 1, 4 and 6 carry the
    // variable bit.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const TemplateParse p = ParseKeyTemplate(c.text);
        EXPECT_EQ(p.message, c.message);
        EXPECT_EQ(p.value.byCount, c.count);
        EXPECT_EQ(Bytes(p.value), c.bytes);
        // Every byte below the count is checked, so an index missing from variables must be a
        // literal; bytes at or above the count are not looked at.
        for (size_t j = 0; j < c.count; ++j) {
            const bool variable = std::find(c.variables.begin(), c.variables.end(), j) != c.variables.end();
            EXPECT_EQ(p.value.IsVariable(j), variable) << "byte " << j;
        }
    }
}

// Byte 33 of a long template is a literal even when byte 1 is a variable.
TEST(KeyTemplate, EveryByteHasItsOwnVariableBit)
{
    // X28 is the count in hex, 0x28 = 40, one for each of the 40 items added below; only item 1 is
    // the variable %B.
    std::string text = "X28";
    for (int j = 0; j < 40; ++j)
        text += j == 1 ? "X%B" : "X0A";
    const TemplateParse p = ParseKeyTemplate(text);
    ASSERT_EQ(p.value.byCount, 40);
    EXPECT_TRUE(p.value.IsVariable(1));
    EXPECT_FALSE(p.value.IsVariable(33));
    EXPECT_EQ(p.value.bytes[33], 0x0A);
}

// ---- The file ----

TEST(ControlFile, ReadsTheExampleRecord)
{
    // [JOYSTICK_LEFT] fills key slot 54 and the [PARAMETER] line %0X20 sets parameter 0 to 0x20.
    // [EOF] followed by END closes the file, all without a message.
    const ControlFileParse p = ParseControlFile(Lines({"[DEVICE NUMBER]", "1", "[DEVICE NAME]", "PTZ PELCO D",
                                                      "[JOYSTICK_LEFT]", "X07XFFX%BX00X04X%0X00X%6", "[PARAMETER]",
                                                      "%0X20", "[EOF]", "END"}));
    EXPECT_TRUE(p.messages.empty());
    ASSERT_EQ(p.records.size(), 1u);
    const CtrlFileDeviceRecord &r = p.records[0];
    EXPECT_EQ(r.szDeviceName, "PTZ PELCO D");
    EXPECT_EQ(r.abyParam[0], 0x20);
    const CtrlKeyTemplate &left = r.aKeyTemplate[54];
    EXPECT_EQ(left.byCount, 7);
    // A defined template points back at its own record through pRecord; an undefined slot such as
    // 55 keeps count 0 and a null pRecord.
    EXPECT_EQ(left.pRecord, &r);
    EXPECT_EQ(r.aKeyTemplate[55].byCount, 0);
    EXPECT_EQ(r.aKeyTemplate[55].pRecord, nullptr);
}

TEST(ControlFile, LinesAreCleanedUpperCasedAndCut)
{
    std::string longName(150, 'n');
    // One input covers each clean-up. A ';' comment line, blank lines, CRLF endings, lower- and
    // mixed-case keys, a tab, a 0x01 byte and a 0x80 byte are all dropped or ignored, and the name
    // comes out upper-cased as "PTZ PELCO".
    const ControlFileParse p = ParseControlFile(
        "; a comment\r\n\r\n[device number]\r\n2\r\n[Device Name]\r\n\tptz\x01 pelco\x80\r\n[display]\n300\n"
        "[DEVICE NAME]\n" + longName + "\n");
    EXPECT_TRUE(p.messages.empty());
    ASSERT_EQ(p.records.size(), 2u);
    EXPECT_EQ(p.records[0].szDeviceName, "PTZ PELCO");
    // [display] 300 keeps only its low byte: 300 & 0xFF = 44.
    EXPECT_EQ(p.records[0].byDisplay, 300 & 0xFF);
    // The 150-character name is cut to kCtrlNameMax characters and upper-cased like any other.
    EXPECT_EQ(p.records[1].szDeviceName, std::string(kCtrlNameMax, 'N'));
}

// Each broken line is skipped with its message, and the reading goes on.
TEST(ControlFile, BrokenLinesGiveTheirMessagesAndStayInTheirRecord)
{
    // Each case pairs a file with the full ordered list of message codes it must give; an empty
    // list means a clean read.
    struct Case {
        const char *name;
        std::string file;
        std::vector<int> messages;
    } cases[] = {
        {"value before any key", Lines({"X01X02", "[DEVICE NUMBER]", "1"}), {kCtrlMsgUnsupported}},
        {"two blanks in a key line", Lines({"[DEVICE NUMBER]", "1", "[DEVICE  NAME]", "PTZ"}), {kCtrlMsgUnsupported}},
        {"unknown key, two values", Lines({"[DEVICE NUMBER]", "1", "[NOPE]", "1", "2"}),
         {kCtrlMsgUnsupported, kCtrlMsgUnsupported}},
        {"key value before the first name", Lines({"[DEVICE NUMBER]", "1", "[CH1]", "X01X02"}),
         {kCtrlMsgUnsupported}},
        {"name beyond the count", Lines({"[DEVICE NUMBER]", "1", "[DEVICE NAME]", "A", "[DEVICE NAME]", "B", "[CH1]",
                                         "X01X02", "[POWER]", "X01X02"}),
         {kCtrlMsgUnsupported, kCtrlMsgUnsupported, kCtrlMsgUnsupported}},
        {"name before any count", Lines({"[DEVICE NAME]", "A"}), {kCtrlMsgUnsupported}},
        {"short template", Lines({"[DEVICE NUMBER]", "1", "[DEVICE NAME]", "A", "[CH1]", "X03X01"}),
         {kCtrlMsgBadCommand}},
        {"bad parameters", Lines({"[DEVICE NUMBER]", "1", "[DEVICE NAME]", "A", "[PARAMETER]", "0X20", "%AX20", "%1 20",
                                  "%1X2", "%9X7F"}),
         {kCtrlMsgBadCommand, kCtrlMsgBadCommand, kCtrlMsgBadCommand, kCtrlMsgBadCommand}},
        {"count out of range", Lines({"[DEVICE NUMBER]", "-1", "[DEVICE NUMBER]", "100000"}),
         {kCtrlMsgBadCommand, kCtrlMsgBadCommand}},
        {"lines after END are not read", Lines({"[EOF]", "MORE", "END", "[NOPE]", "1"}), {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ParseControlFile(c.file).messages, c.messages);
    }
    // The values after a name beyond the count go to no record.
    const ControlFileParse beyond = ParseControlFile(cases[4].file);
    // In cases[4] the count is 1, so the second [DEVICE NAME] B is refused, and so are its [CH1]
    // and [POWER] lines. Record A keeps empty key and power templates.
    ASSERT_EQ(beyond.records.size(), 1u);
    EXPECT_EQ(beyond.records[0].szDeviceName, "A");
    EXPECT_EQ(beyond.records[0].aKeyTemplate[0].byCount, 0);
    EXPECT_EQ(beyond.records[0].PowerTemplate.byCount, 0);
    // In cases[7] only %9X7F of the five parameter lines is taken, so parameter 9 becomes 0x7F.
    // Parameter 1, named only by the two rejected %1 lines, stays 0.
    const ControlFileParse params = ParseControlFile(cases[7].file);
    ASSERT_EQ(params.records.size(), 1u);
    EXPECT_EQ(params.records[0].abyParam[9], 0x7F);
    EXPECT_EQ(params.records[0].abyParam[1], 0);
}

TEST(ControlFile, SecondCountKeepsTheRecordsRead)
{
    // A second [DEVICE NUMBER] with a larger count does not drop record A: both names end up as
    // records, in file order.
    const ControlFileParse p = ParseControlFile(
        Lines({"[DEVICE NUMBER]", "2", "[DEVICE NAME]", "A", "[DEVICE NUMBER]", "5", "[DEVICE NAME]", "B"}));
    EXPECT_TRUE(p.messages.empty());
    ASSERT_EQ(p.records.size(), 2u);
    EXPECT_EQ(p.records[0].szDeviceName, "A");
    EXPECT_EQ(p.records[1].szDeviceName, "B");
}

// Fixture for tests that touch the global file store. m_notifier collects the texts shown and
// m_dir gives a temporary folder. TearDown frees the file after every test, so a loaded file and
// its bindings do not carry into the next one.
class ControlFileStoreTest : public ::testing::Test {
protected:
    void TearDown() override { FreeControlFile(); }

    test::RecordingNotifier m_notifier;
    test::TempDir m_dir;
};

TEST_F(ControlFileStoreTest, MissingFileShowsItsMessageAndEndsTheStartUp)
{
    // A missing file makes LoadControlFile return 0 and show one message; the store stays empty.
    EXPECT_EQ(LoadControlFile(m_dir / "CtrlFile.ini"), 0);
    EXPECT_EQ(m_notifier.Shown(), std::vector<std::string>{"Open device control file is failed"});
    EXPECT_EQ(g_CtrlFile.Count(), 0);
    // Binding with no records still returns 1; type 25 stays unbound.
    EXPECT_EQ(BindControlProtocols(), 1);
    EXPECT_EQ(DeviceTypeInfoOf(25)->pBoundRecord, nullptr);
}

TEST_F(ControlFileStoreTest, BrokenFileShowsEveryMessageAndLoads)
{
    // X02X01 is a short template, which gives the bad-command text, and [WHAT] is an unknown key,
    // which gives the unsupported text. Both show in file order and the load still returns 1.
    test::WriteFileBytes(m_dir / "CtrlFile.ini",
                         Lines({"[DEVICE NUMBER]", "1", "[DEVICE NAME]", "PTZ", "[CH1]", "X02X01", "[WHAT]", "1"}));
    EXPECT_EQ(LoadControlFile(m_dir / "CtrlFile.ini"), 1);
    EXPECT_EQ(m_notifier.Shown(),
              (std::vector<std::string>{"Please input server command!", "Web Server don't support this command!"}));
}

TEST_F(ControlFileStoreTest, FirstRecordOfANameIsBound)
{
    // Three records: two named PTZ PELCO and one whose name no type has.
    test::WriteFileBytes(m_dir / "CtrlFile.ini", Lines({"[DEVICE NUMBER]", "3", "[DEVICE NAME]", "PTZ PELCO",
                                                        "[DEVICE NAME]", "PTZ PELCO", "[DEVICE NAME]", "NO SUCH TYPE"}));
    ASSERT_EQ(LoadControlFile(m_dir / "CtrlFile.ini"), 1);
    ASSERT_EQ(BindControlProtocols(), 1);
    // Only the first record named PTZ PELCO binds to kTypePtzPelco. kTypePtzPelcoD matches none of
    // the names and stays unbound.
    EXPECT_EQ(DeviceTypeInfoOf(kTypePtzPelco)->pBoundRecord, g_CtrlFile.Record(0));
    EXPECT_EQ(DeviceTypeInfoOf(kTypePtzPelcoD)->pBoundRecord, nullptr);
    // Freeing the file also clears the binding, so the type keeps no pointer into freed records.
    FreeControlFile();
    EXPECT_EQ(DeviceTypeInfoOf(kTypePtzPelco)->pBoundRecord, nullptr);
}

// The key file shipped beside the client.
TEST_F(ControlFileStoreTest, ShippedFileLoadsCleanAndDefinesEveryShownKey)
{
    // With no path the load reads the shipped file beside the built client, and it must show no
    // message.
    ASSERT_EQ(LoadControlFile(), 1);
    EXPECT_TRUE(m_notifier.Shown().empty());
    ASSERT_EQ(BindControlProtocols(), 1);
    // The shipped file holds exactly as many records as there are device types, and the check in
    // the loop requires record n to bind to type n.
    ASSERT_EQ(g_CtrlFile.Count(), kDeviceTypeCount);
    // Keys that open something in the client instead of sending a key.
    const std::set<int> routed = {kKeyPlaybackSearch, kKeyTurbo, kKeyPtzControl, kKeyRetr, kKeyActionPreset};
    for (uint8_t type = 0; type < kDeviceTypeCount; ++type) {
        const DeviceTypeInfo &info = *DeviceTypeInfoOf(type);
        SCOPED_TRACE(info.name);
        ASSERT_NE(info.pBoundRecord, nullptr);
        EXPECT_EQ(info.pBoundRecord, g_CtrlFile.Record(type)) << "records are in type order";
        EXPECT_GT(info.pBoundRecord->PowerTemplate.byCount, 0);
        for (int k = 0; k < kPanelButtonCount; ++k) {
            const CtrlKeyTemplate &t = info.pBoundRecord->aKeyTemplate[k];
            // A key shown by its type's flags must have a template, unless it is one of the routed
            // keys.
            if ((DescriptorFlags(type, k) & BDF_SHOWN) && !routed.count(k)) {
                EXPECT_GT(t.byCount, 0) << "key " << k << " is shown but has no template";
            }
            // Every template the file defines builds a body in either mode.
            for (const bool preset : {false, true}) {
                Rs485Inputs in;
                in.presetMode = preset;
                in.params = info.pBoundRecord->abyParam;
                // Each defined template must build in both presetMode settings, with 1 as the
                // second argument and the bound record's abyParam as parameters; undefined slots
                // are skipped.
                if (t.byCount) {
                    EXPECT_TRUE(BuildRs485Body(t, 1, in)) << "key " << k;
                }
            }
        }
    }
}

// The shipped file shows every form and every variable code at least once.
TEST_F(ControlFileStoreTest, ShippedFileUsesEveryFormAndVariable)
{
    ASSERT_EQ(LoadControlFile(), 1);
    // firstCodes collects the variable codes seen at byte 0, plus -1 for any template whose byte 0
    // is a literal. codes collects variable codes at every later byte.
    std::set<int> firstCodes;
    std::set<int> codes;
    for (int r = 0; r < g_CtrlFile.Count(); ++r) {
        const CtrlFileDeviceRecord &record = *g_CtrlFile.Record(r);
        // The power template is checked along with every key template of the record.
        std::vector<const CtrlKeyTemplate *> templates{&record.PowerTemplate};
        for (const CtrlKeyTemplate &t : record.aKeyTemplate)
            templates.push_back(&t);
        for (const CtrlKeyTemplate *t : templates) {
            for (size_t j = 0; j < t->byCount; ++j) {
                if (!t->IsVariable(j))
                    continue;
                (j == 0 ? firstCodes : codes).insert(t->bytes[j]);
            }
            if (t->byCount && !t->IsVariable(0))
                firstCodes.insert(-1); // the plain form
        }
    }
    // Every defined template therefore starts with a literal or with variable code 3, 7 or 10, and
    // each of these four forms appears somewhere in the file.
    EXPECT_EQ(firstCodes, (std::set<int>{-1, 3, 7, 10}));
    // Each listed code must appear after byte 0 somewhere in the file; other codes may appear too.
    for (const int code : {0, 1, 2, 3, 4, 5, 6, 7, 11, 13})
        EXPECT_TRUE(codes.count(code)) << "variable " << code;
}

} // namespace

namespace {

// Start-up reads the key file from the program folder: without it the
// start-up ends with its message before any window; a broken file shows its
// messages and the start-up goes on.
TEST_F(ControlFileStoreTest, StartUpStepReadsTheProgramFoldersFile)
{
    // Points the program folder at the still empty temporary folder, with a trailing slash, so the
    // first start-up finds no CtrlFile.ini.
    test::ScopedEnv folder("VEXLO_PROGRAM_FOLDER", m_dir.Path() + "/");
    {
        bool loginShown = false;
        AppParts parts;
        // Only the two file steps and the login window are set here; the login stub records that
        // it ran and returns false.
        parts.loadControlFile = LoadAndBindControlFile;
        parts.freeControlFile = FreeControlFile;
        parts.runLoginWindow = [&](const LoginWindowFields &) { return loginShown = true, false; };
        CVexloApp app(parts);
        // The failed load stops InitInstance, which names the failed step and never reaches the
        // login window.
        EXPECT_FALSE(app.InitInstance());
        EXPECT_EQ(app.FailedStep(), "the key-definition file could not be read");
        EXPECT_FALSE(loginShown);
        // ExitInstance still returns 1 after the failed start. The block's end destroys the app
        // before the shown messages are checked.
        EXPECT_EQ(app.ExitInstance(), 1);
    }
    EXPECT_EQ(m_notifier.Shown(), std::vector<std::string>{"Open device control file is failed"});

    m_notifier.Clear();
    // X03X40 declares three bytes but gives one, a bad-command line. Its message shows, while the
    // load and bind still succeed.
    test::WriteFileBytes(m_dir / "CtrlFile.ini", Lines({"[DEVICE NUMBER]", "1", "[DEVICE NAME]", "PTZ", "[CH1]",
                                                        "X03X40", "[EOF]", "END"}));
    EXPECT_TRUE(LoadAndBindControlFile());
    EXPECT_EQ(m_notifier.Shown(), std::vector<std::string>{"Please input server command!"});
    // The one record, named PTZ, binds to type 8.
    EXPECT_EQ(DeviceTypeInfoOf(8)->pBoundRecord, g_CtrlFile.Record(0));
}

} // namespace
