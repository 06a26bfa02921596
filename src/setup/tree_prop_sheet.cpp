/*
 * Implements a property sheet that shows its pages through a tree on the left instead of tabs.
 * OnInitDialog sizes the sheet from dialog units, places the page frame and page area right of the
 * tree, and fills the tree from the layout chosen by the product id. Choosing a tree item
 * activates its page through OnPageTreeCurrentChanged, and page changes come back through
 * SyncTreeSelection; m_bSelectionGuard stops each direction from re-entering the other. Worker
 * progress reaches the window only through posted calls, and paintEvent draws the caption panel
 * and progress area once the tree exists. The mode and width setters take effect only before
 * OnInitDialog.
 */
#include "setup/tree_prop_sheet.h"

#include "core/text_table.h"
#include "ui/client_font.h"
#include "ui/qt_text.h"
#include "ui/queued_call.h"

#include <QBitmap>
#include <QFont>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QStackedWidget>
#include <QTabBar>
#include <QTreeWidget>

#include <cassert>
#include <cmath>
#include <cstdio>
#include <map>

namespace vexlo {
namespace {

// Pixels between the sheet's edge and the page area, and below the page area before the button
// row.
constexpr int kMargin = 7;
// The page area in dialog units (ui/client_font.h): room for the largest page.
constexpr int kDefaultPageWidth = 280;
constexpr int kDefaultPageHeight = 203;
constexpr int kButtonRowHeight = 33; // the row a plain sheet keeps for its buttons
// The tree's width and the sheet's extra height are pixels of a dialog unit of
// 1.5 by 1.625 pixels; they grow with the client's unit as the pages do.
constexpr double kPixelUnitX = 1.5, kPixelUnitY = 1.625;

// PixelRect's right and bottom are exclusive, and QRect(QPoint, QPoint) is inclusive, hence the
// minus one: {0, 0, 10, 5} becomes a QRect 10 wide and 5 high.
QRect ToQRect(const PixelRect &r)
{
    return QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1));
}

// Two 3-D borders: on `r` and on `r` shrunk by one.
void DrawBorder3d(QPainter &painter, QRect r, const QColor &topLeft, const QColor &bottomRight)
{
    // The second pass draws the same colours one pixel further in, so each edge ends up two pixels
    // thick.
    for (int i = 0; i < 2; ++i) {
        painter.setPen(topLeft);
        painter.drawLine(r.topLeft(), r.topRight());
        painter.drawLine(r.topLeft(), r.bottomLeft());
        painter.setPen(bottomRight);
        painter.drawLine(r.bottomLeft(), r.bottomRight());
        painter.drawLine(r.topRight(), r.bottomRight());
        r.adjust(1, 1, -1, -1);
    }
}

} // namespace

CTreePropSheet::CTreePropSheet(const QString &caption, QWidget *parent, int startPage, std::string productId,
                               float uiScale)
    : PropertySheet(caption, parent, startPage), m_strProductID(std::move(productId)), m_fUIScale(uiScale)
{
    // The bar's block wakes this window once per batch of changes; the posted
    // call is dropped when the window goes first.
    m_pProgress = std::make_shared<SheetProgressBlock>([this] {
        PostQueued(this, [this] {
            // The repaint kind is taken when the posted call runs on the UI thread, not when the
            // worker woke the window, so changes made in the meantime are painted in one pass;
            // Area repaints only the progress rectangle.
            switch (m_pProgress->TakeRepaint()) {
            case SheetRepaint::Area:
                update(ToQRect(m_Areas.progress));
                break;
            case SheetRepaint::WholeSheet:
                update();
                break;
            case SheetRepaint::None:
                break;
            }
        });
    });
}

CTreePropSheet::CTreePropSheet(std::string productId, float uiScale)
    : CTreePropSheet(QString(), nullptr, 0, std::move(productId), uiScale)
{
}

CTreePropSheet::CTreePropSheet(int captionId, QWidget *parent, int startPage, std::string productId, float uiScale)
    : CTreePropSheet(ToQString(std::string(LoadText(captionId))), parent, startPage, std::move(productId), uiScale)
{
}

bool CTreePropSheet::SetTreeViewMode(bool treeView, bool pageCaption, bool treeImages)
{
    // OnInitDialog reads these flags when it builds and sizes the window, so later changes are
    // refused rather than left half-applied.
    if (Initialised())
        return false;
    m_bTreeViewMode = treeView;
    m_bPageCaption = pageCaption;
    m_bTreeImages = treeImages;
    return true;
}

