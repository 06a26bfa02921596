// CDeviceSearchDialog ("SEARCH"): finds the devices on the local network by a
// UDP broadcast, lists every answer (IP, MAC, port, device kind and a
// "PREVIOUS" mark for the device used last), shows the chosen device's network
// settings and hands the chosen address and port back to the login window.
// APPLY sends the device new network settings and RESET DEFAULT resets it to its
// factory settings, both with the device account confirmed in
// CConfirmAuthorityDialog.
//
// Threads: the search runs on the dialog worker DeviceSearch, which hands the
// answers so far (as progress) and its end to the dialog; a SEARCH AGAIN or the
// destructor stops and joins it first. APPLY and RESET DEFAULT wait for their
// answer on the dialog worker DeviceRequest while the dialog is disabled and a
// local event loop keeps it painting.
//
// Escape does nothing and there is no close box: the dialog ends through OK.
#pragma once

#include "net/device_discovery.h"
#include "ui/dialog_worker.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QLineEdit;
class QPushButton;
class QTimer;
class QTreeWidget;

namespace vexlo {

// CConfirmAuthorityDialog ("Confirm Authority"): the device account for a
// set-address or reset request. exec() gives QDialog::Accepted when the two
// texts may be read.
class CConfirmAuthorityDialog : public QDialog {
    Q_OBJECT

public:
    explicit CConfirmAuthorityDialog(QWidget *parent = nullptr);
    ~CConfirmAuthorityDialog() override;

    void accept() override;

    enum : int { IDC_USER = 1040, IDC_PASSWORD = 1043 };
    QLineEdit *Edit(int id) const;

    std::string m_strConfirmUser;
    std::string m_strConfirmPassword;

private:
    QLineEdit *m_pUser = nullptr;
    QLineEdit *m_pPassword = nullptr;
};

// What the login window takes from the search dialog: the chosen address and
// the web port of the detail fields.
struct DeviceSearchChoice {
    std::string strIP;
    int nWebPort = 0;
};

class CDeviceSearchDialog : public QDialog {
    Q_OBJECT

public:
    // Asks for the device account; true with both texts when the user confirmed.
    // The default runs CConfirmAuthorityDialog.
    using CredentialsPrompt = std::function<bool(std::string &user, std::string &password)>;

    // `transport` empty: the UDP form. The search starts when the dialog is first shown.
    explicit CDeviceSearchDialog(QWidget *parent = nullptr, std::shared_ptr<IDiscoveryTransport> transport = {});
    ~CDeviceSearchDialog() override;

    void SetCredentialsPrompt(CredentialsPrompt prompt) { m_credentialsPrompt = std::move(prompt); }

    // The chosen device after the dialog ended, when there is one (m_bChosen).
    std::optional<DeviceSearchChoice> ChosenDevice() const;

    // Control ids.
    enum : int {
        IDC_LIST = 1093,
        IDC_SEARCH_AGAIN = 1094,
        IDC_APPLY = 1095,
        IDC_RESET_DEFAULT = 1101,
        IDC_OK = 1,
        IDC_IP = 1096,
        IDC_MAC = 1041,
        IDC_PORT = 1097,
        IDC_MASK = 1098,
        IDC_GATEWAY = 1099,
        IDC_DNS = 1100,
    };
    QTreeWidget *List() const { return m_pList; }
    QPushButton *Button(int id) const;
    QLineEdit *Edit(int id) const;

    bool Searching() const { return m_bSearching; }
    // True from a sent set-address or reset request until its result is handled.
    bool RequestRunning() const { return m_bRequestRunning; }
    const std::vector<SearchEntry> &Entries() const { return m_pEntries; }
    int SelectedEntry() const { return m_nSelected; }

    void OnSearchAgain();
    // APPLY: the edited settings to the selected device. Refused before
    // anything is sent while a field is not valid, or while the address or
    // net mask would leave the device out of reach (DeviceAddressRefusal).
    void OnApply();
    void OnResetDefault();
    // OK: validates the port of a chosen entry, then ends the dialog.
    void accept() override;
    // Escape and the window's close button: the search stops and the dialog
    // ends without a chosen device.
    void reject() override;

    // Results read by the login window.
    int m_bChosen = 0;
    std::string m_strChosenIP;
    std::string m_strChosenMac;
    int m_nChosenPort = 80;
    // Detail fields as last read from the edits (or from the selected entry).
    std::string m_strMac;
    std::string m_strIP;
    int m_nWebPort = 0;
    std::string m_strMask;
    std::string m_strGateway;
    std::string m_strDns;

signals:
    // The search thread's last answer has been listed and the controls enabled.
    void SearchEnded();

protected:
    void showEvent(QShowEvent *event) override;

private:
    enum class RequestKind { SetAddress, Reset };

    void StartSearch();
    void StopSearch();
    // The search's answers so far, in the order of arrival; lists the new ones.
    void OnSearchAnswers(const std::vector<SearchPacket> &answers);
    void OnSearchAnswer(const SearchPacket &answer);
    void OnSearchEnded(CDeviceDiscovery::SearchEnd end);
    void OnTitleTimer();
    void OnListSelectionChanged();
    void SetSearchControlsEnabled(bool enabled);
    void SetDetailTexts(const SearchEntry &e);
    DetailTexts TypedDetails() const;
    const SearchEntry *SelectedEntryData() const;
    bool ConfirmCredentials();
    void SendDeviceRequest(RequestKind kind);
    // The set-address or reset request's result, on the UI thread.
    void OnRequestDone(const CDeviceDiscovery::RequestResult &result);
    // The checked detail texts, with the port already read from them.
    void StoreDetails(const DetailTexts &texts, uint16_t webPort);
    void CopyDetailsToChosen();
    void WipePassword();

    std::shared_ptr<IDiscoveryTransport> m_transport;
    CredentialsPrompt m_credentialsPrompt;
    bool m_bSearching = false;
    bool m_bInitialised = false;
    int m_nTitleStep = 0;

    // The answers in the order of arrival; the list shows the newest on top, so
    // row r shows entry (count - r - 1).
    std::vector<SearchEntry> m_pEntries;
    int m_nSelected = -1;
    std::string m_strAuthUser;
    std::string m_strAuthPassword;

    QTreeWidget *m_pList = nullptr;
    QLineEdit *m_pIP = nullptr, *m_pMac = nullptr, *m_pPort = nullptr, *m_pMask = nullptr, *m_pGateway = nullptr,
              *m_pDns = nullptr;
    QPushButton *m_pSearchAgain = nullptr, *m_pApply = nullptr, *m_pResetDefault = nullptr, *m_pOk = nullptr;
    QTimer *m_pTitleTimer = nullptr;

    // The search (last: its handlers use the members above). Answers and the
    // end of an earlier search are dropped.
    DialogWorker<CDeviceDiscovery::SearchEnd, std::vector<SearchPacket>> m_search;
    // A set-address or reset request (APPLY, RESET DEFAULT); one at a time, the
    // dialog is disabled while it runs.
    bool m_bSetAddressRequest = false;
    bool m_bRequestRunning = false;
    DialogWorker<CDeviceDiscovery::RequestResult> m_request{
        Timing::DiscoverySearchStopWait,
        [this](CDeviceDiscovery::RequestResult result) { OnRequestDone(result); }};
};

// Runs the search dialog modally over `parent` (the login window's search
// button); the chosen address and port when the user chose a device.
// `transport` empty: the UDP form.
std::optional<DeviceSearchChoice> RunDeviceSearchDialog(QWidget *parent,
                                                        std::shared_ptr<IDiscoveryTransport> transport = {});

} // namespace vexlo
