// The text-fit walk: every label, button, check box, radio button, group
// title, combo item, date, field, list item, tree item, table cell and column
// heading of a window is measured against the room its widget gives it, and
// every such widget must lie inside its parent (not cut by the parent's edge).
// Used by the window tests at the desktop scales 1, 1.5 and 2.
#pragma once

#include "support/artifact_screenshot.h"

#include <QAbstractButton>
#include <QApplication>
#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDateTimeEdit>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QStyleOptionGroupBox>
#include <QStyleOptionSpinBox>
#include <QTableWidget>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace vexlo::test {

// Every ampersand goes, a doubled one too, so the measured text has no mnemonic markers; "&Port"
// becomes "Port".
inline QString Plain(QString text)
{
    return text.remove(QLatin1Char('&'));
}

// The widest line of `text` in `fm`, and its line count.
inline int Widest(const QFontMetrics &fm, const QString &text)
{
    // Each '\n'-separated line is measured on its own and the largest advance wins, e.g.
    // "ab\nabcd" gives the advance of "abcd"; an empty text gives 0.
    int widest = 0;
    for (const QString &line : text.split(QLatin1Char('\n')))
        widest = std::max(widest, fm.horizontalAdvance(line));
    return widest;
}

// Collects every misfit as a message instead of failing at the first, and counts each comparison
// made, so a caller can tell that a walk measured nothing at all.
class TextFitWalk {
public:
    explicit TextFitWalk(QString window) : m_window(std::move(window)) {}

    // Walks `root` and every visible widget inside it.
    void Walk(QWidget *root)
    {
        // The root is only measured: its own parent, if any, lies outside the window, so it gets
        // no Inside check.
        Check(root);
        // findChildren searches the whole tree, not just direct children; isVisibleTo(root) drops
        // widgets hidden within the window, such as the pages of a stack that are not shown.
        for (QWidget *w : root->findChildren<QWidget *>())
            if (w->isVisibleTo(root)) {
                Check(w);
                Inside(w);
            }
    }
    // A text drawn by a window itself (not a widget) in `font` inside `room`.
    void FitsDrawn(const QWidget *w, const QString &text, const QFont &font, const QRect &room)
    {
        // Checks a single line only: width against the room's width and font height against its
        // height, with no margins added.
        const QFontMetrics fm(font);
        Fits(w, text, fm.horizontalAdvance(text), room.width(), "drawn width");
        Fits(w, text, fm.height(), room.height(), "drawn height");
    }
    const std::vector<std::string> &Problems() const { return m_problems; }
    int Checked() const { return m_checked; }

private:
    // Example message: "Setup: QLabel \"Port\" (width) needs 40 px, has 32".
    void Fault(const QWidget *w, const QString &text, int need, int room, const char *what)
    {
        m_problems.push_back(QStringLiteral("%1: %2 \"%3\" (%4) needs %5 px, has %6")
                                 .arg(m_window, QString::fromLatin1(w->metaObject()->className()), text,
                                      QString::fromLatin1(what))
                                 .arg(need)
                                 .arg(room)
                                 .toStdString());
    }
    // Counts every comparison, passing or not; a need equal to the room passes.
    void Fits(const QWidget *w, const QString &text, int need, int room, const char *what)
    {
        ++m_checked;
        if (need > room)
            Fault(w, text, need, room, what);
    }

