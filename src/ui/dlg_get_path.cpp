/*
 * Builds a modal folder-picker dialog as a lazily filled tree. SystemSources reads the mounted
 * volumes through QStorageInfo, classifies each by file-system type or mount path, and adds the
 * root and the home folder. The constructor turns those sources into top-level items, home first,
 * and each item keeps its path with a trailing slash in an item data role. Expanding an item lists
 * its subdirectories once through std::filesystem and selects it, and done copies the selected
 * item's path out for GetPath. The free helpers handle mount-table text, network type checks and
 * display labels, and DefaultFolderPicker wraps the dialog behind the FolderPicker interface.
 */
#include "ui/dlg_get_path.h"

#include "ui/qt_text.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QHeaderView>
#include <QPushButton>
#include <QStorageInfo>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>
#include <sstream>

namespace vexlo {
namespace {

// Item data: the folder path (ending with "/") and the item's kind.
constexpr int kPathRole = Qt::UserRole;
constexpr int kKindRole = Qt::UserRole + 1;
enum ItemKind { kFolder = 0, kVolume = 1, kHome = 2 };

// Turns each backslash followed by exactly three octal digits into one byte: "a\040b" gives 'a',
// the byte 0*64+4*8+0 = 32, then 'b'. A backslash without three octal digits after it, or too near
// the end, is copied unchanged.
std::string DecodeMountField(std::string_view field)
{
    std::string out;
    for (size_t i = 0; i < field.size(); ++i) {
        // The size test guarantees three characters after the backslash, so the substr below
        // always takes three.
        if (field[i] == '\\' && field.size() - i >= 4) {
            const std::string_view oct = field.substr(i + 1, 3);
            if (std::all_of(oct.begin(), oct.end(), [](char c) { return c >= '0' && c <= '7'; })) {
                out.push_back(static_cast<char>((oct[0] - '0') * 64 + (oct[1] - '0') * 8 + (oct[2] - '0')));
                i += 3;
                continue;
            }
        }
        out.push_back(field[i]);
    }
    return out;
}

// Ensures one trailing slash so that child paths can be built by appending a name: "" gives "/",
// "/media/usb" gives "/media/usb/", and "/" stays "/".
std::string WithSlash(std::string path)
{
    if (path.empty() || path.back() != '/')
        path.push_back('/');
    return path;
}

// Orders by the displayed label, ignoring case, so the tree's order matches what the user reads
// rather than the raw byte order of the names.
bool LabelLess(const std::string &a, const std::string &b)
{
    return ToQString(FolderLabel(a)).compare(ToQString(FolderLabel(b)),
                                                          Qt::CaseInsensitive) < 0;
}

} // namespace

std::vector<MountEntry> ParseMountTable(std::string_view text)
{
    std::vector<MountEntry> mounts;
    std::istringstream lines{std::string(text)};
    std::string line;
    // Only the first three whitespace-separated fields are read. A line with fewer fields is
    // skipped, any further fields are ignored, and each field read has its octal escapes decoded.
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string source, mountPoint, type;
        if (!(fields >> source >> mountPoint >> type))
            continue;
        mounts.push_back({DecodeMountField(source), DecodeMountField(mountPoint), DecodeMountField(type)});
    }
    return mounts;
}

bool IsNetworkFileSystem(std::string_view type)
{
    static constexpr std::string_view kTypes[] = {"cifs",      "smb3",       "smbfs",       "nfs",
                                                  "nfs4",      "ncpfs",      "afs",         "ceph",
                                                  "fuse.sshfs", "sshfs",     "davfs",       "fuse.davfs2",
                                                  "fuse.glusterfs", "glusterfs", "fuse.rclone"};
    // This is an exact, case-sensitive match against the list, so "NFS" does not count as network.
    return std::find(std::begin(kTypes), std::end(kTypes), type) != std::end(kTypes);
}

std::string FolderLabel(std::string_view name)
{
    const QString text = ToQString(name);
    // Any lower-case character anywhere keeps the name as given; only a name without one is
    // recased. "DATA" gives "Data", "/MNT" gives "/mnt" because the slash has no case, and "Data"
    // stays as it is.
    for (const QChar c : text)
        if (c.isLower())
            return std::string(name);
    if (text.isEmpty())
        return {};
    const QString label = text.left(1).toUpper() + text.mid(1).toLower();
    return label.toStdString();
}

