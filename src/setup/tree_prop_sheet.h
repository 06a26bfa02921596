// CTreePropSheet: the property sheet of the device setup, with a page tree
// ("PageTree") on the left instead of tabs, a page frame with a caption bar
// over the page area, a caption panel naming the device kind under the tree and
// the progress area under the page area. It places itself beside the main window.
//
// The tree: one item per page (item data = the page's index), hung under its
// parent page by the layout of the device's model (sheet_layout.h); group items
// carry -1. Choosing an item activates its page; a page that refuses to be left
// keeps the tree on it. Ctrl+Tab and Ctrl+Shift+Tab walk all items in pre-order.
//
// UI thread only, except the progress block, which any worker sends to and
// which wakes this window to repaint (setup_core/sheet_progress.h).
#pragma once

#include "setup_core/sheet_layout.h"
#include "setup_core/sheet_progress.h"
#include "ui/property_sheet.h"
#include "ui/sheet_page_frame.h"

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QImage>

#include <map>
#include <memory>
#include <string>
#include <vector>

class QTreeWidget;
class QTreeWidgetItem;

namespace vexlo {

class CTreePropSheet : public PropertySheet {
public:
    // `productId` chooses the tree layout and the caption panel's text; `uiScale`
    // the tree's extra height.
    CTreePropSheet(const QString &caption, QWidget *parent, int startPage, std::string productId, float uiScale);
    // The same sheet without a caption, or with the caption of text `captionId`.
    CTreePropSheet(std::string productId, float uiScale);
    CTreePropSheet(int captionId, QWidget *parent, int startPage, std::string productId, float uiScale);
    ~CTreePropSheet() override;

    bool OnInitDialog() override;

    QTreeWidget *PageTree() const { return m_pTree; }
    SheetPageFrame *PageFrame() const { return m_pFrame.get(); }
    const std::shared_ptr<SheetProgressBlock> &ProgressBlock() const { return m_pProgress; }
    const SheetAreas &Areas() const { return m_Areas; }

    // The caption panel's font for a panel `panelHeight` pixels high.
    static QFont CaptionPanelFont(int panelHeight);

    void RebuildPageTree();
    void UpdateFrameCaption();
    // The whole item path under `parent` (null: the root), split at "::".
    QTreeWidgetItem *InsertPagePath(const std::string &path, QTreeWidgetItem *parent);
    void SelectNextTreeItem();
    void SelectPrevTreeItem();

    // What the sheet runs with unless changed before its window exists: the
    // tree on, page captions shown, no tree images, a tree 150 pixels wide (at
    // a dialog unit 1.5 pixels across; wider with the client font's unit), no
    // empty-page text. The mode and width setters refuse (false) once the
    // window exists.
    bool SetTreeViewMode(bool treeView = true, bool pageCaption = true, bool treeImages = false);
    bool IsTreeViewMode() const { return m_bTreeViewMode; }
    bool ShowsPageCaption() const { return m_bPageCaption; }
    bool HasTreeImages() const { return m_bTreeImages; }
    bool SetTreeWidth(int width);
    int TreeWidth() const { return m_iTreeWidth; }
    // The frame's message when no page is visible ("%s" takes the caption).
    void SetEmptyPageText(const std::string &format);
    // The frame message's alignment flags; the previous ones.
    int SetEmptyPageTextFormat(int alignment);
    // The tree's default images: the first for group items, the second for
    // pages without their own. Exactly two, else refused; the tree is filled
    // again when the window exists.
    bool SetTreeDefaultImages(const std::vector<QIcon> &images);
    // A bitmap of square images `imageWidth` wide, `maskColour` transparent.
    bool SetTreeDefaultImages(const QImage &strip, int imageWidth, const QColor &maskColour);
    // A page's own icon, shown on its tree item and the frame's caption.
    void SetPageIcon(PropertyPage *page, const QIcon &icon);
    void SetPageIcon(PropertyPage *page, const std::vector<QIcon> &images, int index);
    bool DestroyPageIcon(PropertyPage *page);

protected:
    virtual std::string FormatEmptyPageText(const std::string &format, const std::string &caption) const;
    virtual QTreeWidget *NewPageTreeCtrl();
    virtual std::unique_ptr<SheetPageFrame> NewPageFrame();

    void OnPagesChanged() override;
    void OnActivePageChanged() override;
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

    // The main window beside which the sheet goes (its parent by default).
    float UiScale() const { return m_fUIScale; }

private:
    void OnPageTreeCurrentChanged(QTreeWidgetItem *current, QTreeWidgetItem *previous);
    void SyncTreeSelection();
    void SelectTreeItem(QTreeWidgetItem *item);
    QTreeWidgetItem *FindPageItem(int index) const;
    // The tree filled again (images or icons changed), with the active page's item selected.
    void RefillTree();
    void PlaceBesideOwner(int width, int height);
    void PaintCaptionPanel(QPainter &painter) const;
    void PaintProgress(QPainter &painter) const;

    std::string m_strProductID;
    float m_fUIScale;
    PageTreeLayoutKind m_Layout = PageTreeLayoutKind::None;
    QTreeWidget *m_pTree = nullptr;
    std::unique_ptr<SheetPageFrame> m_pFrame;
    SheetAreas m_Areas;
    bool m_bSelectionGuard = false;
    std::string m_strEmptyPageText;
    bool m_bTreeViewMode = true;
    bool m_bPageCaption = true;
    bool m_bTreeImages = false;
    int m_iTreeWidth = kPageTreeWidth;
    int m_iEmptyPageTextFormat = Qt::AlignCenter | Qt::TextSingleLine;
    std::vector<QIcon> m_DefaultImages;
    std::map<const PropertyPage *, QIcon> m_PageIcons;
    std::shared_ptr<SheetProgressBlock> m_pProgress;
};

} // namespace vexlo
