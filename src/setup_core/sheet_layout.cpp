/*
 * Picks a product's page tree layout, finds where a caption hangs and what the frame shows for it,
 * and takes components off escaped page paths. It also computes the sheet's placement, its
 * sub-areas and its bottom buttons from plain sizes and a scale. The layout kind feeds
 * PageTreeRows, FindPageTreeRow and FrameCaptionOf. The geometry functions keep no state and only
 * return rectangles and points for the sheet's widgets to apply.
 */
#include "setup_core/sheet_layout.h"

#include <array>

namespace vexlo {
namespace {

// Every layout holds the same captions under the same parents; the frame
// captions are the DVR layout's alone.
constexpr std::array<PageTreeRow, 20> kRows = {{
    {"Network", nullptr, nullptr},
    {"DDNS", "Network", nullptr},
    {"Mail", "Network", nullptr},
    {"FTP", "Network", nullptr},
    {"Server Time Config", "Network", nullptr},
    {"DVR", nullptr, "DVR-CAMERA"},
    {"Device", "DVR", "DVR-Device"},
    {"Detection", "DVR", "DVR-Detection"},
    {"Network Backup", "DVR", "DVR-Network Backup"},
    {"Search List", "DVR", "DVR-Search List"},
    {"Timer Record", "DVR", "DVR-Timer Record"},
    {"Date", "DVR", "DVR-Date"},
    {"Record Setting", "DVR", "DVR-Record"},
    {"Alarm", nullptr, nullptr},
    {"Alarm List", "Alarm", nullptr},
    {"General", nullptr, nullptr},
    {"Account", "General", nullptr},
    {"Peripheral", "General", nullptr},
    {"Online User Info", "General", nullptr},
    {"File Path", "General", nullptr},
}};

} // namespace

PageTreeLayoutKind PageTreeLayoutOf(std::string_view productId)
{
    // The tests run in order, so the fixed IDs win before the family tests. An ID matching none of
    // them gets None, and so an empty tree.
    if (productId == "K3T1")
        return PageTreeLayoutKind::VideoServer;
    if (productId == "K9P2" || productId == "K9P4" || productId == "K9P6")
        return PageTreeLayoutKind::Dvr;
    if (ModelFamilyOf(productId) == ModelFamily::D)
        return PageTreeLayoutKind::FamilyD;
    if (ModelFamilyOf(productId) == ModelFamily::C)
        return PageTreeLayoutKind::FamilyC;
    return PageTreeLayoutKind::None;
}

std::span<const PageTreeRow> PageTreeRows(PageTreeLayoutKind kind)
{
    // Every kind but None shares the same rows; only FrameCaptionOf tells the Dvr kind apart.
    if (kind == PageTreeLayoutKind::None)
        return {};
    return kRows;
}

const PageTreeRow *FindPageTreeRow(PageTreeLayoutKind kind, std::string_view caption)
{
    for (const PageTreeRow &row : PageTreeRows(kind))
        if (caption == row.caption)
            return &row;
    return nullptr;
}

std::string FrameCaptionOf(PageTreeLayoutKind kind, std::string_view itemText)
{
    const PageTreeRow *row = FindPageTreeRow(kind, itemText);
    // Only the Dvr kind uses frameCaption. "Device" gives "DVR-Device" under Dvr but "Device"
    // under FamilyC, and a caption with no row comes back as given.
    if (kind == PageTreeLayoutKind::Dvr && row && row->frameCaption)
        return row->frameCaption;
    return std::string(itemText);
}

std::string SplitPathHead(std::string &path)
{
    size_t pos = 0;
    size_t separator = std::string::npos;
    // Counts the backslashes just before each "::"; an odd count means the first colon is escaped.
    // In `a\::b` one backslash escapes it and the search moves on. In `a\\::b` the pair escapes
    // itself, and the head is `a\\`.
    while ((pos = path.find("::", pos)) != std::string::npos) {
        size_t slashes = 0;
        // `slashes < pos` stops the count at the string's start, so the index pos-1-slashes never
        // goes below zero.
        while (slashes < pos && path[pos - 1 - slashes] == '\\')
            ++slashes;
        if (slashes % 2 == 0) {
            separator = pos;
            break;
        }
        // Moving on by one, not two, still finds a separator that starts on the second colon, as
        // in ":::".
        ++pos; // escaped: search on one character after its start
    }
    std::string head;
    if (separator == std::string::npos) {
        // Without a separator the whole path becomes the head. Clearing after the move gives the
        // caller a known empty path.
        head = std::move(path);
        path.clear();
    } else {
        head = path.substr(0, separator);
        // The separator's two characters go with the head, so "a::b::c" leaves "b::c" for the next
        // call.
        path.erase(0, separator + 2);
    }
    // Left to right, each escape once; written into a new string, which g++ 12
    // at -O3 also reads without a false overlap warning on replace().
    const auto replaceAll = [](const std::string &text, std::string_view from, std::string_view to) {
        std::string out;
        out.reserve(text.size());
        size_t start = 0;
        for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, start)) {
            out.append(text, start, at - start);
            out.append(to);
            start = at + from.size();
        }
        out.append(text, start, std::string::npos);
        return out;
    };
    // The order matters. With three backslashes before "::", the first pass takes the last
    // backslash with the colons and the second turns the remaining pair into one, leaving `\::`.
    return replaceAll(replaceAll(head, "\\::", "::"), "\\\\", "\\");
}

