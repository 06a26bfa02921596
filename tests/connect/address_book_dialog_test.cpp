/*
 * Drives the address book dialog offscreen through its buttons, four lists, edits and scroll bar,
 * and checks what it shows, the texts it refuses with, and the IPRecord.dat it leaves behind. Each
 * test writes a book of generated entries with EncodeIPRecords into a temporary program folder and
 * opens the dialog on that folder. It compares the file only after the dialog is gone, because the
 * book is written back when the dialog ends. Refusals are read from the recording notifier and
 * compared with LoadText of their ids.
 */
#include "connect/address_book_dialog.h"

#include "core/text_table.h"
#include "support/qt_app.h"
#include "support/recording_notifier.h"
#include "support/temp_dir.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdio>
#include <sys/stat.h>

using namespace vexlo;
using Dlg = CAddressBookDialog;

namespace {

// Every test gets a fresh temporary folder as the program folder, so no book carries over from one
// test to the next.
class AddressBookDialogTest : public ::testing::Test {
protected:
    std::string Path() const { return m_dir / "IPRecord.dat"; }
    std::string Folder() const { return m_dir.Path() + "/"; }
    // Entry i is user<i>, 10.0.0.<i>, comment c<i>, port 8000+i, so WriteBook(3) gives user0 to
    // user2 on ports 8000 to 8002 and replaces any earlier file.
    void WriteBook(int n)
    {
        std::vector<IPRecord> entries;
        for (int i = 0; i < n; ++i)
            entries.push_back({"user" + std::to_string(i), "10.0.0." + std::to_string(i), "c" + std::to_string(i),
                               static_cast<uint16_t>(8000 + i)});
        test::WriteFileBytes(Path(), EncodeIPRecords(entries));
    }
    // The dialog keeps its four lists on one row, so tests compare the four current rows at once;
    // -1 means no selection.
    static std::vector<int> Rows(Dlg &d)
    {
        std::vector<int> rows;
        for (int i = 0; i < 4; ++i)
            rows.push_back(d.List(i)->currentRow());
        return rows;
    }
    // Each edit is cleared first because keyClicks inserts at the cursor and would append to any
    // text already there.
    static void TypeEntry(Dlg &d, const char *user, const char *ip, const char *port, const char *comment)
    {
        const std::pair<int, const char *> fields[] = {
            {Dlg::IDC_USER, user}, {Dlg::IDC_IP, ip}, {Dlg::IDC_PORT, port}, {Dlg::IDC_COMMENT, comment}};
        for (const auto &[id, text] : fields) {
            d.Edit(id)->clear();
            QTest::keyClicks(d.Edit(id), QString::fromUtf8(text));
        }
    }
    static std::string Text(int id) { return std::string(LoadText(id)); }

