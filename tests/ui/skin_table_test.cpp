// The drawn skins as a user meets them: two different buttons of the windows
// that show together never carry the same label, no button face is blank, and
// the chosen channel's face stands apart from the others and from a disabled
// one. (Labels too small to read fail the build: skingen refuses them.)
#include "platform/paths.h"
#include "support/qt_app.h"
#include "ui/client_font.h"
#include "ui/skin.h"
#include "ui/skin_manifest.h"

#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <set>
#include <string>

using namespace vexlo;
using namespace vexlo::skins;

namespace {

// One button whatever its face, layout family or resolution set: the file
// name without folder, extension, family prefix and face suffix.
std::string ButtonOf(std::string name)
{
    name = name.substr(name.rfind('/') + 1);
    name = name.substr(0, name.rfind('.'));
    for (char &c : name)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const char *prefix : {"n_vga_", "p_vga_", "n_qvga_", "p_qvga_", "vga_"})
        if (name.rfind(prefix, 0) == 0)
            name.erase(0, std::string(prefix).size());
    for (const char *suffix : {"_over", "_a", "_down", "_enable", "_disable"}) {
        const std::string s(suffix);
        if (name.size() > s.size() && name.compare(name.size() - s.size(), s.size(), s) == 0)
            name.erase(name.size() - s.size());
    }
    return name;
}

bool IsButton(const Entry &e)
{
    return e.draw == Draw::Button || e.draw == Draw::RoundButton;
}

int Distance(QRgb a, QRgb b)
{
    return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
}

QImage Load(const Entry &e)
{
    return QImage(QString::fromStdString(SkinPath(e.name))).convertToFormat(QImage::Format_RGB32);
}

} // namespace

// The main window, its pop-ups and the camera bar show together; the login
// window stands alone.
TEST(SkinTable, DifferentButtonsShownTogetherNeverShareALabel)
{
    std::map<std::string, std::set<std::string>> buttonsByLabel;
    for (const Entry &e : kSkinTable) {
        if (!IsButton(e) || std::string(e.name).rfind("BMP/LOGIN/", 0) == 0)
            continue;
        if (e.face == Face::Normal || e.face == Face::Chosen)
            buttonsByLabel[e.motif].insert(ButtonOf(e.name));
    }
    ASSERT_GT(buttonsByLabel.size(), 50u);
    for (const auto &[label, buttons] : buttonsByLabel) {
        std::string names;
        for (const std::string &b : buttons)
            names += b + " ";
        EXPECT_EQ(buttons.size(), 1u) << "label \"" << label << "\" on " << names;
    }
}

// Every face shows an icon or a label: somewhere inside the plate a pixel
// stands out clearly from the plate around the middle.
TEST(SkinTable, NoButtonFaceIsBlank)
{
    int checked = 0;
    for (const Entry &e : kSkinTable) {
        if (!IsButton(e))
            continue;
        const QImage image = Load(e);
        ASSERT_FALSE(image.isNull()) << e.name << " missing under " << ProgramFolder();
        const int w = image.width(), h = image.height();
        const QRgb plate = image.pixel(2, h / 2); // left of the middle, inside the rim
        int strongest = 0;
        for (int y = h / 4; y < h - h / 4; ++y)
            for (int x = w / 4; x < w - w / 4; ++x)
                strongest = std::max(strongest, Distance(image.pixel(x, y), plate));
        EXPECT_GE(strongest, 120) << e.name << " (" << e.motif << ") looks blank";
        ++checked;
    }
    EXPECT_GT(checked, 300);
}

// The channel on show, the channels not on show and a disabled key look
// different from each other; the key colour round a plate is left out when
// the windows load it.
TEST(SkinTable, ChosenChannelStandsApartAndPlatesAreCutOut)
{
    auto middle = [](const char *name) {
        const QImage image(QString::fromStdString(SkinPath(name)));
        EXPECT_FALSE(image.isNull()) << name;
        return image.isNull() ? QRgb(0) : image.pixel(3, image.height() / 2);
    };
    const QRgb chosen = middle(kStripChannelFaces[3][0]);
    const QRgb other = middle(kStripChannelFaces[3][2]);
    const QRgb disabled = middle(kFunctionDisabledFaces[3][0]);
    EXPECT_GE(Distance(chosen, other), 150);
    EXPECT_GE(Distance(chosen, disabled), 150);
    EXPECT_GE(Distance(other, disabled), 40);

    const QPixmap loaded = LoadSkinPixmap(kStripChannelFaces[3][2]);
    ASSERT_FALSE(loaded.isNull());
    const QImage mask = loaded.mask().toImage();
    ASSERT_FALSE(mask.isNull());
    EXPECT_EQ(mask.pixelIndex(0, 0), 0);                                  // the corner is left out
    EXPECT_EQ(mask.pixelIndex(loaded.width() / 2, loaded.height() / 2), 1); // the plate is drawn
}

// Every window carries the program's own icon, drawn by skingen.
TEST(SkinTable, WindowsCarryTheProgramsIcon)
{
    const QIcon before = QApplication::windowIcon();
    ApplyClientIcon();
    QWidget window;
    const QImage icon = window.windowIcon().pixmap(64, 64).toImage();
    const QImage drawn(QString::fromStdString(SkinPath(kAppIcon)));
    ASSERT_FALSE(drawn.isNull()) << kAppIcon;
    EXPECT_EQ(icon.convertToFormat(QImage::Format_RGB32), drawn.convertToFormat(QImage::Format_RGB32));
    QApplication::setWindowIcon(before);
}