CDlgGetPath::Sources CDlgGetPath::SystemSources()
{
    Sources sources;
    bool haveRoot = false;
    // Volumes that are invalid, not ready, or whose root is not a directory are left out; the rest
    // start as Fixed.
    for (const QStorageInfo &storage : QStorageInfo::mountedVolumes()) {
        if (!storage.isValid() || !storage.isReady())
            continue;
        const std::string root = storage.rootPath().toStdString();
        std::error_code ec;
        if (!std::filesystem::is_directory(root, ec))
            continue; // a file bound over a file (containers)
        const std::string type = storage.fileSystemType().toStdString();
        Volume volume{root, VolumeKind::Fixed};
        // The type checks come before the path test, so an NFS share mounted under /media/ is
        // Network, not Removable.
        if (IsNetworkFileSystem(type))
            volume.kind = VolumeKind::Network;
        else if (type == "iso9660" || type == "udf")
            volume.kind = VolumeKind::Optical;
        else if (type == "tmpfs" || type == "ramfs")
            volume.kind = VolumeKind::Ram;
        else if (root.rfind("/media/", 0) == 0 || root.rfind("/run/media/", 0) == 0)
            volume.kind = VolumeKind::Removable;
        haveRoot = haveRoot || root == "/";
        sources.volumes.push_back(volume);
    }
    // The root is always present: if no mounted volume reported "/", it is put first as a Fixed
    // volume.
    if (!haveRoot)
        sources.volumes.insert(sources.volumes.begin(), Volume{"/", VolumeKind::Fixed});
    sources.home = QDir::homePath().toStdString();
    return sources;
}

CDlgGetPath::CDlgGetPath(QWidget *parent) : CDlgGetPath(parent, SystemSources()) {}

CDlgGetPath::CDlgGetPath(QWidget *parent, Sources sources) : QDialog(parent), m_sources(std::move(sources))
{
    setWindowTitle(QStringLiteral("Destination Path"));
    m_pTree = new QTreeWidget(this);
    m_pTree->setHeaderHidden(true);
    m_pTree->setSelectionMode(QAbstractItemView::SingleSelection);
    auto *buttons = new QDialogButtonBox(this);
    m_pOk = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("CANCEL"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_pTree);
    layout->addWidget(buttons);
    resize(320, 360);

    QStyle *st = style();
    // The sort works on a copy, so m_sources keeps the order it was given.
    std::vector<Volume> volumes = m_sources.volumes;
    std::sort(volumes.begin(), volumes.end(),
              [](const Volume &a, const Volume &b) { return LabelLess(a.rootPath, b.rootPath); });
    for (const Volume &volume : volumes) {
        QStyle::StandardPixmap icon = QStyle::SP_DriveHDIcon;
        // Fixed and Ram volumes both keep the hard-disk icon.
        switch (volume.kind) {
        case VolumeKind::Fixed:
        case VolumeKind::Ram:
            break;
        case VolumeKind::Removable:
            icon = QStyle::SP_DriveFDIcon;
            break;
        case VolumeKind::Network:
            icon = QStyle::SP_DriveNetIcon;
            break;
        case VolumeKind::Optical:
            icon = QStyle::SP_DriveCDIcon;
            break;
        }
        // The full root path is the item's name, so its label is FolderLabel of the whole path.
        InsertItem(nullptr, volume.rootPath, WithSlash(volume.rootPath), kVolume, st->standardIcon(icon));
    }
    // The home folder first, above the root and the other volumes.
    std::error_code ec;
    // An empty or non-directory home gets no item; the error-code overload keeps is_directory from
    // throwing.
    if (!m_sources.home.empty() && std::filesystem::is_directory(m_sources.home, ec)) {
        QTreeWidgetItem *home = InsertItem(nullptr, m_sources.home, WithSlash(m_sources.home), kHome,
                                           st->standardIcon(QStyle::SP_DirHomeIcon));
        // InsertItem appends at the end, so the home item is taken out and put back in at index 0.
        m_pTree->insertTopLevelItem(0, m_pTree->takeTopLevelItem(m_pTree->indexOfTopLevelItem(home)));
    }

    connect(m_pTree, &QTreeWidget::itemExpanded, this, &CDlgGetPath::OnItemExpanded);
}