    // A widget that shows a text lies inside its parent: no edge of the
    // parent cuts it (scroll areas' own parts aside).
    void Inside(const QWidget *w)
    {
        // Skipped: top-level widgets, widgets without a parent, and the inner parts of scroll
        // areas (the viewport and its children), combo boxes and spin boxes, whose placement the
        // widget manages itself.
        const QWidget *parent = w->parentWidget();
        if (!parent || w->isWindow() || qobject_cast<const QAbstractScrollArea *>(parent) ||
            qobject_cast<const QAbstractScrollArea *>(parent->parentWidget()) || qobject_cast<const QComboBox *>(parent) ||
            qobject_cast<const QAbstractSpinBox *>(parent))
            return;
        // Only widgets that show a text or frame one are placed under this check.
        if (!qobject_cast<const QLabel *>(w) && !qobject_cast<const QAbstractButton *>(w) &&
            !qobject_cast<const QComboBox *>(w) && !qobject_cast<const QLineEdit *>(w) &&
            !qobject_cast<const QGroupBox *>(w) && !qobject_cast<const QAbstractSpinBox *>(w))
            return;
        ++m_checked;
        // geometry() is in the parent's coordinates and rect() starts at 0,0, so a child that
        // reaches exactly to the parent's edge still counts as inside.
        if (!parent->rect().contains(w->geometry()))
            m_problems.push_back(QStringLiteral("%1: %2 \"%3\" at %4,%5 %6x%7 outside its parent %8x%9")
                                     .arg(m_window, QString::fromLatin1(w->metaObject()->className()), Name(w))
                                     .arg(w->x())
                                     .arg(w->y())
                                     .arg(w->width())
                                     .arg(w->height())
                                     .arg(parent->width())
                                     .arg(parent->height())
                                     .toStdString());
    }
    // The text that names the widget in a placement message; combo boxes, fields and spin boxes
    // fall back to their object name.
    static QString Name(const QWidget *w)
    {
        if (auto *label = qobject_cast<const QLabel *>(w))
            return label->text();
        if (auto *button = qobject_cast<const QAbstractButton *>(w))
            return button->text();
        if (auto *group = qobject_cast<const QGroupBox *>(w))
            return group->title();
        return w->objectName();
    }

