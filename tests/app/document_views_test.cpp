// The document with a window that is not the main frame: everything it shows goes through
// DocumentViews, and app/ builds without ui/.
#include "app/document_views.h"
#include "app/log_model.h"
#include "app/velmont_doc.h"
#include "core/log_colours.h"
#include "support/fake_prompter.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// A module with the type name "Test_Plain" and no editor class, so the tests can fill the module
// tree without any editor form.
class PlainModule : public Module {
public:
    PlainModule() : Module("Test_Plain") {}
    const CRuntimeClass* GetEditorClass() override { return nullptr; }
};

// A window without tree panes, diagram or log that writes down what the document asks of it.
class RecordingViews final : public DocumentViews {
public:
    // Keeps the document so that ShowMainPanel can count the module tree's inserters at the moment
    // it is called.
    explicit RecordingViews(CVelmontDoc& doc) : m_doc(doc) {}

    // Names of the calls, in the order they came, with the text or selection for those that carry
    // one; the tests compare the whole vector, so both order and count matter.
    std::vector<std::string> calls;
    // The number of modules the tree held when ShowMainPanel ran; it shows whether the panel came
    // before or after the old modules went.
    std::size_t modulesAtMainPanel = 0;
    std::vector<std::string> statusTexts;
    std::vector<std::string> logLines;
    bool busy = false;
    bool abortRequested = false;
    QString title;
    int progress = 0;
    bool editorInputBlocked = false;

    void ShowTitle(const QString& text) override { title = text; }
    void ShowMessage(const QString&, const QString& text, platform::PromptIcon) override
    {
        calls.push_back("ShowMessage(" + text.toStdString() + ")");
    }
    platform::PromptAnswer Ask(const QString&, const QString&, platform::PromptIcon, platform::PromptButtons) override
    {
        // Every question is answered with Cancel.
        return platform::PromptAnswer::Cancel;
    }
    QString AskOpenFileName(const QString&, const QString&, const QString&) override { return {}; }
    QString AskSaveFileName(const QString&, const QString&, const QString&) override { return {}; }
    void ShowMainPanel(CVelmontDoc*) override
    {
        calls.push_back("ShowMainPanel");
        modulesAtMainPanel = m_doc.GetModuleTree()->GetInserters().size();
    }
    void InitialUpdateAllViews(CVelmontDoc*) override { calls.push_back("InitialUpdateAllViews"); }
    void StoreEditorForm() override {}
    void BlockEditorInput(bool block) override { editorInputBlocked = block; }
    void EnablePane(Pane, bool) override {}
    void RepaintPane(Pane) override {}
    bool ReselectModule(const QString&) override { return false; }
    void SetSpectrumLiveMode(bool) override {}
    void ClearClipboardOverwriteAnswers() override {}
    void NestDiagramSettings(CVelmontDoc*) override {}
    void ShowSpectraInDiagram(SpectrumTree&, const std::string& selection) override
    {
        calls.push_back("ShowSpectraInDiagram(" + selection + ")");
    }
    // Appends "A;" so a test can tell whether the selection handed out here is the one that comes
    // back later: the calculation test expects "ShowSpectrumSelection(A;)" and then
    // "ShowSpectraInDiagram(A;)".
    void ShowSpectrumSelection(std::string& selection) override
    {
        selection += "A;";
        calls.push_back("ShowSpectrumSelection(" + selection + ")");
    }
    void RepaintDiagram() override {}
    // Records the colour as a decimal number, a blank and the text; the second argument is not
    // recorded.
    void AddLogLine(COLORREF colour, const std::string&, const std::string& text) override
    {
        logLines.push_back(std::to_string(colour) + " " + text);
    }
    // Records the pane number before the text, as "0:Arbeite".
    void SetStatusPaneText(const QString& text, int pane) override
    {
        statusTexts.push_back(std::to_string(pane) + ":" + text.toStdString());
    }
    void SetRemainingTimeText(const QString&) override {}
    // Stores the position as it arrives; the calculation test expects 4000 after 40 percent, so
    // the document passes the percentage times 100.
    void ShowProgress(int position) override { progress = position; }
    int GetProgress() const override { return progress; }
    void SetBusy(bool on) override { busy = on; }
    // The abort flag lives only here: UserWantsAbort reads it through IsAbortRequested, and the
    // end of a calculation clears it.
    void RequestAbort() override { abortRequested = true; }
    bool IsAbortRequested() const override { return abortRequested; }
    void ClearAbortRequest() override { abortRequested = false; }
    void SetRecentFiles(const QStringList&) override { calls.push_back("SetRecentFiles"); }

private:
    CVelmontDoc& m_doc;
};

class DocumentViewsTest : public testing::Test {
protected:
    // views is declared after doc, so it is destroyed first; TearDown detaches it beforehand, so
    // the document keeps no pointer to a window that is being destroyed.
    void SetUp() override { doc.SetMainFrame(&views); }
    void TearDown() override { doc.SetMainFrame(nullptr); }

    CVelmontDoc doc;
    RecordingViews views{doc};
};

TEST_F(DocumentViewsTest, ANewProjectEndsTheFormWhileItsModulesStillExist)
{
    // Two modules in one group, both added before the new project, so the count taken at
    // ShowMainPanel can be compared with the empty tree afterwards.
    for (const char* name : {"Daten:Laden", "Daten:Speichern"}) {
        auto* module = new PlainModule;
        module->SetName(name);
        ASSERT_TRUE(doc.GetModuleTree()->AddInserter(module));
    }
    doc.SetProjectDescription("alt");
    doc.OnFileNew();

    // 2 means the main panel was shown while both modules still existed; the empty tree on the
    // next line means they were removed after that.
    EXPECT_EQ(views.modulesAtMainPanel, 2u);
    EXPECT_TRUE(doc.GetModuleTree()->GetInserters().empty());
    EXPECT_EQ(views.calls, (std::vector<std::string>{"ShowMainPanel", "ShowSpectraInDiagram()", "InitialUpdateAllViews"}));
    EXPECT_EQ(doc.GetProjectDescription(), "");
    EXPECT_EQ(views.title, QStringLiteral("Unbenannt - OrvantaGUI"));
}