std::string CaptionPanelText(std::string_view productId)
{
    // Products listed in no branch get an empty text, and the panel then shows nothing.
    if (productId == "K3T1" || ModelFamilyOf(productId) == ModelFamily::C)
        return "Video Server";
    if (productId == "K9P2")
        return "16CH DVR";
    if (productId == "K9P4")
        return "8CH DVR";
    if (productId == "K9P6")
        return "4CH DVR";
    if (ModelFamilyOf(productId) == ModelFamily::D)
        return "DVR Setting";
    return {};
}

SheetPlacement PlaceSheet(int x, int y, int mainWidth, int mainHeight, int sheetWidth, int sheetHeight,
                          int workWidth, int workHeight)
{
    // The first choice keeps the main window where it is and puts the sheet just right of it,
    // overlapping by 2. With x 100, main 600, sheet 500 and work 1920: 1200 fits, so the sheet
    // goes to x 698 at the same y.
    if (x + mainWidth + sheetWidth <= workWidth)
        return {x, y, x + mainWidth - 2, y};
    // The pair fits only after moving. It is centred across the work area, the main window is
    // centred vertically, and the sheet stays level with it.
    if (mainWidth + sheetWidth <= workWidth) {
        const int cx = (workWidth - (mainWidth + sheetWidth)) >> 1;
        const int cy = (workHeight - mainHeight) >> 1;
        return {cx, cy, cx + mainWidth - 2, cy};
    }
    // Neither placement fits. The main window stays, and the sheet alone is centred, its top kept
    // at 0 or more.
    const int sy = (workHeight - sheetHeight) >> 1;
    return {x, y, (workWidth - sheetWidth) >> 1, sy < 0 ? 0 : sy};
}

SheetAreas SheetAreasOf(PixelRect pageArea, int sheetWidth, int sheetHeight, float scale, int treeWidth)
{
    SheetAreas a;
    a.tree = pageArea;
    // The tree keeps the page area's left and top and is treeWidth-5 wide. It reaches 28 scaled
    // pixels below the page area: 42 at scale 1.5.
    a.tree.right = pageArea.left + treeWidth - 5;
    a.tree.bottom = pageArea.bottom + static_cast<int>(28 * scale);
    // The progress area starts 15 right of the tree and 15 below the page area. It is 25 tall and
    // stops 15 short of the sheet's right edge.
    a.progress = {a.tree.right + 15, pageArea.bottom + 15, sheetWidth - 15, pageArea.bottom + 40};
    // The caption panel sits 10 below the tree, inset 2 on each side, and ends 40 above the
    // sheet's bottom.
    a.captionPanel = {a.tree.left + 2, a.tree.bottom + 10, a.tree.right - 2, sheetHeight - 40};
    return a;
}

std::vector<SheetButton> SheetButtonsOf(ModelFamily family, int clientWidth, int clientHeight, float scale)
{
    // Every offset and size is scaled and truncated on its own. At scale 1.25 the EXIT button's
    // left is clientWidth-425, its width 100, and its top clientHeight-33.
    const auto scaled = [scale](int v) { return static_cast<int>(v * scale); };
    const int top = clientHeight - scaled(27);
    const auto button = [&](int id, const char *text, int offset) {
        const int left = clientWidth - scaled(offset);
        return SheetButton{id, text, {left, top, left + scaled(80), top + scaled(22)}};
    };
    // Buttons are placed by their distance from the client's right edge: EXIT 340, REBOOT 220,
    // APPLY 100, each 80 wide. The vector therefore lists them left to right.
    std::vector<SheetButton> buttons = {button(kButtonExit, "EXIT", 340)};
    if (family == ModelFamily::B || family == ModelFamily::C)
        buttons.push_back(button(kButtonReboot, "REBOOT", 220));
    if (family != ModelFamily::None)
        buttons.push_back(button(kButtonApply, "APPLY", 100));
    return buttons;
}

} // namespace vexlo