    void Check(QWidget *w)
    {
        // The widget's own font is used, so a font set on one widget is measured as drawn.
        const QFontMetrics fm = w->fontMetrics();
        QStyle *st = w->style();
        if (auto *label = qobject_cast<QLabel *>(w)) {
            const QString text = Plain(label->text());
            // A label that shows a pixmap is not measured, and neither is one whose text is empty
            // after the ampersands go.
            if (text.isEmpty() || !label->pixmap().isNull())
                return;
            // contentsRect already leaves out the frame; the label's margin is then taken from
            // each of the four sides.
            const QRect room = label->contentsRect().adjusted(label->margin(), label->margin(), -label->margin(),
                                                              -label->margin());
            if (label->wordWrap()) {
                // A wrapping label can always fit its width, so only the height that the wrapped
                // text takes inside the room is compared.
                const int need = fm.boundingRect(room, Qt::TextWordWrap | int(label->alignment()), text).height();
                Fits(w, text, need, room.height(), "height");
            } else {
                Fits(w, text, Widest(fm, text), room.width(), "width");
                // Line count is the number of '\n' plus one, each line taking fm.height(); "a\nb"
                // needs twice the font height.
                Fits(w, text, fm.height() * int(text.count(QLatin1Char('\n')) + 1), room.height(), "height");
            }
        } else if (qobject_cast<QCheckBox *>(w) || qobject_cast<QRadioButton *>(w)) {
            // Both classes derive from QAbstractButton. An empty text is still compared and passes
            // with a need of 0.
            auto *box = static_cast<QAbstractButton *>(w);
            QStyleOptionButton option;
            option.initFrom(box);
            option.text = box->text();
            // The style's contents rectangle is the part beside the indicator, so the box or
            // circle is not counted as room.
            const QRect room = st->subElementRect(qobject_cast<QCheckBox *>(w) ? QStyle::SE_CheckBoxContents
                                                                                : QStyle::SE_RadioButtonContents,
                                                  &option, box);
            Fits(w, Plain(box->text()), fm.horizontalAdvance(Plain(box->text())), room.width(), "width");
        } else if (auto *button = qobject_cast<QPushButton *>(w)) {
            const QString text = Plain(button->text());
            if (text.isEmpty())
                return;
            QStyleOptionButton option;
            option.initFrom(button);
            option.text = button->text();
            // The style's contents rectangle leaves out the button's bevel and padding.
            const QRect room = st->subElementRect(QStyle::SE_PushButtonContents, &option, button);
            // A button's text may run over several lines.
            Fits(w, text, Widest(fm, text), room.width(), "width");
            Fits(w, text, fm.height() * int(text.count(QLatin1Char('\n')) + 1), room.height(), "height");
        } else if (auto *group = qobject_cast<QGroupBox *>(w)) {
            const QString text = Plain(group->title());
            if (text.isEmpty())
                return;
            QStyleOptionGroupBox option;
            option.initFrom(group);
            option.text = group->title();
            option.subControls = QStyle::SC_GroupBoxLabel;
            // The title's left offset plus its advance must not pass the group's full width.
            const QRect label = st->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, group);
            // The title must lie inside the frame.
            Fits(w, text, label.left() + fm.horizontalAdvance(text), group->width(), "width");
        } else if (auto *edit = qobject_cast<QDateTimeEdit *>(w)) {
            QStyleOptionSpinBox option;
            option.initFrom(edit);
            option.subControls = QStyle::SC_SpinBoxEditField | QStyle::SC_SpinBoxUp | QStyle::SC_SpinBoxDown;
            option.buttonSymbols = edit->buttonSymbols();
            option.frame = edit->hasFrame();
            // The option carries the sub-controls, button symbols and frame, so the style's edit
            // field leaves out the arrows and frame as drawn.
            const QRect room = st->subControlRect(QStyle::CC_SpinBox, &option, QStyle::SC_SpinBoxEditField, edit);
            // The widest date and time of the format, and the one shown.
            const QString widest = QDateTime(QDate(2028, 9, 27), QTime(23, 58, 58)).toString(edit->displayFormat());
            const int margins = 4; // the line edit's own text margins
            Fits(w, widest, fm.horizontalAdvance(widest) + margins, room.width(), "width");
            Fits(w, edit->text(), fm.horizontalAdvance(edit->text()) + margins, room.width(), "width");
        } else if (auto *line = qobject_cast<QLineEdit *>(w)) {
            // A field's own text (not the editable part of a combo or a picker,
            // measured above).
            if (line->text().isEmpty() || qobject_cast<QComboBox *>(line->parentWidget()) ||
                qobject_cast<QAbstractSpinBox *>(line->parentWidget()))
                return;
            const QMargins m = line->textMargins();
            const int margins = m.left() + m.right() + 4; // and the field's fixed inner margins
            QStyleOptionFrame option;
            option.initFrom(line);
            // With a frame the default frame width is passed, so the contents rectangle leaves the
            // frame out.
            option.lineWidth = line->hasFrame() ? st->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, line) : 0;
            const QRect room = st->subElementRect(QStyle::SE_LineEditContents, &option, line);
            // displayText is what is drawn, so a password field is measured by its echo
            // characters.
            Fits(w, line->displayText(), fm.horizontalAdvance(line->displayText()) + margins, room.width(), "width");
            Fits(w, line->displayText(), fm.height(), room.height(), "height");
        } else if (auto *combo = qobject_cast<QComboBox *>(w)) {
            QStyleOptionComboBox option;
            option.initFrom(combo);
            option.editable = combo->isEditable();
            option.frame = combo->hasFrame();
            // Every item is measured, not only the current one, since any of them can be chosen.
            const QRect room = st->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo);
            for (int i = 0; i < combo->count(); ++i)
                Fits(w, combo->itemText(i), fm.horizontalAdvance(combo->itemText(i)), room.width(), "width");
        } else if (auto *tree = qobject_cast<QTreeWidget *>(w)) {
            // A tree's header is measured with the texts of its header item.
            if (!tree->isHeaderHidden())
                CheckHeader(tree->header(), tree->headerItem());
            // Every item, its branch open, inside its column and the view.
            tree->expandAll();
            // Viewport width caps every column: a column that runs past it counts only its visible
            // part.
            const int room = tree->viewport()->width();
            for (QTreeWidgetItemIterator it(tree); *it; ++it)
                for (int column = 0; column < tree->columnCount(); ++column) {
                    const QString text = (*it)->text(column);
                    if (text.isEmpty() || tree->isColumnHidden(column))
                        continue;
                    const QRect cell = tree->visualItemRect(*it);
                    // Column 0 starts where the item's rectangle starts; other columns start at
                    // their section's position. Example: section at 100, size 80, viewport 150
                    // gives right 150 and room 50.
                    const int left = column == 0 ? cell.left() : tree->header()->sectionViewportPosition(column);
                    const int right = std::min(room, tree->header()->sectionViewportPosition(column) +
                                                         tree->header()->sectionSize(column));
                    // Six pixels are added to the text's advance for the cell's padding.
                    Fits(w, text, fm.horizontalAdvance(text) + 6, right - left, "item");
                }
        } else if (auto *table = qobject_cast<QTableWidget *>(w)) {
            // Every cell's text inside its column.
            for (int row = 0; row < table->rowCount(); ++row)
                for (int column = 0; column < table->columnCount(); ++column) {
                    const QTableWidgetItem *item = table->item(row, column);
                    // Cells without an item, with empty text or in hidden columns are skipped.
                    if (!item || item->text().isEmpty() || table->isColumnHidden(column))
                        continue;
                    // Each cell is measured in its own font, which may differ from the table's.
                    const QFontMetrics cellFm(item->font());
                    Fits(w, item->text(), cellFm.horizontalAdvance(item->text()) + 6, table->columnWidth(column),
                         "cell");
                }
        } else if (auto *list = qobject_cast<QListWidget *>(w)) {
            // Items stand in the list's columns (one column: its viewport).
            int room = list->viewport()->width();
            // A valid grid size caps each item's room at the grid's width.
            if (list->gridSize().isValid())
                room = std::min(room, list->gridSize().width());
            for (int i = 0; i < list->count(); ++i) {
                const QString text = list->item(i)->text();
                Fits(w, text, fm.horizontalAdvance(text) + 2, room, "width");
            }
        } else if (auto *header = qobject_cast<QHeaderView *>(w)) {
            // Only a horizontal header that is not hidden is measured here, from its model's
            // texts.
            if (header->orientation() == Qt::Horizontal && !header->isHidden())
                CheckHeader(header, nullptr);
        }
    }

    void CheckHeader(QHeaderView *header, const QTreeWidgetItem *item)
    {
        // A header without a model has no sections to measure.
        QAbstractItemModel *model = header->model();
        if (!model)
            return;
        const QFontMetrics fm = header->fontMetrics();
        // PM_HeaderMargin applies on both sides of a section's text.
        const int margin = 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
        for (int section = 0; section < header->count(); ++section) {
            if (header->isSectionHidden(section))
                continue;
            const QString text =
                item ? item->text(section) : model->headerData(section, header->orientation()).toString();
            if (text.isEmpty())
                continue;
            Fits(header, text, fm.horizontalAdvance(text) + margin, header->sectionSize(section), "column");
        }
    }

    // Window name that opens every problem message.
    QString m_window;
    std::vector<std::string> m_problems;
    int m_checked = 0;
};

