// The setup sheet's decisions over plain data: which pages a model family gets
// and in which order, where each page hangs in the page tree, what the caption
// panel says, where the sheet and its buttons go. The sheet's widgets apply them.
#pragma once

#include "core/helpers.h"
#include "setup_core/setup_page_set.h"
#include "setup_core/sheet_progress.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vexlo {

// ---- Page tree ----

enum class PageTreeLayoutKind { None, VideoServer, Dvr, FamilyD, FamilyC };
// K3T1: the video server's; K9P2/K9P4/K9P6: the DVR's; then family D, family C.
PageTreeLayoutKind PageTreeLayoutOf(std::string_view productId);

struct PageTreeRow {
    const char *caption;
    const char *parentCaption;  // null for a top item
    const char *frameCaption;   // the DVR layout's caption bar text instead of the item's; null for none
};
// The 20 rows of a layout; none for PageTreeLayoutKind::None.
std::span<const PageTreeRow> PageTreeRows(PageTreeLayoutKind kind);
// The row of `caption` (exact, case-sensitive), or null.
const PageTreeRow *FindPageTreeRow(PageTreeLayoutKind kind, std::string_view caption);

// What the frame's caption bar shows for the item `itemText`: the DVR layout's
// own caption for its DVR pages, else the item's text.
std::string FrameCaptionOf(PageTreeLayoutKind kind, std::string_view itemText);

// Takes the first component off a page path: the separator is "::" preceded by
// an even number of backslashes; in the head "\::" becomes "::", then "\\"
// becomes "\". Without a separator the whole path is the head and `path` empties.
std::string SplitPathHead(std::string &path);

// "Video Server", "16CH DVR", "8CH DVR", "4CH DVR", "DVR Setting" or "".
std::string CaptionPanelText(std::string_view productId);

// ---- Geometry ----

inline constexpr int kPageTreeWidth = 150;
inline constexpr int kSheetExtraHeight = 80;

struct SheetPlacement {
    int mainX = 0, mainY = 0;
    int sheetX = 0, sheetY = 0;
};
// The sheet (widened: W x H) beside the main window at (X, Y), MW x MH, in a
// work area AW x AH (its own left and top not used).
SheetPlacement PlaceSheet(int x, int y, int mainWidth, int mainHeight, int sheetWidth, int sheetHeight,
                          int workWidth, int workHeight);

struct SheetAreas {
    PixelRect tree;
    PixelRect progress;
    PixelRect captionPanel;
};
// The tree, progress area and caption panel from the page area as it was
// before the children moved right, the widened sheet's size and the UI scale.
SheetAreas SheetAreasOf(PixelRect pageArea, int sheetWidth, int sheetHeight, float scale,
                        int treeWidth = kPageTreeWidth);

inline constexpr int kButtonExit = 8000;
inline constexpr int kButtonApply = 8001;
inline constexpr int kButtonReboot = 8002;

struct SheetButton {
    int id = 0;
    std::string text;
    PixelRect rect;
    bool operator==(const SheetButton &) const = default;
};
// EXIT for every product; APPLY for families A to D; REBOOT for B and C. Each
// product with the scale and each difference is truncated on its own.
std::vector<SheetButton> SheetButtonsOf(ModelFamily family, int clientWidth, int clientHeight, float scale);

} // namespace vexlo
