/*
 * Tests the folder picker and its helpers: mount-table parsing, the check for network file
 * systems, and folder labels. The fixture builds a small folder tree in a temporary folder and
 * gives the dialog one fixed volume rooted there. Each tree test expands items with setExpanded,
 * then checks the children's labels, the path an item stands for, which item is selected, and what
 * GetPath returns after Ok. The unreadable folder and the symbolic link in the tree are there to
 * test the edge cases of listing.
 */
#include "ui/dlg_get_path.h"

#include "support/qt_app.h"
#include "support/temp_dir.h"

#include <QPushButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

using namespace vexlo;
namespace fs = std::filesystem;

namespace {

TEST(MountTable, ParsesLinesDecodesEscapesAndPicksNetworkTypes)
{
    // Five lines, one of them with too few fields. "\\040" is the mount table's octal escape for a
    // space, so the second line must come back with real spaces. cifs and nfs4 are the network
    // types here; ext4 and tmpfs are not.
    const std::string text = "/dev/sda1 / ext4 rw,relatime 0 0\n"
                             "//nas/Video\\040Share /mnt/video\\040share cifs rw 0 0\n"
                             "broken-line\n"
                             "server:/export /mnt/nfs nfs4 rw 0 0\n"
                             "tmpfs /run tmpfs rw 0 0\n";
    const std::vector<MountEntry> mounts = ParseMountTable(text);
    // Four entries, because "broken-line" is dropped rather than kept half-filled.
    ASSERT_EQ(mounts.size(), 4u);
    EXPECT_EQ(mounts[1].source, "//nas/Video Share");
    EXPECT_EQ(mounts[1].mountPoint, "/mnt/video share");
    std::vector<std::string> network;
    for (const MountEntry &m : mounts)
        if (IsNetworkFileSystem(m.type))
            network.push_back(m.mountPoint);
    EXPECT_EQ(network, (std::vector<std::string>{"/mnt/video share", "/mnt/nfs"}));
}

TEST(FolderLabel, NamesWithoutLowerCaseAreCapitalised)
{
    const struct {
        const char *name, *label;
    } cases[] = {{"DATA", "Data"}, {"Data2", "Data2"}, {"C:", "C:"}, {"2024", "2024"}, {"a", "a"}, {"", ""}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FolderLabel(c.name), c.label);
    }
}

class FolderPickerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Beside ordinary folders: "closed" is made unreadable, "mnt-share" later serves as a
        // network volume, "file.txt" checks that files are left out, and "linked" checks that a
        // link to a folder is listed.
        for (const char *d : {"DATA", "DATA/Clips", "Data2", "empty", "closed", "mnt-share", "mnt-share/inside"})
            fs::create_directory(m_dir / d);
        test::WriteFileBytes(m_dir / "file.txt", "x");
        fs::create_directory_symlink(m_dir / "DATA", m_dir / "linked");
        ::chmod((m_dir / "closed").c_str(), 0);
        // One fixed volume at the temporary folder, so topLevelItem(0) is that folder in every
        // test that keeps these sources.
        m_sources.volumes = {{m_dir.Path(), CDlgGetPath::VolumeKind::Fixed}};
    }
    // Gives back the permissions SetUp took from "closed".
    void TearDown() override { ::chmod((m_dir / "closed").c_str(), 0755); }

    // First child whose shown label (column 0) equals `label`; null when none does.
    static QTreeWidgetItem *Child(QTreeWidgetItem *parent, const QString &label)
    {
        for (int i = 0; i < parent->childCount(); ++i)
            if (parent->child(i)->text(0) == label)
                return parent->child(i);
        return nullptr;
    }
    static QStringList Labels(QTreeWidgetItem *parent)
    {
        QStringList labels;
        for (int i = 0; i < parent->childCount(); ++i)
            labels << parent->child(i)->text(0);
        return labels;
    }
    QTreeWidgetItem *Volume(CDlgGetPath &dlg)
    {
        return dlg.Tree()->topLevelItem(0);
    }

    test::TempDir m_dir;
    CDlgGetPath::Sources m_sources;
};

TEST_F(FolderPickerTest, OkWithNothingSelectedKeepsTheStartPath)
{
    CDlgGetPath dlg(nullptr, m_sources);
    // A path that does not exist: with nothing chosen, Ok returns it unchanged, trailing slash
    // included.
    dlg.SetPath("/start/here/");
    dlg.show();
    EXPECT_TRUE(dlg.OkButton()->isEnabled());
    dlg.OkButton()->click();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.GetPath(), "/start/here/");
}