bool CTreePropSheet::SetTreeWidth(int width)
{
    if (Initialised())
        return false;
    m_iTreeWidth = width;
    return true;
}

// Before the window exists UpdateFrameCaption returns at once, so the text is only stored until
// OnInitDialog shows it.
void CTreePropSheet::SetEmptyPageText(const std::string &format)
{
    m_strEmptyPageText = format;
    UpdateFrameCaption();
}

int CTreePropSheet::SetEmptyPageTextFormat(int alignment)
{
    const int previous = m_iEmptyPageTextFormat;
    m_iEmptyPageTextFormat = alignment;
    // Without a frame the value is only stored; OnInitDialog hands it to the frame it creates.
    if (m_pFrame)
        m_pFrame->SetMessageFormat(alignment);
    return previous;
}

bool CTreePropSheet::SetTreeDefaultImages(const std::vector<QIcon> &images)
{
    // Any other count is refused and the current images are kept.
    if (images.size() != 2)
        return false;
    m_DefaultImages = images;
    RefillTree();
    return true;
}

bool CTreePropSheet::SetTreeDefaultImages(const QImage &strip, int imageWidth, const QColor &maskColour)
{
    if (strip.isNull() || imageWidth <= 0)
        return false;
    std::vector<QIcon> images;
    // Slices are imageWidth wide and the strip's full height; a partial slice at the end is
    // dropped. A 40-pixel strip cut at 16 gives two images and is accepted; a 48-pixel strip gives
    // three and is refused.
    for (int x = 0; x + imageWidth <= strip.width(); x += imageWidth) {
        QPixmap image = QPixmap::fromImage(strip.copy(x, 0, imageWidth, strip.height()));
        image.setMask(image.createMaskFromColor(maskColour));
        images.emplace_back(image);
    }
    return SetTreeDefaultImages(images);
}

void CTreePropSheet::RefillTree()
{
    // Before OnInitDialog there is no tree; the icons are applied when OnInitDialog builds it.
    if (!m_pTree)
        return;
    RebuildPageTree();
    SyncTreeSelection();
}

void CTreePropSheet::SetPageIcon(PropertyPage *page, const QIcon &icon)
{
    // Keyed by the page pointer, so a second call replaces that page's icon.
    m_PageIcons[page] = icon;
    RefillTree();
}

void CTreePropSheet::SetPageIcon(PropertyPage *page, const std::vector<QIcon> &images, int index)
{
    // An index outside `images` is ignored without notice.
    if (index >= 0 && static_cast<size_t>(index) < images.size())
        SetPageIcon(page, images[static_cast<size_t>(index)]);
}

bool CTreePropSheet::DestroyPageIcon(PropertyPage *page)
{
    // Returns false, and leaves the tree as it is, when the page had no icon of its own.
    if (m_PageIcons.erase(page) == 0)
        return false;
    RefillTree();
    return true;
}

CTreePropSheet::~CTreePropSheet()
{
    // Workers may still hold the block: it wakes this window no more.
    m_pProgress->Stop();
}

std::string CTreePropSheet::FormatEmptyPageText(const std::string &format, const std::string &caption) const
{
    // The format takes the caption where it says "%s"; an empty format shows nothing.
    std::string text = format;
    // Only the first "%s" is replaced, and a format without one is shown unchanged: "No page: %s"
    // with caption "Alarm" gives "No page: Alarm".
    if (const size_t at = text.find("%s"); at != std::string::npos)
        text.replace(at, 2, caption);
    return text;
}

QTreeWidget *CTreePropSheet::NewPageTreeCtrl()
{
    return new QTreeWidget(this);
}

std::unique_ptr<SheetPageFrame> CTreePropSheet::NewPageFrame()
{
    return std::make_unique<SheetPageFrameWnd>();
}