    test::TempDir m_dir;
    test::RecordingNotifier m_notes;
};

TEST_F(AddressBookDialogTest, AddEditDeleteSelectAndTheFileAfterwards)
{
    WriteBook(3);
    {
        Dlg d(nullptr, Folder());
        ASSERT_TRUE(d.Loaded());
        d.show();
        EXPECT_EQ(Rows(d), (std::vector<int>{2, 2, 2, 2})); // opens on the last entry

        d.Button(Dlg::IDC_ADD)->click();
        EXPECT_TRUE(d.Edit(Dlg::IDC_USER)->isVisible());
        EXPECT_FALSE(d.Button(Dlg::IDC_SELECT)->isVisible());
        TypeEntry(d, "newuser", "dvr.example", "8080", "lobby");
        // The new entry is appended at row 3 and becomes the selection in every list; list 1 holds
        // the address column.
        d.Button(Dlg::IDC_ROW_OK)->click();
        EXPECT_EQ(d.Book().Count(), 4);
        EXPECT_EQ(Rows(d), (std::vector<int>{3, 3, 3, 3}));
        EXPECT_EQ(d.List(1)->item(3)->text(), QStringLiteral("dvr.example"));

        // Selecting in any list selects the row in all four.
        d.List(3)->setCurrentRow(0);
        EXPECT_EQ(Rows(d), (std::vector<int>{0, 0, 0, 0}));
        // EDIT loads the selected entry into the edits (user0, port 8000) and disables the lists
        // while the row is open.
        d.Button(Dlg::IDC_EDIT)->click();
        EXPECT_EQ(d.Edit(Dlg::IDC_PORT)->text(), QStringLiteral("8000"));
        EXPECT_FALSE(d.List(0)->isEnabled());
        TypeEntry(d, "edited", "10.9.9.9", "0", "x");
        d.Button(Dlg::IDC_ROW_OK)->click(); // port 0 is refused in edit mode too
        // The refusal shows 4053 exactly once, keeps the row open and leaves entry 0 unchanged.
        EXPECT_EQ(m_notes.Shown(), std::vector<std::string>{Text(4053)});
        EXPECT_TRUE(d.Edit(Dlg::IDC_USER)->isVisible());
        EXPECT_EQ(d.Book().Entries()[0].user, "user0");
        TypeEntry(d, "edited", "10.9.9.9", "81", "x");
        d.Button(Dlg::IDC_ROW_OK)->click();
        EXPECT_TRUE(d.List(0)->isEnabled());
        EXPECT_EQ(d.Book().Entries()[0], (IPRecord{"edited", "10.9.9.9", "x", 81}));

        // Deleting user1 leaves edited, user2 and newuser, and the selection moves to the last
        // row, 2.
        d.List(0)->setCurrentRow(1);
        d.Button(Dlg::IDC_DELETE)->click();
        EXPECT_EQ(d.Book().Count(), 3);
        EXPECT_EQ(Rows(d), (std::vector<int>{2, 2, 2, 2}));

        d.List(1)->setCurrentRow(1); // user2
        d.Button(Dlg::IDC_SELECT)->click();
        EXPECT_EQ(d.result(), Dlg::kResultSelected);
        EXPECT_EQ(d.User(), "user2");
        EXPECT_EQ(d.IPAddress(), "10.0.0.2");
        EXPECT_EQ(d.MajorPort(), 8002);
    }
    // Destroying the dialog wrote the book: exactly the three remaining entries in row order, byte
    // for byte as EncodeIPRecords encodes them.
    const std::vector<IPRecord> expected{
        {"edited", "10.9.9.9", "x", 81}, {"user2", "10.0.0.2", "c2", 8002}, {"newuser", "dvr.example", "lobby", 8080}};
    EXPECT_EQ(test::ReadFileBytes(Path()), EncodeIPRecords(expected));

    // Reloaded, the book shows the same entries.
    Dlg again(nullptr, Folder());
    EXPECT_EQ(again.Book().Entries(), expected);
}

TEST_F(AddressBookDialogTest, RefusalsShowTheirTexts)
{
    Dlg d(nullptr, Folder()); // no file: an empty book
    ASSERT_TRUE(d.Loaded());
    d.show();
    // On an empty book EDIT and DELETE are each refused with 4052 and SELECT with 4050, in that
    // order.
    d.Button(Dlg::IDC_EDIT)->click();
    d.Button(Dlg::IDC_DELETE)->click();
    d.Button(Dlg::IDC_SELECT)->click();
    d.Button(Dlg::IDC_ADD)->click();
    // Port 0 is refused with 4053 and the row stays open; the next ADD retypes all four edits, and
    // an empty user is refused with 4079.
    TypeEntry(d, "u", "1.2.3.4", "0", "");
    d.Button(Dlg::IDC_ROW_OK)->click();
    d.Button(Dlg::IDC_ADD)->click();
    TypeEntry(d, "", "1.2.3.4", "80", "");
    d.Button(Dlg::IDC_ROW_OK)->click();
    EXPECT_EQ(m_notes.Shown(), (std::vector<std::string>{Text(4052), Text(4052), Text(4050), Text(4053), Text(4079)}));
    EXPECT_EQ(d.Book().Count(), 0);
    EXPECT_EQ(d.result(), 0); // still open
}

// A refused port keeps the row open with the typed texts; the retry mends the
// port alone and stores the user name once. The next ADD starts from empty edits.
TEST_F(AddressBookDialogTest, RetryAfterARefusedAddKeepsTheTypedTextsAndTheNextAddStartsEmpty)
{
    Dlg d(nullptr, Folder());
    ASSERT_TRUE(d.Loaded());
    d.show();
    d.Button(Dlg::IDC_ADD)->click();
    for (const auto &[id, text] : {std::pair{Dlg::IDC_USER, "admin"}, std::pair{Dlg::IDC_IP, "10.1.1.1"},
                                   std::pair{Dlg::IDC_PORT, "65000"}, std::pair{Dlg::IDC_COMMENT, "hall"}})
        QTest::keyClicks(d.Edit(id), QString::fromUtf8(text));
    // 65000 is refused with 4053 just as 0 is, while 8080 below is stored.
    d.Button(Dlg::IDC_ROW_OK)->click();
    EXPECT_EQ(m_notes.Shown(), std::vector<std::string>{Text(4053)});
    EXPECT_EQ(d.Book().Count(), 0);
    EXPECT_TRUE(d.Edit(Dlg::IDC_USER)->isVisible());
    EXPECT_EQ(d.Edit(Dlg::IDC_USER)->text(), QStringLiteral("admin"));
    EXPECT_EQ(d.Edit(Dlg::IDC_COMMENT)->text(), QStringLiteral("hall"));

    // Only the port is retyped; user, address and comment are the texts kept from the refused try.
    d.Edit(Dlg::IDC_PORT)->clear();
    QTest::keyClicks(d.Edit(Dlg::IDC_PORT), QStringLiteral("8080"));
    d.Button(Dlg::IDC_ROW_OK)->click();
    ASSERT_EQ(d.Book().Count(), 1);
    EXPECT_EQ(d.Book().Entries()[0], (IPRecord{"admin", "10.1.1.1", "hall", 8080}));
    EXPECT_FALSE(d.Edit(Dlg::IDC_USER)->isVisible());

    // After an entry is stored the next ADD starts empty, so typing admin gives admin and not
    // adminadmin.
    d.Button(Dlg::IDC_ADD)->click();
    for (int id : {Dlg::IDC_USER, Dlg::IDC_IP, Dlg::IDC_PORT, Dlg::IDC_COMMENT})
        EXPECT_TRUE(d.Edit(id)->text().isEmpty()) << id;
    QTest::keyClicks(d.Edit(Dlg::IDC_USER), QStringLiteral("admin"));
    EXPECT_EQ(d.Edit(Dlg::IDC_USER)->text(), QStringLiteral("admin"));
}

TEST_F(AddressBookDialogTest, EndingsGiveTheirResultsAndRewriteTheBook)
{
    const struct {
        const char *name;
        int result;
    } cases[] = {{"CANCEL button", Dlg::kResultOk}, {"Escape", Dlg::kResultCancel}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        WriteBook(2);
        test::WriteFileBytes(Path(), test::ReadFileBytes(Path()) + std::string(200, 'z')); // 1000 bytes
        Dlg d(nullptr, Folder());
        d.show();
        EXPECT_EQ(d.Book().Count(), 2);
        if (c.result == Dlg::kResultOk)
            d.Button(Dlg::IDC_CANCEL_LABELLED)->click();
        else
            QTest::keyClick(&d, Qt::Key_Escape);
        EXPECT_EQ(d.result(), c.result);
        // WriteBook(2) wrote 800 bytes, so the rewrite drops exactly the 200 appended bytes,
        // whichever way the dialog ended.
        EXPECT_EQ(test::ReadFileBytes(Path()).size(), 800u);
    }
}

TEST_F(AddressBookDialogTest, BadFileEndsAtOnceAndStaysAsItWas)
{
    WriteBook(2);
    std::string bytes = test::ReadFileBytes(Path());
    // Overwrites the byte 132 bytes into the second half of the 800-byte file; exec must then end
    // at once with kResultError and leave the file as it is, changed byte included.
    bytes[400 + 132] = 0x4D;
    test::WriteFileBytes(Path(), bytes);
    {
        Dlg d(nullptr, Folder());
        EXPECT_EQ(d.exec(), Dlg::kResultError);
    }
    EXPECT_EQ(test::ReadFileBytes(Path()), bytes);
}

// A book is written back whole when the dialog ends. A save that cannot
// write (here the program folder moved away while the book was open) says
// why, and the book on disc stays as it was.
TEST_F(AddressBookDialogTest, ASaveThatCannotWriteSaysSoAndKeepsTheBook)
{
    const std::string folder = m_dir / "app";
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    const std::string book = EncodeIPRecords({{"u", "10.0.0.1", "", 80}});
    test::WriteFileBytes(folder + "/IPRecord.dat", book);
    {
        Dlg d(nullptr, folder + "/");
        ASSERT_TRUE(d.Loaded());
        // Moving the folder after the load makes the final save fail: exactly one message is
        // shown, it names the old path, and the moved book is unchanged.
        ASSERT_EQ(::rename(folder.c_str(), (m_dir / "moved").c_str()), 0);
        d.Button(Dlg::IDC_CANCEL_LABELLED)->click();
    }
    const std::vector<std::string> shown = m_notes.Shown();
    ASSERT_EQ(shown.size(), 1u);
    // rfind from position 0 returns 0 only when the text starts with that sentence.
    EXPECT_EQ(shown[0].rfind("The address book was not saved; the previous IPRecord.dat is kept.\n", 0), 0u) << shown[0];
    EXPECT_NE(shown[0].find(folder + "/IPRecord.dat"), std::string::npos) << shown[0];
    EXPECT_EQ(test::ReadFileBytes(m_dir / "moved/IPRecord.dat"), book);
}

TEST_F(AddressBookDialogTest, ScrollBarMovesTheCommonSelectionWithinTheBook)
{
    WriteBook(12);
    Dlg d(nullptr, Folder());
    d.show();
    QScrollBar *bar = d.ScrollBar();
    EXPECT_TRUE(bar->isEnabled());
    EXPECT_EQ(bar->value(), 11);
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd); // at the last row: stays
    EXPECT_EQ(Rows(d), (std::vector<int>{11, 11, 11, 11}));
    // A page step is five rows: 11 goes to 6, and one single step after that gives 5.
    bar->triggerAction(QAbstractSlider::SliderPageStepSub);
    EXPECT_EQ(Rows(d), (std::vector<int>{6, 6, 6, 6}));
    bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
    EXPECT_EQ(d.Book().Selected(), 5);
    d.List(2)->setCurrentRow(8);
    EXPECT_EQ(bar->value(), 8);
    bar->triggerAction(QAbstractSlider::SliderPageStepAdd); // clamps to the last row
    EXPECT_EQ(Rows(d), (std::vector<int>{11, 11, 11, 11}));

