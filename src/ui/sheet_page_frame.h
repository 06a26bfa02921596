// The page frame of the tree-navigated sheet: a window over the page area with
// a caption bar (a gradient, an optional icon and the page's caption) and a
// message centred in the rest (shown when no page is visible).
//
// SheetPageFrame holds the frame's values; SheetPageFrameWnd is its window.
// Setters store and repaint the part they change. UI thread only.
#pragma once

#include <QIcon>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

#include <utility>

class QPainter;

namespace vexlo {

// The caption bar: the client rect's top `height` rows when shown, else empty.
QRect FrameCaptionRect(const QRect &client, bool captionVisible, int height);
// The message area: the client rect below the caption bar and one more row
// when the bar is shown, else the whole client rect.
QRect FrameMessageRect(const QRect &client, bool captionVisible, int height);

class SheetPageFrame {
public:
    virtual ~SheetPageFrame() = default;

    virtual QWidget *CreateFrameWindow(const QRect &rect, QWidget *parent) = 0;
    virtual QWidget *FrameWindow() const = 0;

    void SetCaptionVisible(bool visible);
    void SetCaptionBarHeight(int height);
    void SetCaptionText(const QString &text, const QIcon &icon = {});
    void SetMessageText(const QString &text);
    void SetMessageFormat(int alignment);

    bool IsCaptionVisible() const { return m_bCaptionVisible; }
    int GetCaptionBarHeight() const { return m_iCaptionBarHeight; }
    const QString &GetCaptionText() const { return m_strCaption; }
    // The caption text with its icon.
    std::pair<QString, QIcon> GetCaption() const { return {m_strCaption, m_CaptionIcon}; }
    const QString &GetMessageText() const { return m_strMessage; }
    int GetMessageFormat() const { return m_iMessageFormat; }

    QRect CaptionRect() const;
    QRect MessageRect() const;
    // Paints the caption bar and the message into the frame window.
    void PaintFrame(QPainter &painter) const;

protected:
    virtual void PaintCaption(QPainter &painter, const QRect &rect) const;
    virtual void PaintMessage(QPainter &painter, const QRect &rect) const;
    void Invalidate(const QRect &rect) const;

    bool m_bCaptionVisible = false;
    int m_iCaptionBarHeight = 0;
    QString m_strCaption;
    QIcon m_CaptionIcon;
    QString m_strMessage;
    int m_iMessageFormat = Qt::AlignCenter | Qt::TextSingleLine;
};

class SheetPageFrameWnd final : public SheetPageFrame {
public:
    ~SheetPageFrameWnd() override;
    QWidget *CreateFrameWindow(const QRect &rect, QWidget *parent) override;
    QWidget *FrameWindow() const override { return m_pWindow.data(); }

private:
    QPointer<QWidget> m_pWindow; // a child of the sheet; deleted with the frame
};

} // namespace vexlo