bool CTreePropSheet::OnInitDialog()
{
    // The page area: the largest page under a caption bar as high as a tab row.
    const int tabRowHeight = QTabBar().sizeHint().height();
    // 22 pixels is the fallback when the style reports no tab-row height.
    const int captionHeight = tabRowHeight > 0 ? tabRowHeight : 22;
    const QRect pageSize = DialogUnitRect(0, 0, kDefaultPageWidth, kDefaultPageHeight, m_fUIScale);
    const PixelRect pageArea = {kMargin, kMargin, kMargin + pageSize.width(),
                                kMargin + captionHeight + 1 + pageSize.height()};
    const QSizeF unit = ClientDialogUnit();
    // The tree width is scaled by the client's dialog unit against 1.5 pixels: width 150 at a unit
    // of 2.0 pixels becomes 150 * 2.0 / 1.5 = 200 pixels; at a unit of 1.5 pixels it stays 150.
    const int treeWidth = static_cast<int>(std::lround(m_iTreeWidth * unit.width() / kPixelUnitX));
    const int extraHeight = static_cast<int>(std::lround(kSheetExtraHeight * unit.height() / kPixelUnitY));
    const int plainWidth = pageArea.right + kMargin;
    // The sheet without the tree: the page area, the bottom margin and the 33-pixel button row;
    // the tree's width and the scaled extra height are added on top, and the size is fixed.
    const int plainHeight = pageArea.bottom + kMargin + kButtonRowHeight;
    const int width = plainWidth + treeWidth;
    const int height = plainHeight + extraHeight;
    setFixedSize(width, height);
    PlaceBesideOwner(width, height);

    // Frame and pages stand right of the tree; the pages above the frame.
    const QRect frameRect = ToQRect({pageArea.left + treeWidth, pageArea.top,
                                     pageArea.right + treeWidth, pageArea.bottom});
    m_pFrame = NewPageFrame();
    m_pFrame->CreateFrameWindow(frameRect, this);
    m_pFrame->SetCaptionBarHeight(captionHeight);
    m_pFrame->SetCaptionVisible(m_bPageCaption);
    m_pFrame->SetMessageFormat(m_iEmptyPageTextFormat);
    // The pages sit inside the frame below its caption bar and one more pixel; raise keeps them
    // above the frame window.
    PageArea()->setGeometry(frameRect.adjusted(0, captionHeight + 1, 0, 0));
    PageArea()->raise();

    // The tree, caption panel and progress rectangles all come from this one computation, which
    // paintEvent and the progress wake-up later use.
    m_Areas = SheetAreasOf(pageArea, width, height, m_fUIScale, treeWidth);
    m_pTree = NewPageTreeCtrl();
    m_pTree->setObjectName(QStringLiteral("PageTree"));
    m_pTree->setHeaderHidden(true);
    m_pTree->setColumnCount(1);
    m_pTree->setRootIsDecorated(true);
    m_pTree->setItemsExpandable(true);
    m_pTree->setGeometry(ToQRect(m_Areas.tree));
    QObject::connect(m_pTree, &QTreeWidget::currentItemChanged, this,
                     [this](QTreeWidgetItem *current, QTreeWidgetItem *previous) {
                         OnPageTreeCurrentChanged(current, previous);
                     });

    // The tree is rebuilt and synced after the base initialisation so it matches the pages and the
    // active page the base leaves in place.
    const bool result = PropertySheet::OnInitDialog();
    RebuildPageTree();
    SyncTreeSelection();
    UpdateFrameCaption();
    return result;
}

void CTreePropSheet::PlaceBesideOwner(int width, int height)
{
    QWidget *owner = parentWidget();
    const QScreen *screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
    // Without an owner the sheet is not moved at all.
    if (!owner || !screen)
        return;
    const QRect main = owner->frameGeometry();
    const QSize work = screen->availableGeometry().size();
    const SheetPlacement p =
        PlaceSheet(main.x(), main.y(), main.width(), main.height(), width, height, work.width(), work.height());
    // PlaceSheet may also shift the main window to make room; the owner moves only when its
    // position actually changes.
    if (p.mainX != main.x() || p.mainY != main.y())
        owner->move(p.mainX, p.mainY);
    move(p.sheetX, p.sheetY);
}

