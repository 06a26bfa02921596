// Every text of the client's windows fits its box: each window and pop-up is
// opened with the client's font, and every label, button, group title, combo
// item, date, list item and column heading is measured against the room its
// widget gives it. The test runs at the desktop scales 1, 1.5 and 2
// (QT_SCALE_FACTOR; tests/CMakeLists.txt runs it once per scale).
#include "connect/address_book_dialog.h"
#include "connect/connect_progress_dialog.h"
#include "connect/device_search_dialog.h"
#include "connect/login_dialog.h"
#include "core/address_book_file.h"
#include "core/app_state.h"
#include "mainwnd/color_adjust_dialog.h"
#include "mainwnd/playback_search_dlg.h"
#include "mainwnd/select_ptz_dialog.h"
#include "mainwnd/vexlo_dlg.h"
#include "net/login_worker.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "support/fake_discovery_transport.h"
#include "support/qt_app.h"
#include "support/temp_dir.h"
#include "ui/client_font.h"
#include "ui/dlg_get_path.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDir>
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
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>
#include <memory>

using namespace vexlo;

namespace {

QString Plain(QString text)
{
    return text.remove(QLatin1Char('&'));
}

// The widest line of `text` in `fm`, and its line count.
int Widest(const QFontMetrics &fm, const QString &text)
{
    int widest = 0;
    for (const QString &line : text.split(QLatin1Char('\n')))
        widest = std::max(widest, fm.horizontalAdvance(line));
    return widest;
}

class TextFitWalk {
public:
    explicit TextFitWalk(QString window) : m_window(std::move(window)) {}

    // Walks `root` and every visible widget inside it.
    void Walk(QWidget *root)
    {
        Check(root);
        for (QWidget *w : root->findChildren<QWidget *>())
            if (w->isVisibleTo(root))
                Check(w);
    }
    const std::vector<std::string> &Problems() const { return m_problems; }
    int Checked() const { return m_checked; }

private:
    void Fault(const QWidget *w, const QString &text, int need, int room, const char *what)
    {
        m_problems.push_back(QStringLiteral("%1: %2 \"%3\" (%4) needs %5 px, has %6")
                                 .arg(m_window, QString::fromLatin1(w->metaObject()->className()), text,
                                      QString::fromLatin1(what))
                                 .arg(need)
                                 .arg(room)
                                 .toStdString());
    }
    void Fits(const QWidget *w, const QString &text, int need, int room, const char *what)
    {
        ++m_checked;
        if (need > room)
            Fault(w, text, need, room, what);
    }

    void Check(QWidget *w)
    {
        const QFontMetrics fm = w->fontMetrics();
        QStyle *st = w->style();
        if (auto *label = qobject_cast<QLabel *>(w)) {
            const QString text = Plain(label->text());
            if (text.isEmpty() || !label->pixmap().isNull())
                return;
            const QRect room = label->contentsRect().adjusted(label->margin(), label->margin(), -label->margin(),
                                                              -label->margin());
            if (label->wordWrap()) {
                const int need = fm.boundingRect(room, Qt::TextWordWrap | int(label->alignment()), text).height();
                Fits(w, text, need, room.height(), "height");
            } else {
                Fits(w, text, Widest(fm, text), room.width(), "width");
                Fits(w, text, fm.height() * int(text.count(QLatin1Char('\n')) + 1), room.height(), "height");
            }
        } else if (qobject_cast<QCheckBox *>(w) || qobject_cast<QRadioButton *>(w)) {
            auto *box = static_cast<QAbstractButton *>(w);
            QStyleOptionButton option;
            option.initFrom(box);
            option.text = box->text();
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
            const QRect room = st->subElementRect(QStyle::SE_PushButtonContents, &option, button);
            Fits(w, text, fm.horizontalAdvance(text), room.width(), "width");
            Fits(w, text, fm.height(), room.height(), "height");
        } else if (auto *group = qobject_cast<QGroupBox *>(w)) {
            const QString text = Plain(group->title());
            if (text.isEmpty())
                return;
            QStyleOptionGroupBox option;
            option.initFrom(group);
            option.text = group->title();
            option.subControls = QStyle::SC_GroupBoxLabel;
            const QRect label = st->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, group);
            // The title must lie inside the frame.
            Fits(w, text, label.left() + fm.horizontalAdvance(text), group->width(), "width");
        } else if (auto *edit = qobject_cast<QDateTimeEdit *>(w)) {
            QStyleOptionSpinBox option;
            option.initFrom(edit);
            option.subControls = QStyle::SC_SpinBoxEditField | QStyle::SC_SpinBoxUp | QStyle::SC_SpinBoxDown;
            option.buttonSymbols = edit->buttonSymbols();
            option.frame = edit->hasFrame();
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
            option.lineWidth = line->hasFrame() ? st->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, line) : 0;
            const QRect room = st->subElementRect(QStyle::SE_LineEditContents, &option, line);
            Fits(w, line->displayText(), fm.horizontalAdvance(line->displayText()) + margins, room.width(), "width");
            Fits(w, line->displayText(), fm.height(), room.height(), "height");
        } else if (auto *combo = qobject_cast<QComboBox *>(w)) {
            QStyleOptionComboBox option;
            option.initFrom(combo);
            option.editable = combo->isEditable();
            option.frame = combo->hasFrame();
            const QRect room = st->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo);
            for (int i = 0; i < combo->count(); ++i)
                Fits(w, combo->itemText(i), fm.horizontalAdvance(combo->itemText(i)), room.width(), "width");
        } else if (auto *tree = qobject_cast<QTreeWidget *>(w)) {
            if (!tree->isHeaderHidden())
                CheckHeader(tree->header(), tree->headerItem());
        } else if (auto *list = qobject_cast<QListWidget *>(w)) {
            // Items stand in the list's columns (one column: its viewport).
            int room = list->viewport()->width();
            if (list->gridSize().isValid())
                room = std::min(room, list->gridSize().width());
            for (int i = 0; i < list->count(); ++i) {
                const QString text = list->item(i)->text();
                Fits(w, text, fm.horizontalAdvance(text) + 2, room, "width");
            }
        } else if (auto *header = qobject_cast<QHeaderView *>(w)) {
            if (header->orientation() == Qt::Horizontal && !header->isHidden())
                CheckHeader(header, nullptr);
        }
    }

    void CheckHeader(QHeaderView *header, const QTreeWidgetItem *item)
    {
        QAbstractItemModel *model = header->model();
        if (!model)
            return;
        const QFontMetrics fm = header->fontMetrics();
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

    QString m_window;
    std::vector<std::string> m_problems;
    int m_checked = 0;
};

