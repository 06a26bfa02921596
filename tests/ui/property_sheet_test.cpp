// The property-sheet layer: the data exchange's semantics, pages' windows made
// on first show, activation that a page may refuse, and the default refresh of
// a page's controls from its second activation on.
#include "ui/property_sheet.h"

#include "support/qt_app.h"
#include "support/recording_notifier.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QStackedWidget>

#include <gtest/gtest.h>

using namespace vexlo;
using namespace vexlo::test;

namespace {

// A page with one control of each kind.
class FormPage final : public PropertyPage {
public:
    FormPage(std::string caption, Notifier &notifier) : PropertyPage(std::move(caption), notifier) {}

    std::string m_strName = "camera";
    int32_t m_iPort = 80;
    int32_t m_iRate = 8;
    int32_t m_iQuality = 1;
    int32_t m_bEnabled = 1;
    int32_t m_iMode = 2;
    bool m_bRefuseLeave = false;
    int m_iInits = 0;

    QLineEdit *m_pName = nullptr;
    QLineEdit *m_pPort = nullptr;
    QLineEdit *m_pRate = nullptr;
    QComboBox *m_pQuality = nullptr;
    QCheckBox *m_pEnabled = nullptr;
    std::array<QRadioButton *, 3> m_pMode{};

protected:
    bool OnInitDialog() override
    {
        ++m_iInits;
        m_pName = new QLineEdit(Window());
        m_pPort = new QLineEdit(Window());
        m_pRate = new QLineEdit(Window());
        m_pQuality = new QComboBox(Window());
        m_pQuality->addItems({QStringLiteral("low"), QStringLiteral("mid"), QStringLiteral("high")});
        m_pEnabled = new QCheckBox(Window());
        for (auto &b : m_pMode)
            b = new QRadioButton(Window());
        return PropertyPage::OnInitDialog();
    }
    void DoDataExchange(Ddx &dx) override
    {
        dx.Text(m_pName, m_strName, 8);
        dx.Int(m_pPort, m_iPort, 1, 65535);
        dx.Int(m_pRate, m_iRate, 1, 30);
        dx.ComboIndex(m_pQuality, m_iQuality);
        dx.Check(m_pEnabled, m_bEnabled);
        dx.Radio({m_pMode[0], m_pMode[1], m_pMode[2]}, m_iMode);
    }
    bool OnKillActive() override { return !m_bRefuseLeave && PropertyPage::OnKillActive(); }
};

class PropertySheetTest : public ::testing::Test {
protected:
    RecordingNotifier m_notifier;
    FormPage m_first{"First", m_notifier};
    FormPage m_second{"Second", m_notifier};
    PropertySheet m_sheet{QStringLiteral("Sheet"), nullptr};
};

TEST_F(PropertySheetTest, ExchangeLoadsAndSavesEveryKindOfControl)
{
    m_sheet.AddPage(&m_first);
    m_sheet.OnInitDialog();
    ASSERT_TRUE(m_first.WindowExists());
    EXPECT_EQ(m_first.m_pName->text(), QStringLiteral("camera"));
    EXPECT_EQ(m_first.m_pName->maxLength(), 8);
    EXPECT_EQ(m_first.m_pPort->text(), QStringLiteral("80"));
    EXPECT_EQ(m_first.m_pQuality->currentIndex(), 1);
    EXPECT_TRUE(m_first.m_pEnabled->isChecked());
    EXPECT_TRUE(m_first.m_pMode[2]->isChecked());

    m_first.m_pName->setText(QStringLiteral("gate"));
    m_first.m_pPort->setText(QStringLiteral(" 8080 "));
    m_first.m_pQuality->setCurrentIndex(-1);
    m_first.m_pEnabled->setChecked(false);
    m_first.m_pMode[0]->setChecked(true);
    ASSERT_TRUE(m_first.UpdateData(true));
    EXPECT_EQ(m_first.m_strName, "gate");
    EXPECT_EQ(m_first.m_iPort, 8080);
    EXPECT_EQ(m_first.m_iQuality, -1);
    EXPECT_EQ(m_first.m_bEnabled, 0);
    EXPECT_EQ(m_first.m_iMode, 0);
    EXPECT_TRUE(m_notifier.Shown().empty());
}

// A text as it was shown keeps its bytes: a device text that is no UTF-8 or
// is longer than the edit takes comes back unchanged; an edited one is the edit's.
TEST_F(PropertySheetTest, AnUntouchedTextKeepsItsBytes)
{
    m_sheet.AddPage(&m_first);
    m_sheet.OnInitDialog();
    for (const std::string &stored : {std::string("\xA5\xFE\x80z"), std::string("longer than 8"), std::string("ok")}) {
        SCOPED_TRACE(stored);
        m_first.m_strName = stored;
        ASSERT_TRUE(m_first.UpdateData(false));
        ASSERT_TRUE(m_first.UpdateData(true));
        EXPECT_EQ(m_first.m_strName, stored);
    }
    m_first.m_pName->setText(QStringLiteral("longer than"));
    ASSERT_TRUE(m_first.UpdateData(true));
    EXPECT_EQ(m_first.m_strName, "longer t"); // cut to the limit
}

TEST_F(PropertySheetTest, ARangeFailureShowsItsMessageAndStopsTheExchange)
{
    m_sheet.AddPage(&m_first);
    m_sheet.OnInitDialog();
    struct Case {
        const char *port;
        const char *message;
    } cases[] = {
        {"0", "Please enter an integer between 1 and 65535."},
        {"65536", "Please enter an integer between 1 and 65535."},
        {"12ab", "Please enter an integer."},
        {"", "Please enter an integer."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.port);
        m_notifier.Clear();
        m_first.m_iPort = 80;
        m_first.m_iRate = 8;
        m_first.m_pPort->setText(QString::fromLatin1(c.port));
        m_first.m_pRate->setText(QStringLiteral("25"));
        EXPECT_FALSE(m_first.UpdateData(true));
        EXPECT_EQ(m_notifier.Shown(), std::vector<std::string>{c.message});
        EXPECT_EQ(m_first.m_iPort, 80); // unchanged
        EXPECT_EQ(m_first.m_iRate, 8);  // later fields not read
    }
}

TEST_F(PropertySheetTest, WindowsAreMadeOnFirstShowAndARefusingPageKeepsItsPlace)
{
    m_sheet.AddPage(&m_first);
    m_sheet.AddPage(&m_second);
    EXPECT_FALSE(m_first.WindowExists());
    m_sheet.OnInitDialog();
    EXPECT_TRUE(m_first.WindowExists()); // the start page at once
    EXPECT_FALSE(m_second.WindowExists());
    EXPECT_EQ(m_sheet.PageCaption(1), "Second");

    // A page whose values do not pass its check is not left.
    m_first.m_pPort->setText(QStringLiteral("0"));
    EXPECT_FALSE(m_sheet.SetActivePage(1));
    EXPECT_EQ(m_sheet.ActiveIndex(), 0);
    EXPECT_FALSE(m_second.WindowExists());
    m_first.m_pPort->setText(QStringLiteral("81"));
    m_first.m_bRefuseLeave = true;
    EXPECT_FALSE(m_sheet.SetActivePage(1));
    m_first.m_bRefuseLeave = false;

    ASSERT_TRUE(m_sheet.SetActivePage(1));
    EXPECT_EQ(m_first.m_iPort, 81); // read when it was left
    EXPECT_TRUE(m_second.WindowExists());
    EXPECT_EQ(m_sheet.PageArea()->currentWidget(), m_second.Window());

    // Back again: the window is kept, its controls show the values anew.
    m_first.m_iPort = 99;
    ASSERT_TRUE(m_sheet.SetActivePage(0));
    EXPECT_EQ(m_first.m_iInits, 1);
    EXPECT_EQ(m_first.m_pPort->text(), QStringLiteral("99"));

    // A page removed loses its window, the others keep their places.
    m_sheet.RemovePage(&m_first);
    EXPECT_FALSE(m_first.WindowExists());
    EXPECT_EQ(m_sheet.PageCount(), 1);
    EXPECT_EQ(m_sheet.GetPageIndex(&m_second), 0);
}

} // namespace