void CTreePropSheet::RebuildPageTree()
{
    if (!m_pTree)
        return;
    // The guard is saved and set so that the currentItemChanged signals fired by clear() and by
    // inserting items activate no page; the saved value is restored, which allows nested calls.
    const bool guard = m_bSelectionGuard;
    m_bSelectionGuard = true;
    m_pTree->clear();
    m_Layout = PageTreeLayoutOf(m_strProductID);
    std::map<std::string, QTreeWidgetItem *> itemOfCaption;
    for (int i = 0; i < PageCount(); ++i) {
        // The caption is cut to at most 259 characters before it is matched against the layout.
        const std::string caption = PageCaption(i).substr(0, 259);
        const PageTreeRow *row = FindPageTreeRow(m_Layout, caption);
        // The page sets of this sheet always have a row for every caption.
        assert(row || m_Layout == PageTreeLayoutKind::None);
        if (!row)
            break; // this page and every later one stay out of the tree
        QTreeWidgetItem *parent = nullptr;
        if (row->parentCaption) {
            // A parent is found only among items made earlier in this loop, so a page listed
            // before its parent page is hung at the root.
            const auto it = itemOfCaption.find(row->parentCaption);
            parent = it == itemOfCaption.end() ? nullptr : it->second;
        }
        QTreeWidgetItem *item = InsertPagePath(caption, parent);
        item->setData(0, Qt::UserRole, i);
        itemOfCaption[caption] = item;
        if (const auto icon = m_PageIcons.find(GetPage(i)); icon != m_PageIcons.end())
            item->setIcon(0, icon->second);
        else if (m_bTreeImages && m_DefaultImages.size() == 2)
            item->setIcon(0, m_DefaultImages[1]);
    }
    // Group items carry -1 and get the first default image; page items without an icon of their
    // own got the second one above.
    if (m_bTreeImages && m_DefaultImages.size() == 2) {
        for (QTreeWidgetItemIterator it(m_pTree); *it; ++it)
            if ((*it)->data(0, Qt::UserRole).toInt() < 0)
                (*it)->setIcon(0, m_DefaultImages[0]);
    }
    m_pTree->expandAll();
    m_bSelectionGuard = guard;
}

QTreeWidgetItem *CTreePropSheet::InsertPagePath(const std::string &path, QTreeWidgetItem *parent)
{
    // SplitPathHead takes the first part of `rest` and leaves the remainder there; the call
    // recurses until nothing is left.
    std::string rest = path;
    const QString head = ToQString(SplitPathHead(rest));
    QTreeWidgetItem *item = nullptr;
    const int count = parent ? parent->childCount() : m_pTree->topLevelItemCount();
    for (int i = 0; i < count && !item; ++i) {
        QTreeWidgetItem *child = parent ? parent->child(i) : m_pTree->topLevelItem(i);
        // An existing child with the same text is reused, so "Network::DDNS" and "Network::Wifi"
        // share one "Network" item.
        if (child->text(0) == head)
            item = child;
    }
    if (!item) {
        item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(m_pTree);
        item->setText(0, head);
        // New items are groups (-1); the caller then writes the page index into the leaf it gets
        // back.
        item->setData(0, Qt::UserRole, -1);
    }
    return rest.empty() ? item : InsertPagePath(rest, item);
}

QTreeWidgetItem *CTreePropSheet::FindPageItem(int index) const
{
    if (!m_pTree || index < 0 || index >= PageCount())
        return nullptr;
    // Linear search by stored index; null when the page has no item because RebuildPageTree
    // stopped before reaching it.
    for (QTreeWidgetItemIterator it(m_pTree); *it; ++it)
        if ((*it)->data(0, Qt::UserRole).toInt() == index)
            return *it;
    return nullptr;
}

void CTreePropSheet::SelectTreeItem(QTreeWidgetItem *item)
{
    if (item && m_pTree)
        m_pTree->setCurrentItem(item);
}

void CTreePropSheet::SyncTreeSelection()
{
    QTreeWidgetItem *item = FindPageItem(ActiveIndex());
    if (!item)
        return;
    // Guarded so that setCurrentItem does not come back through OnPageTreeCurrentChanged and
    // activate the page a second time.
    const bool guard = m_bSelectionGuard;
    m_bSelectionGuard = true;
    SelectTreeItem(item);
    m_bSelectionGuard = guard;
    UpdateFrameCaption();
}

