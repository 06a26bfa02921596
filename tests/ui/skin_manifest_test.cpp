#include "ui/skin_manifest.h"

#include "platform/paths.h"
#include "support/qt_app.h"
#include "support/temp_dir.h"
#include "ui/skin.h"

#include <QImage>

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

using namespace vexlo;

namespace {

// The build draws the skins beside the programs (bin/BMP); every name the
// windows load must be there, spelled exactly, as a 24-bit bitmap of its size.
TEST(SkinFiles, EveryNameInTheTableIsBuiltAsA24BitBitmapOfItsSize)
{
    std::set<std::string> names;
    for (const skins::Entry &skin : skins::kSkinTable) {
        SCOPED_TRACE(skin.name);
        EXPECT_TRUE(names.insert(skin.name).second) << "listed twice";
        const std::string path = ProgramFolder() + skin.name;
        const std::string bytes = test::ReadFileBytes(path);
        ASSERT_GE(bytes.size(), 30u) << path << " missing";
        EXPECT_EQ(bytes.substr(0, 2), "BM");
        EXPECT_EQ(static_cast<uint8_t>(bytes[28]) | static_cast<uint8_t>(bytes[29]) << 8, 24); // bits per pixel
        const QImage image(QString::fromStdString(path));
        EXPECT_EQ(image.size(), QSize(skin.width, skin.height));
    }
}

TEST(SkinFiles, WindowTablesUseOnlyListedNames)
{
    std::set<std::string> listed;
    for (const skins::Entry &skin : skins::kSkinTable)
        listed.insert(skin.name);
    std::vector<const char *> used(std::begin(skins::kLoginFrame), std::end(skins::kLoginFrame));
    used.insert(used.end(), std::begin(skins::kLoginDigits), std::end(skins::kLoginDigits));
    used.insert(used.end(), std::begin(skins::kLoginIcons), std::end(skins::kLoginIcons));
    used.insert(used.end(), std::begin(skins::kLoginShippedOnly), std::end(skins::kLoginShippedOnly));
    for (const skins::ButtonFaces &b : skins::kLoginButtons)
        used.insert(used.end(), {b.flat, b.focus, b.selected});
    for (const char *name : used)
        EXPECT_TRUE(listed.count(name)) << name;
    // The faces of each button differ, so a person can tell them apart.
    for (const skins::ButtonFaces &b : skins::kLoginButtons) {
        SCOPED_TRACE(b.flat);
        const QImage flat(QString::fromStdString(ProgramFolder() + b.flat));
        const QImage focus(QString::fromStdString(ProgramFolder() + b.focus));
        const QImage selected(QString::fromStdString(ProgramFolder() + b.selected));
        EXPECT_NE(flat, focus);
        EXPECT_NE(flat, selected);
        EXPECT_NE(focus, selected);
    }
}

// A skin is decoded once per resolved path: a second load needs no file, while
// the same name under another program folder is read from that folder.
TEST(SkinFiles, LoadsAreKeptByResolvedPath)
{
    test::TempDir first, second;
    QImage image(3, 2, QImage::Format_RGB888);
    image.fill(Qt::red);
    std::filesystem::create_directory(first / "BMP");
    ASSERT_TRUE(image.save(QString::fromStdString(first / "BMP/cached.bmp"), "BMP"));
    {
        test::ScopedEnv env("VEXLO_PROGRAM_FOLDER", first.Path() + "/");
        EXPECT_TRUE(LoadSkinPixmap("BMP/missing.bmp").isNull());
        EXPECT_EQ(LoadSkinPixmap("BMP/cached.bmp").size(), QSize(3, 2));
        std::filesystem::remove(first / "BMP/cached.bmp");
        EXPECT_EQ(LoadSkinPixmap("BMP/cached.bmp").size(), QSize(3, 2));
        // A failed read is tried again once the file is there.
        ASSERT_TRUE(image.save(QString::fromStdString(first / "BMP/missing.bmp"), "BMP"));
        EXPECT_EQ(LoadSkinPixmap("BMP/missing.bmp").size(), QSize(3, 2));
    }
    test::ScopedEnv env("VEXLO_PROGRAM_FOLDER", second.Path() + "/");
    EXPECT_TRUE(LoadSkinPixmap("BMP/cached.bmp").isNull());
}

} // namespace