// The desktop scale the test runs at ("1", "1.5", "2": QT_SCALE_FACTOR).
inline QString TestScale()
{
    // When the variable is unset the scale is "1". The value is compared as a string, so "1.0"
    // does not count as scale 1 for screenshots.
    return qEnvironmentVariable("QT_SCALE_FACTOR", QStringLiteral("1"));
}

// Shows `window`, lets `prepare` put it in the state to walk, walks it and
// reports every text that does not fit. At scale 1 a window with a `shot` name
// leaves its picture in the build's artifacts (<shot>.png).
inline void ExpectTextFits(const QString &name, QWidget &window, const std::function<void()> &prepare = {},
                           const char *shot = nullptr, const std::function<void(TextFitWalk &)> &more = {})
{
    // The window is shown before prepare runs, so prepare works on a shown window; processing
    // events afterwards lets layouts settle before the screenshot and the measuring.
    window.show();
    if (prepare)
        prepare();
    QApplication::processEvents();
    if (shot && TestScale() == QStringLiteral("1")) {
        // A failed screenshot is only a non-fatal expectation; the walk still runs.
        EXPECT_TRUE(SaveArtifactScreenshot(window, (std::string(shot) + ".png").c_str()));
    }
    TextFitWalk walk(name);
    walk.Walk(&window);
    if (more)
        more(walk);
    // Fails a walk that made no comparison, which would otherwise pass without testing anything.
    EXPECT_GT(walk.Checked(), 0) << name.toStdString();
    for (const std::string &problem : walk.Problems())
        ADD_FAILURE() << problem;
    window.hide();
}

} // namespace vexlo::test
