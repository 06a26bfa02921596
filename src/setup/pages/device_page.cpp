#include "setup/pages/device_page.h"

#include "net/dvr_channel_rows.h"
#include "net/sys_cfg.h"
#include "setup/pages/page_parts.h"
#include "setup/pages/page_section_send.h"
#include "setup/system_dialog.h"
#include "ui/modal_runner.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace vexlo {
namespace {

constexpr int kTextNoItemEdited = 4046; // "No item could be edited"

} // namespace

// ---- CDeviceEditDlg ----

CDeviceEditDlg::CDeviceEditDlg(QWidget *parent, Notifier &notifier)
    : QDialog(parent)
    , m_Notifier(notifier)
{
    setWindowTitle(QStringLiteral("Edit"));
    auto *grid = new QGridLayout(this);
    const auto label = [&](int column, const char *text) {
        auto *l = new QLabel(QString::fromUtf8(text), this);
        l->setTextFormat(Qt::PlainText);
        l->setAlignment(Qt::AlignCenter);
        grid->addWidget(l, 0, column);
    };
    label(0, "NO.");
    m_pNo = new QLabel(this);
    m_pNo->setTextFormat(Qt::PlainText);
    m_pNo->setAlignment(Qt::AlignCenter);
    m_pNo->setObjectName(QStringLiteral("No"));
    grid->addWidget(m_pNo, 1, 0);
    const auto list = [&](int column, const char *text, QComboBox *&combo, QStringList items) {
        label(column, text);
        combo = new QComboBox(this);
        combo->setObjectName(QString::fromLatin1(text));
        combo->addItems(items);
        grid->addWidget(combo, 1, column);
    };
    list(1, "DEVICE", m_pKind, {QStringLiteral("CAMERA"), QStringLiteral("PTZ")});
    label(2, "ID");
    m_pId = new QLineEdit(this);
    m_pId->setObjectName(QStringLiteral("ID"));
    m_pId->setAlignment(Qt::AlignCenter);
    m_pId->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), m_pId));
    m_pId->setFixedWidth(40);
    grid->addWidget(m_pId, 1, 2);
    list(3, "PROTOCOL", m_pProtocol, {QStringLiteral("NORMAL"), QStringLiteral("P-D")});
    list(4, "RATE", m_pRate,
        {QStringLiteral("    2400"), QStringLiteral("    4800"), QStringLiteral("    9600"),
            QStringLiteral("  19200"), QStringLiteral("  38400"), QStringLiteral("  57600"),
            QStringLiteral("115200")});
    auto *ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("OK"));
    ok->setDefault(true);
    grid->addWidget(ok, 1, 5);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

void CDeviceEditDlg::OnInitDialog()
{
    m_pNo->setText(QString::fromStdString(m_strNo));
    const auto choose = [](QComboBox *combo, int32_t index) {
        combo->setCurrentIndex(index >= 0 && index < combo->count() ? index : -1);
    };
    choose(m_pKind, m_iDeviceKind);
    m_pId->setText(QString::number(m_iDeviceId));
    choose(m_pProtocol, m_iProtocol);
    choose(m_pRate, m_iRateIndex);
}

void CDeviceEditDlg::accept()
{
    // The ID is a device address: one outside 0..255 is refused, not stored as another.
    Ddx dx(true, m_Notifier);
    dx.Int(m_pId, m_iDeviceId, 0, 255);
    if (dx.Failed())
        return;
    m_iDeviceKind = m_pKind->currentIndex();
    m_iProtocol = m_pProtocol->currentIndex();
    m_iRateIndex = m_pRate->currentIndex();
    QDialog::accept();
}

// ---- DevicePage ----

DevicePage::DevicePage(const PageContext &context)
    : SetupSheetPage("Device", context)
{
}

