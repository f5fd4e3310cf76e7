#pragma once
// Brimlode's settings dialogs. They hold copies of the values; the document
// fills them before the dialog runs and takes them back after OK.
#include "platform/gui/cdialog.h"

#include <memory>
#include <string>
#include <vector>

class QComboBox;
class QListWidget;
namespace gui {
class ScrolledForm;
}

namespace brimlode {

// Range-checked exchange of an edit: outside [least, most] (or no number) the
// framework's range message is shown and the exchange stops at that edit.
void DDX_TextRange(CDataExchange* dx, int id, UINT& value, UINT least, UINT most);
void DDX_TextRange(CDataExchange* dx, int id, double& value, double least, double most);

// Dialog 138: the listening port.
class CDiaSockets : public CDialog
{
    Q_OBJECT

public:
    static constexpr UINT kTemplateId = 138;
    static constexpr int kPortEdit = 1003;
    static constexpr UINT kLeastPort = 2000;
    static constexpr UINT kMostPort = 64000;

    explicit CDiaSockets(QWidget* parent = nullptr);
    void DoDataExchange(CDataExchange* dx) override;

    UINT m_port = 0;
};

// What the output dialog lists, taken by its caller from the document and
// the computer.
struct OutputDialogSources
{
    struct System
    {
        UINT id = 0;
        CString name;
        int driverId = 0;
        int type = 0;
    };
    struct Computation
    {
        int id = 0;
        CString name;
    };
    struct Share
    {
        CString name;
        CString path;
    };
    std::vector<System> systems;
    bool hasComputations = false;
    std::vector<Computation> computations;
    std::vector<std::string> bufferNames;        // GetResultBufferNames
    std::vector<std::string> bufferDescriptions; // one per name
    CString computerName;
    std::vector<CString> addresses;
    std::vector<Share> shares; // in the order listed
    CString projectFolder;
    bool canMakeShares = false;
};

// Dialog 139, "Output Settings": what is sent to the clients and how often,
// the permissions, and the host and share names of network paths.
namespace settings_dialogs_detail {
// Where a rect of the Output Settings template goes when its three columns
// are laid out in `columns` (3, 2 or 1) side by side, the others under them
// (dialog units), and the size of that layout.
QRect FlowTemplateRect(const QRect& rect, int columns);
QSize FlowTemplateUnits(int columns);
} // namespace settings_dialogs_detail

class CDiaUpdateRates : public CDialog
{
    Q_OBJECT

public:
    static constexpr UINT kTemplateId = 139;
    // The template's size in dialog units.
    static constexpr QSize kTemplateUnits{483, 236};
    enum Control : int {
        kRawRate = 1005,
        kResultRate = 1006,
        kRawOn = 1007,
        kResultsOn = 1008,
        kRawSeconds = 1009,
        kResultSeconds = 1010,
        kShareFolder = 1016,
        kRemoteControl = 1017,
        kGeneralOn = 1018,
        kGeneralRate = 1019,
        kGeneralSeconds = 1020,
        kTimeSync = 1021,
        kRawList = 1025,
        kSteeredOnly = 1027,
        kComputationLabel = 1028,
        kComputationCombo = 1029,
        kHostCombo = 1030,
        kShareCombo = 1032,
        kResultList = 1034,
    };
    static constexpr int kMbeItem = -1;

    explicit CDiaUpdateRates(OutputDialogSources sources, QWidget* parent = nullptr);
    ~CDiaUpdateRates() override;
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override;
    // Enables the controls of each group by its check.
    void ApplyEnableRule();

    QListWidget* RawList() const { return m_rawList; }
    QListWidget* ResultList() const { return m_resultList; }
    QComboBox* Combo(int id) const;
    // The template's controls, in the dialog's scroll area.
    QWidget* Page() const { return m_page; }

    double m_rawRate = 1.0;
    double m_resultRate = 1.0;
    int m_rawOn = 1;
    int m_resultsOn = 1;
    int m_shareFolder = 0;
    int m_remoteControl = 0;
    int m_mbeOn = 1;
    int m_steeredOnly = 0;
    int m_computationIndex = -1;
    int m_timeSync = 0;
    CString m_hostName;
    CString m_shareName;
    std::vector<UINT> m_selectedSystems;
    int m_computation = -1;
    int m_generalOn = 1;
    double m_generalRate = 1.0;
    std::vector<CString> m_disabledResultBuffers;

protected:
    void showEvent(QShowEvent* event) override;

private:
    OutputDialogSources m_sources;
    QWidget* m_page = nullptr;
    std::unique_ptr<gui::ScrolledForm> m_form;
    QListWidget* m_rawList = nullptr;
    QListWidget* m_resultList = nullptr;
};

} // namespace brimlode
