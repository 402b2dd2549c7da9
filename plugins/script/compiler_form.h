#pragma once
// The editor form of the script module (layout 1000): the colouring source editor, the run
// button, loading, saving and the demo script, the two options, a description, the help text
// and the caret position.
#include "core/module_editor.h"

#include <cstddef>

class CSyntaxEdit;
class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QScrollArea;

class CCompilerForm : public CModuleEditor {
    Q_OBJECT
    DECLARE_DYNCREATE(CCompilerForm)

public:
    enum { IDD = 1000 };
    // The controls' ids: their object names, by which tests find them.
    enum : int {
        IDC_RUN = 1001,
        IDC_SMARTERROR = 1002,
        IDC_CLIPPING = 1003,
        IDC_EDIT = 1005,
        IDC_LOAD = 1007,
        IDC_SAVE = 1008,
        IDC_DEMO = 1009,
        IDC_DESCRIPTION = 1011,
        IDC_GROUP = 1012,
        IDC_HELP = 1013,
        IDC_STATUS = 1015,
    };
    static constexpr char kFilter[] = "MCC (*.mcc)";
    static constexpr char kPattern[] = "*.mcc";

    CCompilerForm();
    ~CCompilerForm() override;

    void InitModuleEditor() override;
    // The caret position of the editor into the status line.
    void ShowStatus();
    // A line in the host's log, in the error colour (nothing without a host).
    void LogError(const QString& line);

    // Compiles and runs the script between the host's StartCalculation and EndCalculation;
    // the run button and the editor are disabled meanwhile.
    void OnRun();
    // A script file into the editor; a file that cannot be read leaves the script as it is.
    void OnLoad();
    // The script into a file; a failed write leaves the old file.
    void OnSave();
    void OnDemo();

    CSyntaxEdit* GetEdit() const { return m_edit; }

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void ApplyLayout();
    // The editor is enabled unless a run is in progress or it does not show the source whole.
    void UpdateEditorEnabled();

    QScrollArea* m_scroll;
    QWidget* m_content;
    CSyntaxEdit* m_edit;
    QPushButton* m_run;
    QCheckBox* m_smartError;
    QCheckBox* m_clipping;
    QPushButton* m_load;
    QPushButton* m_save;
    QPushButton* m_demo;
    QLabel* m_description;
    QGroupBox* m_group;
    QScrollArea* m_helpArea;
    QLabel* m_help;
    QLabel* m_status;
    // The line of the module's source that is too long for the editor (0: the editor shows the
    // source). Such a source is not shown; it stays the module's, runs and saves unchanged.
    std::size_t m_hiddenLine = 0;
    bool m_running = false;
    // The hash of the source the editor was last given or read from: a source changed
    // elsewhere since then is taken from the editor again by the exchange.
    std::size_t m_shownHash = 0;
};