CDlgGetPath::~CDlgGetPath() = default;

std::string CDlgGetPath::GetItemPath(const QTreeWidgetItem *item)
{
    // Returns the kPathRole string set by InsertItem; a null item gives an empty string.
    return item ? item->data(0, kPathRole).toString().toStdString() : std::string();
}

QTreeWidgetItem *CDlgGetPath::InsertItem(QTreeWidgetItem *parent, const std::string &name, const std::string &path,
                                         int kind, const QIcon &icon)
{
    // The item shows the label, while the real path, which may differ in case, goes into the data
    // role and the tooltip.
    auto *item = new QTreeWidgetItem(QStringList{ToQString(FolderLabel(name))});
    item->setIcon(0, icon);
    item->setData(0, kPathRole, ToQString(path));
    item->setData(0, kKindRole, kind);
    item->setToolTip(0, ToQString(path));
    // Every new item shows an expand mark until its first expansion finds nothing.
    item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    if (parent)
        parent->addChild(item);
    else
        m_pTree->addTopLevelItem(item);
    return item;
}

void CDlgGetPath::OnItemExpanded(QTreeWidgetItem *item)
{
    // An item with children was listed before, so expanding it again does not reread the
    // directory; folders added or removed since then stay as first listed.
    if (item->childCount() > 0)
        return;
    PopulateTree(item);
    // Expansion also selects the item, so done returns the folder expanded last unless another
    // item is selected afterwards.
    if (m_pTree->selectedItems().value(0) != item) {
        m_pTree->setCurrentItem(item);
        item->setSelected(true);
    }
}

void CDlgGetPath::PopulateTree(QTreeWidgetItem *item)
{
    QIcon folder;
    folder.addPixmap(style()->standardPixmap(QStyle::SP_DirClosedIcon), QIcon::Normal);
    folder.addPixmap(style()->standardPixmap(QStyle::SP_DirOpenIcon), QIcon::Selected);
    // Directories only, symbolic links to directories included; a folder
    // that cannot be listed simply shows none.
    namespace fs = std::filesystem;
    const std::string path = GetItemPath(item);
    std::vector<std::string> names;
    std::error_code ec;
    // A listing error at construction leaves ec set, so the loop does not run and the item gets no
    // children.
    fs::directory_iterator it(path, fs::directory_options::skip_permission_denied, ec);
    // An error while advancing also ends the loop, keeping the names gathered so far.
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        std::error_code typeEc;
        // is_directory follows symbolic links; an entry whose type cannot be read counts as not a
        // directory.
        if (it->is_directory(typeEc))
            names.push_back(it->path().filename().string());
    }
    std::sort(names.begin(), names.end(), LabelLess);
    for (const std::string &name : names)
        InsertItem(item, name, path + name + "/", kFolder, folder);
    // Without the indicator the user cannot expand an empty folder again, so it is not listed
    // again.
    if (item->childCount() == 0)
        item->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicator);
}

void CDlgGetPath::done(int result)
{
    // With nothing selected, m_strPath keeps the SetPath seed. This runs for OK and Cancel alike,
    // before the base class closes the dialog.
    if (const QTreeWidgetItem *selected = m_pTree->selectedItems().value(0); selected)
        m_strPath = GetItemPath(selected);
    QDialog::done(result);
}

namespace {

class DialogFolderPicker final : public FolderPicker {
public:
    std::optional<std::string> PickFolder(QWidget *parent, const std::string &startPath) override
    {
        CDlgGetPath dialog(parent);
        dialog.SetPath(startPath);
        // Any result other than Accepted, including closing the window, counts as cancel.
        if (dialog.exec() != QDialog::Accepted)
            return std::nullopt;
        return dialog.GetPath();
    }
};

} // namespace

FolderPicker &DefaultFolderPicker()
{
    // One picker is created on the first call and shared by every caller.
    static DialogFolderPicker picker;
    return picker;
}

} // namespace vexlo