void CTreePropSheet::OnPageTreeCurrentChanged(QTreeWidgetItem *current, QTreeWidgetItem *previous)
{
    if (m_bSelectionGuard || !current)
        return;
    m_bSelectionGuard = true;
    const int index = current->data(0, Qt::UserRole).toInt();
    // A group item hides the active page; a page item activates its page. Either call may refuse,
    // for example when the current page will not be left.
    const bool done = index < 0 ? HideActivePage() : SetActivePage(index);
    if (!done) {
        // The old page stays: so does its item. A mouse press on the tree
        // moves the current item first and selects the pressed item only
        // after this returns, so the selection is put back once more when
        // the press has been handled.
        if (previous)
            m_pTree->setCurrentItem(previous);
        PostQueued(this, [this] { SyncTreeSelection(); });
    }
    // Focus stays on the tree, so Ctrl+Tab and the arrow keys keep working after a click.
    m_pTree->setFocus();
    m_bSelectionGuard = false;
    UpdateFrameCaption();
}

void CTreePropSheet::OnPagesChanged()
{
    RebuildPageTree();
    SyncTreeSelection();
}

void CTreePropSheet::OnActivePageChanged()
{
    SyncTreeSelection();
    UpdateFrameCaption();
}

void CTreePropSheet::UpdateFrameCaption()
{
    if (!m_pTree || !m_pFrame)
        return;
    const QWidget *window = ActivePageWindow();
    const bool pageVisible = window && !window->isHidden();
    const QTreeWidgetItem *item = m_pTree->currentItem();
    if (!item)
        return;
    const std::string text = item->text(0).toStdString();
    // Page items take their frame caption from the layout; group items show their own text.
    const std::string caption =
        item->data(0, Qt::UserRole).toInt() >= 0 ? FrameCaptionOf(m_Layout, text) : text;
    // The empty-page message is updated only while no page is visible; the caption bar is updated
    // only when shown, using the active page's own icon if it has one.
    if (!pageVisible)
        m_pFrame->SetMessageText(ToQString(FormatEmptyPageText(m_strEmptyPageText, caption)));
    if (m_pFrame->IsCaptionVisible()) {
        const auto icon = m_PageIcons.find(ActivePage());
        m_pFrame->SetCaptionText(ToQString(caption), icon != m_PageIcons.end() ? icon->second : QIcon());
    }
}

void CTreePropSheet::SelectNextTreeItem()
{
    QTreeWidgetItem *item = m_pTree ? m_pTree->currentItem() : nullptr;
    if (!item)
        return;
    QTreeWidgetItem *next = nullptr;
    // Pre-order walk: go to the first child; otherwise to the next sibling of the nearest ancestor
    // that has one; otherwise wrap to the first top-level item. From the last leaf of the last
    // top-level item this wraps to item 0.
    if (item->childCount() > 0) {
        next = item->child(0);
    } else {
        for (QTreeWidgetItem *at = item; at && !next; at = at->parent()) {
            QTreeWidgetItem *parent = at->parent();
            const int i = parent ? parent->indexOfChild(at) : m_pTree->indexOfTopLevelItem(at);
            const int count = parent ? parent->childCount() : m_pTree->topLevelItemCount();
            if (i + 1 < count)
                next = parent ? parent->child(i + 1) : m_pTree->topLevelItem(i + 1);
        }
        if (!next)
            next = m_pTree->topLevelItem(0);
    }
    SelectTreeItem(next);
}

void CTreePropSheet::SelectPrevTreeItem()
{
    QTreeWidgetItem *item = m_pTree ? m_pTree->currentItem() : nullptr;
    if (!item)
        return;
    // The deepest last descendant: the item that comes just before the next sibling in pre-order.
    const auto lastDescendant = [](QTreeWidgetItem *at) {
        while (at->childCount() > 0)
            at = at->child(at->childCount() - 1);
        return at;
    };
    QTreeWidgetItem *parent = item->parent();
    const int i = parent ? parent->indexOfChild(item) : m_pTree->indexOfTopLevelItem(item);
    QTreeWidgetItem *prev = nullptr;
    // The previous sibling's last descendant, else the parent, else (from the first top-level
    // item) a wrap to the very last item. setCurrentItem then activates the page through
    // OnPageTreeCurrentChanged.
    if (i > 0)
        prev = lastDescendant(parent ? parent->child(i - 1) : m_pTree->topLevelItem(i - 1));
    else if (parent)
        prev = parent;
    else
        prev = lastDescendant(m_pTree->topLevelItem(m_pTree->topLevelItemCount() - 1));
    SelectTreeItem(prev);
}