class TextFit : public ::testing::Test {
protected:
    TextFit()
    {
        g_lpApp = &m_app;
        m_app.m_Setting.m_strProgramFolder = ProgramFolder();
        m_app.m_Setting.m_strRecordPath = m_dir.Path() + "/";
        m_oldFont = QApplication::font();
        ApplyClientFont();
    }
    ~TextFit() override
    {
        QApplication::setFont(m_oldFont);
        g_lpApp = nullptr;
    }

    // Shows `window`, lets `prepare` put it in the state to walk, and walks it.
    // At scale 1 a window with a `shot` name leaves its picture in the build's
    // artifacts.
    void Expect(const char *name, QWidget &window, const std::function<void()> &prepare = {},
                const char *shot = nullptr)
    {
        window.show();
        if (prepare)
            prepare();
        QApplication::processEvents();
        if (shot && qEnvironmentVariable("QT_SCALE_FACTOR", QStringLiteral("1")) == QStringLiteral("1")) {
            const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/../artifacts");
            QDir().mkpath(folder);
            EXPECT_TRUE(window.grab().save(folder + QLatin1Char('/') + QLatin1String(shot) + QStringLiteral(".png")));
        }
        TextFitWalk walk(QString::fromLatin1(name));
        walk.Walk(&window);
        EXPECT_GT(walk.Checked(), 0) << name;
        for (const std::string &problem : walk.Problems())
            ADD_FAILURE() << problem;
        window.hide();
    }

    AppState m_app;
    test::TempDir m_dir;
    QFont m_oldFont;
};

TEST_F(TextFit, EveryTextOfTheConnectWindowsFitsItsBox)
{
    SCOPED_TRACE("scale " + qEnvironmentVariable("QT_SCALE_FACTOR", QStringLiteral("1")).toStdString());
    {
        LoginDialog login;
        login.m_strServerIP = "255.255.255.255";
        login.m_strUserName = "administrator";
        login.m_strPort = "9999";
        Expect("login window", login);
    }
    {
        std::vector<IPRecord> entries;
        for (int i = 0; i < 12; ++i)
            entries.push_back({"administrator", "192.168.100.200", "reception desk", 9999});
        WriteFileAtomic(m_dir.Path() + "/IPRecord.dat", EncodeIPRecords(entries));
        CAddressBookDialog book(nullptr, m_dir.Path() + "/");
        Expect("address book", book, {}, "address-book");
        Expect("address book, entry row", book, [&] { book.Button(CAddressBookDialog::IDC_ADD)->click(); });
    }
    {
        auto transport = std::make_shared<test::FakeDiscoveryTransport>();
        CDeviceSearchDialog search(nullptr, transport);
        Expect("device search", search);
    }
    {
        CConfirmAuthorityDialog confirm;
        Expect("authority check", confirm);
    }
    {
        // A login that never answers: the pop-up stays on its animation until
        // it stops the login at its end.
        const auto noLogin = [](std::stop_token stop, LoginTarget) {
            while (!stop.stop_requested())
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            return -1;
        };
        CConnectProgressDialog progress(nullptr, {"192.168.100.200", "admin", "x", "9999"}, noLogin);
        Expect("connect pop-up", progress, [&] {
            for (int i = 0; i < 4; ++i) // the longest step of the animation
                progress.OnTimer();
        });
    }
    {
        CDlgGetPath::Sources sources;
        sources.volumes = {{"/", CDlgGetPath::VolumeKind::Fixed}, {"/media/usb", CDlgGetPath::VolumeKind::Removable}};
        sources.home = QDir::homePath().toStdString();
        CDlgGetPath picker(nullptr, sources);
        Expect("folder picker", picker);
    }
}

TEST_F(TextFit, EveryTextOfTheMainWindowsPopUpsFitsItsBox)
{
    SCOPED_TRACE("scale " + qEnvironmentVariable("QT_SCALE_FACTOR", QStringLiteral("1")).toStdString());
    {
        CColorAdjustDialog colour;
        Expect("colour pop-up", colour, {}, "colour-popup");
    }
    {
        CSelectPtzDialog ptz;
        Expect("PTZ selection", ptz);
    }
    {
        CPlaybackSearchDlg search;
        Expect("playback search", search, [&] {
            // Each combo box shows its first item, as after the dialog's start.
            for (QComboBox *combo : search.findChildren<QComboBox *>())
                if (combo->count() > 0)
                    combo->setCurrentIndex(0);
        }, "playback-search");
    }
    {
        CAboutDialog about;
        Expect("about box", about);
    }
}

} // namespace
