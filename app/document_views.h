#pragma once
// What the document needs of the window that shows it, said as what it wants done: fill,
// enable and repaint the panes, show progress and status, ask the user, keep the abort request.
// The main frame (ui/main_frame.h) implements it with its widgets, so the document never holds
// a widget, app/ does not depend on ui/, and questions and messages stay modal on the window.
// A null DocumentViews (tests of the trees, scripts) shows nothing.
#include "platform/colorref.h"
#include "platform/prompter.h"

#include <QString>
#include <QStringList>

#include <string>

class CVelmontDoc;
class SpectrumTree;

class DocumentViews {
public:
    // --- The window -----------------------------------------------------------------------
    virtual void ShowTitle(const QString& title) = 0;
    // Messages, questions and file choices, modal on the window.
    virtual void ShowMessage(const QString& caption, const QString& text, platform::PromptIcon icon) = 0;
    virtual platform::PromptAnswer Ask(const QString& caption, const QString& text, platform::PromptIcon icon,
                                       platform::PromptButtons buttons) = 0;
    // The chosen file; empty when the user cancelled.
    virtual QString AskOpenFileName(const QString& caption, const QString& folder, const QString& filter) = 0;
    virtual QString AskSaveFileName(const QString& caption, const QString& fileName, const QString& filter) = 0;

    // --- Editor pane --------------------------------------------------------------------
    // Puts a new main panel on document into the editor pane and ends the previous form at
    // once, while the module it edits still exists.
    virtual void ShowMainPanel(CVelmontDoc* document) = 0;
    // Gives every pane the document and lets it fill itself (after a new or opened project).
    virtual void InitialUpdateAllViews(CVelmontDoc* document) = 0;
    // The form in the editor pane stores what the user sees into its module (nothing without
    // a form).
    virtual void StoreEditorForm() = 0;
    // While an operation runs and lets events through, clicks and keys on the editor pane are
    // dropped: they must not start a second operation or change the running module.
    virtual void BlockEditorInput(bool block) = 0;

    // --- Tree panes (each intent does nothing without its pane) -------------------------
    enum class Pane { Modules, Spectra, Clipboard };
    virtual void EnablePane(Pane pane, bool enabled) = 0;
    // Paints the pane at once, before the operation goes on.
    virtual void RepaintPane(Pane pane) = 0;
    // The module view selects name when it fills itself next; false: there is no module view.
    virtual bool ReselectModule(const QString& name) = 0;
    virtual void SetSpectrumLiveMode(bool live) = 0;
    // Forgets the clipboard pane's "all" answers to the overwrite question.
    virtual void ClearClipboardOverwriteAnswers() = 0;

    // --- Diagram and log ----------------------------------------------------------------
    // The plot's settings nest into the document's workspace parameters.
    virtual void NestDiagramSettings(CVelmontDoc* document) = 0;
    // The spectra of tree at selection go to the plot (if any); the diagram repaints.
    virtual void ShowSpectraInDiagram(SpectrumTree& tree, const std::string& selection) = 0;
    // Appends the spectrum pane's selection text to selection and shows the spectra it stands
    // for, found in the same walk over the pane's selection (no path looked up again); without
    // the pane the plot shows nothing. The diagram repaints.
    virtual void ShowSpectrumSelection(std::string& selection) = 0;
    virtual void RepaintDiagram() = 0;
    virtual void AddLogLine(COLORREF colour, const std::string& format, const std::string& text) = 0;

    // --- Status bar and busy state ------------------------------------------------------
    // Pane 0 the state, any other value pane 1 (the module status line).
    virtual void SetStatusPaneText(const QString& text, int pane) = 0;
    virtual void SetRemainingTimeText(const QString& text) = 0;
    // The progress shown, 0..10000.
    virtual void ShowProgress(int position) = 0;
    virtual int GetProgress() const = 0;
    virtual void SetBusy(bool busy) = 0;
    // Whether the busy state offers the abort command (a run does, a deletion does not).
    virtual void OfferAbort(bool offered) {}
    // The abort request of the running operation, as the abort command sets it (with its log
    // line); read from any thread.
    virtual void RequestAbort() = 0;
    virtual bool IsAbortRequested() const = 0;
    virtual void ClearAbortRequest() = 0;

    // --- Project ------------------------------------------------------------------------
    virtual void SetRecentFiles(const QStringList& displayNames) = 0;

protected:
    ~DocumentViews() = default;
};
