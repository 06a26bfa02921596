// CDlgGetPath, the folder picker ("Destination Path"): a modal tree of what a
// Linux user has, the home folder, the root and the mounted volumes (network
// file systems among them), filled lazily as the user expands nodes. After OK,
// GetPath gives the selected folder's path ending with "/" (the SetPath seed
// when nothing was selected).
//
// Items show their names by the Windows rule (a name without lower-case letters
// is shown capitalised: "DATA" as "Data"), but every path is built from the real
// names, which matter on a case-sensitive file system.
#pragma once

#include <QDialog>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace vexlo {

// One mounted file system.
struct MountEntry {
    std::string source;     // "//server/share", "host:/export", "/dev/sda1"
    std::string mountPoint; // no trailing "/" (except the root)
    std::string type;       // "ext4", "nfs4", "cifs", ...
};

// The lines of a mount table in the form of /proc/self/mounts, octal escapes
// ("\040") decoded. Malformed lines are skipped.
std::vector<MountEntry> ParseMountTable(std::string_view text);
// Network file systems: SMB/CIFS, NFS, sshfs, WebDAV and the like.
bool IsNetworkFileSystem(std::string_view type);
// The label shown for a name: unchanged when it has a lower-case letter, else
// its first character upper-case and the rest lower-case.
std::string FolderLabel(std::string_view name);

class CDlgGetPath : public QDialog {
    Q_OBJECT

public:
    enum class VolumeKind { Fixed, Removable, Network, Optical, Ram };
    struct Volume {
        std::string rootPath; // "/" or "/media/usb"
        VolumeKind kind = VolumeKind::Fixed;
    };
    // Where the tree comes from; the default is the running system.
    struct Sources {
        std::vector<Volume> volumes;
        std::string home; // the user's home folder, shown first
    };
    static Sources SystemSources();

    explicit CDlgGetPath(QWidget *parent = nullptr);
    CDlgGetPath(QWidget *parent, Sources sources);
    ~CDlgGetPath() override;

    void SetPath(const std::string &path) { m_strPath = path; }
    std::string GetPath() const { return m_strPath; }

    // The folder path of `item` ("/home/u/Data/"); empty for the network root.
    static std::string GetItemPath(const QTreeWidgetItem *item);

    QTreeWidget *Tree() const { return m_pTree; }
    QPushButton *OkButton() const { return m_pOk; }

    void done(int result) override;

private:
    void OnItemExpanded(QTreeWidgetItem *item);
    // Fills `item` with its folders; an item that gets none loses its expand mark.
    void PopulateTree(QTreeWidgetItem *item);
    QTreeWidgetItem *InsertItem(QTreeWidgetItem *parent, const std::string &name, const std::string &path,
                                int kind, const QIcon &icon);

    Sources m_sources;
    QTreeWidget *m_pTree = nullptr;
    QPushButton *m_pOk = nullptr;
    std::string m_strPath;
};

// Runs a folder picker modally; the logic around it takes this interface so
// that tests can answer without a person.
class FolderPicker {
public:
    virtual ~FolderPicker() = default;
    // The chosen folder (ending with "/") after OK; nullopt when cancelled.
    virtual std::optional<std::string> PickFolder(QWidget *parent, const std::string &startPath) = 0;
};

// The picker window CDlgGetPath on the running system.
FolderPicker &DefaultFolderPicker();

} // namespace vexlo