void CTreePropSheet::keyPressEvent(QKeyEvent *event)
{
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    if (ctrl && (event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab)) {
        if (m_pTree && !m_pTree->isEnabled()) {
            event->accept(); // the tree takes no command while the sheet's exchange runs
            return;
        }
        // Qt reports Shift+Tab as Backtab, so either test means walking backwards.
        if (event->key() == Qt::Key_Backtab || (event->modifiers() & Qt::ShiftModifier))
            SelectPrevTreeItem();
        else
            SelectNextTreeItem();
        event->accept();
        return;
    }
    // Keys other than Ctrl+Tab and Ctrl+Shift+Tab go to the base sheet.
    PropertySheet::keyPressEvent(event);
}

void CTreePropSheet::paintEvent(QPaintEvent *event)
{
    PropertySheet::paintEvent(event);
    // The areas are set only in OnInitDialog, after which the tree exists, so nothing extra is
    // painted before then.
    if (!m_pTree)
        return;
    QPainter painter(this);
    PaintCaptionPanel(painter);
    PaintProgress(painter);
}

QFont CTreePropSheet::CaptionPanelFont(int panelHeight)
{
    QFont font(QStringLiteral("Times New Roman"));
    font.setItalic(true);
    font.setWeight(QFont::Normal);
    font.setStyleHint(QFont::Serif);
    // The largest size whose whole cell (ascent and descent) is 7/10 of the
    // panel's height at most.
    const int cell = std::max(1, panelHeight * 7 / 10);
    // Steps down from the cell size to the first pixel size whose line height fits. A 30-pixel
    // panel gives a cell of 21, so sizes 21, 20, ... are tried; size 1 is the floor.
    int size = cell;
    for (; size > 1; --size) {
        font.setPixelSize(size);
        if (QFontMetrics(font).height() <= cell)
            break;
    }
    font.setPixelSize(size);
    return font;
}

void CTreePropSheet::PaintCaptionPanel(QPainter &painter) const
{
    const QRect panel = ToQRect(m_Areas.captionPanel);
    // An empty panel rectangle paints nothing; an empty text leaves only the panel and its border.
    if (panel.isEmpty())
        return;
    painter.fillRect(panel, QColor(0, 50, 128));
    DrawBorder3d(painter, panel, QColor(0, 100, 230), QColor(0, 25, 64));
    const std::string text = CaptionPanelText(m_strProductID);
    if (text.empty())
        return;
    painter.setFont(CaptionPanelFont(m_Areas.captionPanel.bottom - m_Areas.captionPanel.top));
    painter.setPen(QColor(255, 255, 0));
    // The text starts 3 pixels below the panel's top edge.
    const QRect textRect(panel.left(), panel.top() + 3, panel.width(), panel.height() - 3);
    painter.drawText(textRect, Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, ToQString(text));
}

void CTreePropSheet::PaintProgress(QPainter &painter) const
{
    if (!m_pProgress)
        return;
    const SheetProgressState state = m_pProgress->State();
    if (!state.shown)
        return;
    const PixelRect area = m_Areas.progress;
    painter.fillRect(ToQRect(area), QColor(0, 100, 255));
    DrawBorder3d(painter, ToQRect(area), QColor(0, 100, 255), QColor(0, 25, 64));
    // PlanProgressPaint chooses the bar rectangle from range and pos, the text position, and
    // whether the text lies over the bar.
    const ProgressPaint paint = PlanProgressPaint(area, state.range, state.pos);
    if (paint.bar) {
        const QRect bar = ToQRect(paint.barRect);
        painter.fillRect(bar, QColor(196, 255, 0));
        painter.setPen(QColor(100, 128, 0));
        painter.drawLine(bar.topLeft(), bar.topRight());
        painter.drawLine(bar.topLeft(), bar.bottomLeft());
        painter.setPen(QColor(255, 255, 0));
        painter.drawLine(bar.bottomLeft(), bar.bottomRight());
        painter.drawLine(bar.topRight(), bar.bottomRight());
    }
    // The text colour swaps with the background under it: the area's blue over the bar, the bar's
    // colour over the empty area.
    painter.setPen(paint.textInBar ? QColor(0, 100, 255) : QColor(196, 255, 0));
    painter.setFont(font());
    // The text box is 60 pixels wide and runs from textY to the bottom of the area.
    painter.drawText(QRect(paint.textX, paint.textY, 60, area.bottom - paint.textY), Qt::AlignLeft | Qt::AlignTop,
                     ToQString(paint.text));
}

} // namespace vexlo