bool DevicePage::OnInitDialog()
{
    QWidget *w = Window();
    auto *layout = new QVBoxLayout(w);
    m_pList = new QTreeWidget(w);
    m_pList->setObjectName(QStringLiteral("DeviceList"));
    m_pList->setRootIsDecorated(false);
    m_pList->setColumnCount(5);
    m_pList->setHeaderLabels({QStringLiteral("NO."), QStringLiteral("DEVICE"), QStringLiteral("ID"),
        QStringLiteral("PROCOTOL"), QStringLiteral("RATE")});
    const int widths[] = {40, 70, 30, 80, 50};
    for (int c = 0; c < 5; ++c)
        m_pList->setColumnWidth(c, static_cast<int>(static_cast<float>(widths[c]) * Context().uiScale));
    m_pList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_pList->setSelectionBehavior(QAbstractItemView::SelectRows);
    layout->addWidget(m_pList);
    m_pEdit = new QPushButton(QStringLiteral("Edit"), w);
    m_pEdit->setObjectName(QStringLiteral("Edit"));
    layout->addWidget(m_pEdit, 0, Qt::AlignRight);
    connect(m_pEdit, &QPushButton::clicked, this, [this] { OnEdit(); });
    connect(m_pList, &QTreeWidget::itemDoubleClicked, this, [this] { OnEdit(true); });

    std::array<DeviceRow, kDvrChannels> rows;
    {
        std::lock_guard lock(Context().sectionsLock);
        rows = ReadDeviceRows(Context().sections);
    }
    for (size_t i = 0; i < rows.size(); ++i) {
        m_byDeviceKind[i] = rows[i].kind;
        m_byDeviceId[i] = rows[i].id;
        m_byProtocol[i] = rows[i].protocol;
        m_dwBaudRate[i] = rows[i].baud;
    }
    const int count = DvrRowCount(Context().session.productId);
    for (int i = 0; i < count; ++i) {
        auto *item = new QTreeWidgetItem(m_pList);
        item->setText(0, Qs(DvrRowNumber(i)));
        ShowRow(i);
    }
    return SetupSheetPage::OnInitDialog();
}

void DevicePage::ShowRow(int i)
{
    QTreeWidgetItem *item = m_pList->topLevelItem(i);
    if (!item)
        return;
    const auto k = static_cast<size_t>(i);
    item->setText(1, m_byDeviceKind[k] == 1 ? QStringLiteral("PTZ") : QStringLiteral("CAMERA"));
    item->setText(2, QString::number(m_byDeviceId[k]));
    item->setText(3, m_byProtocol[k] == 1 ? QStringLiteral("P-D") : QStringLiteral("NORMAL"));
    item->setText(4, QString::number(m_dwBaudRate[k]));
}

void DevicePage::OnEdit(bool doubleClick)
{
    const QList<QTreeWidgetItem *> selected = m_pList->selectedItems();
    if (selected.isEmpty()) {
        if (!doubleClick)
            ShowText(kTextNoItemEdited);
        return;
    }
    const int i = m_pList->indexOfTopLevelItem(selected.first());
    const auto k = static_cast<size_t>(i);
    CDeviceEditDlg dialog(Window(), Context().notifier);
    dialog.m_strNo = DvrRowNumber(i);
    dialog.m_iDeviceKind = m_byDeviceKind[k];
    dialog.m_iProtocol = m_byProtocol[k];
    dialog.m_iDeviceId = m_byDeviceId[k];
    dialog.m_iRateIndex = DeviceRateIndex(m_dwBaudRate[k]);
    dialog.OnInitDialog();
    IModalRunner &runner = m_pRunner ? *m_pRunner : DefaultModalRunner();
    if (runner.Run(dialog) == QDialog::Accepted) {
        DeviceRow row {m_byDeviceKind[k], m_byDeviceId[k], m_byProtocol[k], m_dwBaudRate[k]};
        if (ApplyDeviceEdit(row,
                DeviceEditValues {
                    dialog.m_iDeviceKind, dialog.m_iDeviceId, dialog.m_iProtocol, dialog.m_iRateIndex})) {
            m_byDeviceKind[k] = row.kind;
            m_byDeviceId[k] = row.id;
            m_byProtocol[k] = row.protocol;
            m_dwBaudRate[k] = row.baud;
            m_bChanged = 1;
        }
    }
    if (m_bChanged)
        ShowRow(i);
}

// Writes the page's 16 rows into RS485 and sends it once the page changed
// anything; the flag stays, so a later APPLY of the same sheet sends again.
int MySystemDialog::ApplyDevicePage(DevicePage &page)
{
    m_dwDeviceListChanged = 0;
    if (!page.WindowExists() || !page.m_bChanged)
        return 1;
    page.UpdateData(true);
    std::array<DeviceRow, kDvrChannels> rows;
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i] = DeviceRow {
            page.m_byDeviceKind[i], page.m_byDeviceId[i], page.m_byProtocol[i], page.m_dwBaudRate[i]};
    {
        std::lock_guard lock(m_Context.sectionsLock);
        WriteDeviceRows(m_Context.sections, rows);
    }
    m_dwDeviceListChanged = 1;
    if (!SendPageSection(m_Context, kSysCfgRS485, m_Context.sections.m_SysCfgRS485)) {
        ShowSectionSendFailed(m_Context);
        return 0;
    }
    return 1;
}

} // namespace vexlo