TEST_F(FolderPickerTest, ExpandingListsRealFolderNamesAndPathsUseThem)
{
    CDlgGetPath dlg(nullptr, m_sources);
    dlg.show();
    QTreeWidgetItem *volume = Volume(dlg);
    ASSERT_NE(volume, nullptr);
    volume->setExpanded(true);
    // Directories only (the symbolic link to one included), sorted by label.
    EXPECT_EQ(Labels(volume), (QStringList{QStringLiteral("closed"), QStringLiteral("Data"), QStringLiteral("Data2"),
                                           QStringLiteral("empty"), QStringLiteral("linked"),
                                           QStringLiteral("mnt-share")}));
    EXPECT_EQ(dlg.Tree()->selectedItems().value(0), volume); // a first expansion selects the item
    QTreeWidgetItem *data = Child(volume, QStringLiteral("Data"));
    ASSERT_NE(data, nullptr);
    // The path is built from the real name "DATA", not from the label "Data", and ends with a
    // slash.
    EXPECT_EQ(CDlgGetPath::GetItemPath(data), m_dir / "DATA/");
    data->setExpanded(true);
    QTreeWidgetItem *clips = Child(data, QStringLiteral("Clips"));
    ASSERT_NE(clips, nullptr);
    // Clips has no subfolders, yet it shows an expand mark until it is expanded. The mark is only
    // settled by that expansion.
    EXPECT_EQ(clips->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);
    clips->setExpanded(true); // no subfolders: the expand mark goes, the item is selected
    EXPECT_EQ(clips->childIndicatorPolicy(), QTreeWidgetItem::DontShowIndicator);
    EXPECT_EQ(dlg.Tree()->selectedItems().value(0), clips);
    dlg.OkButton()->click();
    EXPECT_EQ(dlg.GetPath(), m_dir / "DATA/Clips/");
}

TEST_F(FolderPickerTest, UnreadableFolderLosesItsExpandMark)
{
    // Mode 0 does not stop root from reading the folder, so the case cannot fail for root.
    if (::geteuid() == 0)
        GTEST_SKIP() << "permissions do not bind the super-user";
    CDlgGetPath dlg(nullptr, m_sources);
    // The dialog is never shown here; expanding still lists the folder.
    QTreeWidgetItem *volume = Volume(dlg);
    volume->setExpanded(true);
    QTreeWidgetItem *closed = Child(volume, QStringLiteral("closed"));
    ASSERT_NE(closed, nullptr);
    closed->setExpanded(true);
    EXPECT_EQ(closed->childIndicatorPolicy(), QTreeWidgetItem::DontShowIndicator);
    EXPECT_EQ(dlg.Tree()->selectedItems().value(0), closed);
}

// The tree starts from what a Linux user has: the home folder first, then the
// root and the mounted volumes, a network file system among them; no Windows
// places. Each can be chosen.
TEST_F(FolderPickerTest, TreeStartsFromHomeRootAndMountedVolumes)
{
    // The home folder is set apart from the volumes. The network volume is first in the sources,
    // yet it is expected last at the top level, after "/" and the fixed volume.
    m_sources.home = m_dir / "Data2";
    m_sources.volumes = {{m_dir / "mnt-share", CDlgGetPath::VolumeKind::Network},
                         {"/", CDlgGetPath::VolumeKind::Fixed},
                         {m_dir.Path(), CDlgGetPath::VolumeKind::Fixed}};
    CDlgGetPath dlg(nullptr, m_sources);
    dlg.show();
    QStringList top;
    for (int i = 0; i < dlg.Tree()->topLevelItemCount(); ++i)
        top << QString::fromStdString(CDlgGetPath::GetItemPath(dlg.Tree()->topLevelItem(i)));
    EXPECT_EQ(top, (QStringList{QString::fromStdString(m_dir / "Data2/"), QStringLiteral("/"),
                                QString::fromStdString(m_dir.Path() + "/"),
                                QString::fromStdString(m_dir / "mnt-share/")}));
    // Searches every level, not just the top.
    EXPECT_TRUE(dlg.Tree()->findItems(QStringLiteral("Network Neighborhood"), Qt::MatchRecursive).isEmpty());

    // Index 3 is the network volume, by the order checked above.
    QTreeWidgetItem *share = dlg.Tree()->topLevelItem(3);
    share->setExpanded(true);
    EXPECT_EQ(Labels(share), QStringList{QStringLiteral("inside")});
    // Choosing a top-level item alone enables Ok, and the path is that volume's own path.
    dlg.Tree()->setCurrentItem(share);
    EXPECT_TRUE(dlg.OkButton()->isEnabled());
    dlg.OkButton()->click();
    EXPECT_EQ(dlg.GetPath(), m_dir / "mnt-share/");
}

} // namespace