TEST_F(DocumentViewsTest, ACalculationRunsInAWindowWithoutPanes)
{
    // Starting a calculation sets the window busy and blocks the editor's input; EndCalculation
    // undoes both.
    doc.StartCalculation();
    EXPECT_TRUE(views.busy);
    EXPECT_TRUE(views.editorInputBlocked);
    doc.SetProgressBarPercentage(40.0);
    EXPECT_EQ(views.progress, 4000);
    EXPECT_DOUBLE_EQ(doc.GetProgressBarPercentage(), 40.0);
    doc.AddLogColorMessage(kErrorColour, "Fehler: %s", "kaputt");
    doc.AddLogMessage("Zeile %d", 2);
    // Sets the flag directly, as the user's abort button would.
    views.abortRequested = true;
    EXPECT_TRUE(doc.UserWantsAbort());
    doc.EndCalculation();

    EXPECT_FALSE(views.busy);
    EXPECT_FALSE(views.editorInputBlocked);
    EXPECT_FALSE(views.abortRequested);
    EXPECT_EQ(views.progress, 0);
    // The selection of the start is shown at the start and, resolved by its text, again at the end.
    EXPECT_EQ(views.calls, (std::vector<std::string>{"ShowSpectrumSelection(A;)", "ShowSpectraInDiagram(A;)"}));
    EXPECT_EQ(views.statusTexts.front(), "0:Arbeite");
    EXPECT_EQ(views.statusTexts.back(), "0:Bereit");
    // The printf-style arguments are expanded before the line reaches the window, and
    // AddLogMessage uses LogModel::kDefaultColour.
    EXPECT_EQ(views.logLines, (std::vector<std::string>{std::to_string(kErrorColour) + " Fehler: kaputt",
                                                         std::to_string(LogModel::kDefaultColour) + " Zeile 2"}));
}

// The document's messages go to its window, which shows them modal on itself; a file that
// cannot be opened is named with the reason.
TEST_F(DocumentViewsTest, AFileThatCannotBeOpenedIsReportedThroughTheWindow)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // An empty ordinary file: a path that goes through it fails for a different reason than a
    // missing file does.
    QFile file(dir.filePath(QStringLiteral("datei.txt")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const struct {
        const char* name;
        QString path;
        std::string reason;
    } rows[] = {
        {"missing", dir.filePath(QStringLiteral("fehlt.pxml")), "Grund: Die Datei gibt es nicht."},
        {"a path through a file", dir.filePath(QStringLiteral("datei.txt/projekt.pxml")),
         "Grund: Ein Teil des Pfades ist kein Ordner."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Cleared for each row, so that each row expects exactly one message.
        views.calls.clear();
        EXPECT_FALSE(doc.OpenDocumentFile(row.path));
        EXPECT_EQ(views.calls, (std::vector<std::string>{"ShowMessage(Die Datei '" + row.path.toStdString() +
                                                         "' kann nicht geöffnet werden. " + row.reason + ")"}));
    }
}

// The description belongs to the project: a document without a window (a script, a test of the
// trees) writes it with the project and reads it back.
TEST(DocumentWithoutViews, KeepsTheProjectDescriptionThroughSaveAndOpen)
{
    // Catches any prompt; the check at the end shows that a document without a window shows none.
    FakePrompter prompter;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("beschreibung.pxml"));
    // CR LF and quotes check that line breaks and quote characters come back unchanged.
    const std::string description = "Zeile 1\r\nZeile \"2\"";
    CVelmontDoc doc;
    ASSERT_EQ(doc.GetMainFrame(), nullptr);
    doc.SetProjectDescription(description);
    ASSERT_TRUE(doc.OnSaveDocument(path));

    // A new document empties the description, so the later comparison can only pass if the
    // description was read from the file.
    ASSERT_TRUE(doc.OnNewDocument());
    EXPECT_EQ(doc.GetProjectDescription(), "");
    ASSERT_TRUE(doc.OnOpenDocument(path));
    EXPECT_EQ(doc.GetProjectDescription(), description);
    EXPECT_TRUE(prompter.shown.empty());
}

// The document and the application know the window only through app/'s interfaces: no file of
// app/ includes a header of ui/, which builds on app/.
TEST(Layering, AppIncludesNoHeaderOfUi)
{
    const std::filesystem::path app = std::filesystem::path(ORVANTA_SOURCE_DIR) / "app";
    std::vector<std::string> offenders;
    int files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(app)) {
        const std::string ext = entry.path().extension().string();
        if (ext != ".h" && ext != ".cpp")
            continue;
        ++files;
        std::ifstream in(entry.path());
        // A line counts only if it starts with #include and names a quoted path that begins with
        // ui/.
        for (std::string line; std::getline(in, line);) {
            if (line.rfind("#include", 0) == 0 && line.find("\"ui/") != std::string::npos)
                offenders.push_back(entry.path().filename().string() + ": " + line);
        }
    }
    // Requiring more than ten files keeps a wrong or empty directory from passing with no
    // offenders.
    EXPECT_GT(files, 10);
    EXPECT_EQ(offenders, std::vector<std::string>{});
}

} // namespace