    // Ten entries or fewer: no scrolling.
    d.List(0)->setCurrentRow(0);
    // Two deletes from row 0 leave 10 entries, which disables the bar.
    d.Button(Dlg::IDC_DELETE)->click();
    d.Button(Dlg::IDC_DELETE)->click();
    EXPECT_EQ(d.Book().Count(), 10);
    EXPECT_FALSE(bar->isEnabled());
}

TEST_F(AddressBookDialogTest, DeletingTheOnlyEntryLeavesNoSelectionAndAnEmptyFile)
{
    WriteBook(1);
    {
        Dlg d(nullptr, Folder());
        d.show();
        d.Button(Dlg::IDC_DELETE)->click();
        // With the only entry gone every list reports -1, SELECT is refused with 4050, and the
        // rewritten file has zero bytes.
        EXPECT_EQ(Rows(d), (std::vector<int>{-1, -1, -1, -1}));
        d.Button(Dlg::IDC_SELECT)->click();
        EXPECT_EQ(m_notes.Shown(), std::vector<std::string>{Text(4050)});
        d.Button(Dlg::IDC_CANCEL_LABELLED)->click();
    }
    EXPECT_EQ(test::ReadFileBytes(Path()), "");
}

} // namespace

// The window keeps its size through ADD, OK and EDIT, and every list stays as
// wide as its column of entries, so a selection covers its whole cell.
TEST_F(AddressBookDialogTest, TheWindowKeepsItsSizeAndTheListsTheirColumns)
{
    WriteBook(3);
    Dlg d(nullptr, Folder());
    d.show();
    // Pending layout events are run before the size is taken, and again before each comparison.
    QCoreApplication::processEvents();
    const QSize opened = d.size();
    const auto expectSame = [&](const char *state) {
        SCOPED_TRACE(state);
        QCoreApplication::processEvents();
        EXPECT_EQ(d.size(), opened);
        for (int i = 0; i < 4; ++i) {
            const QListWidget *list = d.List(i);
            // A viewport exactly as wide as its grid cell means that a selection spans the whole
            // visible width.
            EXPECT_EQ(list->viewport()->width(), list->gridSize().width()) << "list " << i;
        }
    };
    expectSame("opened");
    d.Button(Dlg::IDC_ADD)->click();
    expectSame("adding");
    TypeEntry(d, "newuser", "dvr.example", "8080", "lobby");
    d.Button(Dlg::IDC_ROW_OK)->click();
    expectSame("added");
    // EDIT followed by OK with unchanged edits must keep the size too.
    d.Button(Dlg::IDC_EDIT)->click();
    expectSame("editing");
    d.Button(Dlg::IDC_ROW_OK)->click();
    expectSame("edited");
}
