// The program from start to exit: an exception from an event handled during a run, the order
// in which the window, the document with its modules and the plug-ins end, and a save that
// hits the process's file-size limit.
#include "app/velmont_app.h"
#include "app/velmont_doc.h"
#include "core/run_bracket.h"
#include "core/spectrum.h"
#include "support/fake_prompter.h"
#include "support/file_size_limit.h"
#include "ui/command_ids.h"
#include "ui/log_window_view.h"
#include "ui/main_frame.h"
#include "ui/spec_list_view.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

CVelmontApp& App()
{
    return *static_cast<CVelmontApp*>(QCoreApplication::instance());
}

// Starts the program without waits, with its main frame and a new project.
void Start()
{
    App().SetStatusWait(0);
    App().SetWindowMaker([] { return std::make_unique<CMainFrame>(); });
    ASSERT_TRUE(App().InitInstance());
    ASSERT_NE(App().GetDocument(), nullptr);
}

// A module that says goodbye in the log when the document deletes it, and notes which window
// the document still had then.
std::vector<DocumentViews*> g_windowsAtGoodbye;

class FarewellModule : public Module {
public:
    FarewellModule() : Module("Test_Farewell") {}
    ~FarewellModule() override
    {
        if (auto* document = dynamic_cast<CVelmontDoc*>(GetModuleInterface())) {
            g_windowsAtGoodbye.push_back(document->GetMainFrame());
            document->AddLogMessage("Modul %s beendet", GetName().c_str());
        }
    }
    const CRuntimeClass* GetEditorClass() override { return nullptr; }
};

TEST(ProgramExit, TheDocumentLetsGoOfTheWindowBeforeTheWindowGoes)
{
    Start();
    CVelmontDoc* document = App().GetDocument();
    auto* module = new FarewellModule;
    module->SetName("Test:Abschied");
    ASSERT_TRUE(document->GetModuleTree()->AddInserter(module));
    module->SetModuleInterface(document);

    g_windowsAtGoodbye.clear();
    App().ExitInstance();
    EXPECT_EQ(g_windowsAtGoodbye, std::vector<DocumentViews*>{nullptr});
    EXPECT_EQ(App().GetDocument(), nullptr);
    EXPECT_EQ(App().GetMainFrame(), nullptr);
}

// An event handler throws while a run lets events through (as progress reports do): the
// program logs it and asks the run to stop; the busy state stands until the run's own end.
TEST(ProgramEvents, AnExceptionFromAnEventDuringARunLeavesTheEndToTheRun)
{
    Start();
    CVelmontDoc* document = App().GetDocument();
    auto* frame = dynamic_cast<CMainFrame*>(App().GetMainFrame());
    ASSERT_NE(frame, nullptr);
    {
        RunBracket run(document);
        QTimer::singleShot(0, [] { throw std::runtime_error("Ereignis"); });
        const auto start = std::chrono::steady_clock::now();
        for (int point = 0; !document->UserWantsAbort() && std::chrono::steady_clock::now() - start < std::chrono::seconds(10);
             ++point)
            document->SetProgressBarPercentage(point % 100);
        EXPECT_TRUE(document->UserWantsAbort());
        EXPECT_EQ(document->GetCalculationDepth(), 1);
        EXPECT_TRUE(frame->IsBusy());
        EXPECT_FALSE(frame->Action(cmd::FileNew)->isEnabled());
        EXPECT_FALSE(frame->GetSpecListView()->isEnabled());
    }
    EXPECT_EQ(document->GetCalculationDepth(), 0);
    EXPECT_FALSE(frame->IsBusy());
    EXPECT_FALSE(document->UserWantsAbort());
    const auto& lines = frame->GetLogView()->Model().Lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Fehler: Ereignis"), lines.end());
    App().ExitInstance();
}

// A save beyond the file-size limit (ulimit -f) fails as a write to a full medium fails: the
// program ignores the signal such a write raises (this test's main leaves it as a shell
// would, so that only the program's start can), the line names the cause, no temporary file
// stays, and the project stays open with its changes, unsaved.
TEST(ProgramSaves, ASaveBeyondTheFileSizeLimitFailsWithItsCauseAndKeepsTheProject)
{
    Start();
    FakePrompter prompter;
    CVelmontDoc* document = App().GetDocument();
    auto* spectrum = new Spectrum;
    spectrum->SetName("Messung:Gross");
    for (int i = 0; i < 2000; ++i)
        spectrum->AddPoint(SPoint(380.0 + 0.1 * i, 1.0 / (1.0 + i)));
    ASSERT_TRUE(document->GetSpectrumTree()->AddInserter(spectrum));
    document->SetModifiedFlag(true);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("projekt.pxml"));

    bool saved = true;
    {
        const test_support::FileSizeLimit limit(4096);
        saved = document->OnSaveDocument(path);
    }
    EXPECT_FALSE(saved);
    EXPECT_TRUE(document->IsModified());
    EXPECT_EQ(document->GetSpectrumTree()->GetInserter("Messung:Gross"), spectrum);
    EXPECT_TRUE(QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
    auto* frame = dynamic_cast<CMainFrame*>(App().GetMainFrame());
    ASSERT_NE(frame, nullptr);
    const std::string line = "Fehler: Die Orvanta-Projekt-Datei '" + path.toStdString() +
                             "' konnte nicht gespeichert werden! Grund: Die Datei überschreitet die erlaubte Dateigröße.";
    const auto& lines = frame->GetLogView()->Model().Lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end());
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].text.toStdString(), line);
    document->SetModifiedFlag(false);
    App().ExitInstance();
}

} // namespace
