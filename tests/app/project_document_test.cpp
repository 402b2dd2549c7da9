// Saving and opening projects through the program's document, frame and views, with the
// modules of the test plug-in loaded by the program's loader.
#include "app/module_loader.h"
#include "app/recent_file_list.h"
#include "app/velmont_app.h"
#include "app/velmont_doc.h"
#include "controls/spectrum_plot.h"
#include "core/clipboard_object.h"
#include "platform/data_exchange.h"
#include "platform/prompter.h"
#include "support/fake_file_chooser.h"
#include "support/fake_prompter.h"
#include "ui/clipboard_tree_view.h"
#include "ui/command_ids.h"
#include "ui/log_window_view.h"
#include "ui/main_frame.h"
#include "ui/module_view.h"
#include "ui/spec_diagram_view.h"
#include "ui/spec_list_view.h"

#include <paramora/paramora.h>

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QAction>
#include <QLineEdit>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <cstdio>
#include <fstream>
#include <memory>

namespace {

constexpr char kSource[] = "Test|plug|in:Quel|le";

class ProjectDocumentTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        const QString folder = QFileInfo(QStringLiteral(ORVANTA_TEST_MODULE_PLUGIN)).absolutePath();
        libraries = LoadModuleLibraries(folder, nullptr, 0);
    }
    static void TearDownTestSuite() { FreeModuleLibraries(libraries); }

    void SetUp() override
    {
        ASSERT_FALSE(libraries.empty());
        Attach(frame, doc);
        frame.resize(1200, 900);
        frame.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
        doc.SetRecentFileList(&recent);
        doc.OnFileNew();
    }
    void TearDown() override { doc.SetMainFrame(nullptr); }

    static void Attach(CMainFrame& f, CVelmontDoc& d)
    {
        ASSERT_TRUE(f.BuildLayout());
        d.SetMainFrame(&f);
        d.SetModuleLibraries(&libraries);
    }
    CSpecDisplay* Plot() const { return frame.GetDiagramView()->GetSpecDisplay(); }
    Module* Source() { return doc.GetModuleTree()->GetInserter(kSource); }
    bool Logged(const std::string& line) const
    {
        const auto& lines = frame.GetLogView()->Model().Lines();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    QString File(const char* name) const { return dir.filePath(QString::fromUtf8(name)); }
    static Spectrum* MakeOldSpectrum(const char* path)
    {
        auto* spectrum = new Spectrum;
        spectrum->SetName(path);
        spectrum->AddPoint(SPoint(500, 1.0));
        return spectrum;
    }

    static std::vector<ModuleLibrary> libraries;
    FakePrompter prompter;
    FakeFileChooser chooser;
    QTemporaryDir dir;
    CMyRecentFileList recent;
    CMainFrame frame;
    CVelmontDoc doc;
};

std::vector<ModuleLibrary> ProjectDocumentTest::libraries;

// What the three tree panes show while each question stands: their top-level rows, whether
// they take input, and whether a tree is still in a bulk change (the question is asked inside
// the open). Made after the frame, it hears each question after the panes do.
class PanesAtQuestions : public platform::QuestionWatch {
public:
    struct Seen {
        QStringList modules, spectra, clipboard;
        bool enabled = true;
        bool inBulk = false;
    };

    PanesAtQuestions(CMainFrame& frame, CVelmontDoc& doc) : m_frame(frame), m_doc(doc)
    {
        platform::AddQuestionWatch(this);
    }
    ~PanesAtQuestions() { platform::RemoveQuestionWatch(this); }
    PanesAtQuestions(const PanesAtQuestions&) = delete;
    PanesAtQuestions& operator=(const PanesAtQuestions&) = delete;

    void OnQuestionShown() override
    {
        Seen now;
        now.modules = TopRows(*m_frame.GetModuleView());
        now.spectra = TopRows(*m_frame.GetSpecListView());
        now.clipboard = TopRows(*m_frame.GetClipboardView());
        now.enabled = m_frame.GetModuleView()->isEnabled() || m_frame.GetSpecListView()->isEnabled() ||
                      m_frame.GetClipboardView()->isEnabled();
        now.inBulk = m_doc.GetModuleTree()->IsInBulkChange() || m_doc.GetSpectrumTree()->IsInBulkChange() ||
                     m_doc.GetClipboardTree()->IsInBulkChange();
        seen.push_back(now);
    }
    void OnQuestionGone() override {}

    std::vector<Seen> seen;

private:
    static QStringList TopRows(const QTreeView& view)
    {
        QStringList rows;
        for (int row = 0; row < view.model()->rowCount(); ++row)
            rows << view.model()->index(row, 0).data().toString();
        return rows;
    }
    CMainFrame& m_frame;
    CVelmontDoc& m_doc;
};

// A project whose spectra and clipboard objects each stand twice at one path.
constexpr char kDoubledProject[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<xandril version="1">
  <group name="VelmontEnvironment">
    <group name="Spectrums">
      <group name="Spectrum">
        <string key="SpecName">Messung:Doppelt</string>
        <doubles key="XVals" count="1">380</doubles>
        <doubles key="YVals" count="1">1</doubles>
      </group>
      <group name="Spectrum">
        <string key="SpecName">Messung:Doppelt</string>
        <doubles key="XVals" count="1">380</doubles>
        <doubles key="YVals" count="1">2</doubles>
      </group>
    </group>
    <group name="ClipboardObjects">
      <group name="ClipboardObject">
        <string key="ObjectName">Ergebnis:Doppelt</string>
        <group name="ObjectData"></group>
      </group>
      <group name="ClipboardObject">
        <string key="ObjectName">Ergebnis:Doppelt</string>
        <group name="ObjectData"></group>
      </group>
    </group>
  </group>
</xandril>
)";

TEST_F(ProjectDocumentTest, SavedProjectComesBackWithModulesSpectraDescriptionAndPlot)
{
    ns_param::Paramora& p = Source()->getParameters();
    p.setIntParameter("Count", 42);
    p.setDoubleParameter("Factor", -2.25);
    p.setBoolParameter("Enabled", false);
    p.getEnumParameter("Mode")->setIndex(2);
    for (const char* path : {"Messung:Lampe B", "Messung:Lampe A", "Referenz"}) {
        auto* spectrum = new Spectrum;
        spectrum->SetName(path);
        spectrum->AddPoint(SPoint(380, 0.25));
        ASSERT_TRUE(doc.GetSpectrumTree()->AddInserter(spectrum));
    }
    auto* object = new ClipboardObject;
    object->SetName("Ergebnis:Tabelle");
    ASSERT_TRUE(doc.GetClipboardTree()->AddInserter(object));
    doc.SetProjectDescription("Zeile 1\r\nZeile \"2\"");
    doc.m_lastModule = "Testplugin:Quelle";
    PlotSettings& plot = Plot()->settings();
    double* const minX = plot.MinX;
    Plot()->SetBackgroundColor(RGB(12, 34, 56));
    *plot.MinX = 400.5;
    *plot.SampleDist = 11;
    *plot.YAxisName = "Größe";
    doc.SetModifiedFlag();

    chooser.answer = File("projekt");
    ASSERT_TRUE(doc.OnFileSaveAs());
    EXPECT_EQ(chooser.lastParent, static_cast<QWidget*>(&frame));
    const QString path = File("projekt.pxml");
    EXPECT_TRUE(QFileInfo::exists(path));
    EXPECT_EQ(doc.GetPathName(), path);
    EXPECT_EQ(frame.windowTitle(), QStringLiteral("projekt.pxml - OrvantaGUI"));
    ASSERT_EQ(recent.GetSize(), 1);
    EXPECT_EQ(recent.GetPath(0), path);
    EXPECT_FALSE(doc.IsModified());
    EXPECT_TRUE(Logged("Orvanta-Projekt-Datei '" + path.toStdString() + "' gespeichert"));

    // A new project keeps the plot settings; opening brings back the saved ones.
    doc.OnFileNew();
    EXPECT_EQ(*Source()->getParameters().getIntParameter("Count"), 5);
    Plot()->SetBackgroundColor(RGB(0, 0, 0));
    *plot.MinX = 1;
    *plot.SampleDist = 3;
    ASSERT_TRUE(doc.OpenDocumentFile(path));

    ns_param::Paramora& q = Source()->getParameters();
    EXPECT_EQ(*q.getIntParameter("Count"), 42);
    EXPECT_EQ(*q.getDoubleParameter("Factor"), -2.25);
    EXPECT_FALSE(*q.getBoolParameter("Enabled"));
    EXPECT_EQ(q.getEnumParameter("Mode")->getIndex(), 2);
    std::vector<std::string> names;
    for (const Spectrum* spectrum : doc.GetSpectrumTree()->GetInserters())
        names.push_back(spectrum->GetName());
    EXPECT_EQ(names, (std::vector<std::string>{"Messung:Lampe B", "Messung:Lampe A", "Referenz"}));
    EXPECT_NE(doc.GetClipboardTree()->GetInserter("Ergebnis:Tabelle"), nullptr);
    EXPECT_EQ(doc.GetProjectDescription(), "Zeile 1\r\nZeile \"2\"");
    // The module view selects the last module once the event loop runs.
    EXPECT_EQ(frame.GetModuleView()->GetReselectName(), QStringLiteral("Quelle"));
    QCoreApplication::processEvents();
    QModelIndexList selected;
    frame.GetModuleView()->GetSelectedList(selected);
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(selected[0].data(Qt::DisplayRole).toString(), QStringLiteral("Quel|le"));
    EXPECT_EQ(plot.MinX, minX);
    EXPECT_EQ(*plot.MinX, 400.5);
    EXPECT_EQ(*plot.SampleDist, 11);
    EXPECT_EQ(*plot.YAxisName, "Größe");
    EXPECT_EQ(Plot()->GetBackgroundColor(), RGB(12, 34, 56));
    for (const char* line : {"... 2 Module und Modulparameter", "... 3 Spektren", "... 1 Clipboard-/Numerikdaten",
                             "Das zuletzt verwendete Modul war 'Quelle' im Ordner 'Testplugin'. Wenn Sie möchten, "
                             "arbeiten Sie dort weiter.",
                             "Projektbeschreibung: ", "Zeile 1", "Zeile \"2\""})
        EXPECT_TRUE(Logged(line)) << line;
    EXPECT_EQ(frame.windowTitle(), QStringLiteral("projekt.pxml - OrvantaGUI"));
    EXPECT_EQ(frame.GetStatusPaneText(0), QStringLiteral("Bereit"));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(prompter.shown.empty());

    // A program started with the project on its command line opens it before any view had
    // its initial update: the plot settings still come back.
    CMainFrame otherFrame;
    CVelmontDoc otherDoc;
    Attach(otherFrame, otherDoc);
    ASSERT_TRUE(otherDoc.OpenDocumentFile(path));
    EXPECT_EQ(*otherFrame.GetDiagramView()->GetSpecDisplay()->settings().SampleDist, 11);
    otherDoc.SetMainFrame(nullptr);
}

TEST_F(ProjectDocumentTest, FailedSaveKeepsPathTitleRecentFilesAndModifiedFlag)
{
    chooser.answer = File("alt");
    ASSERT_TRUE(doc.OnFileSaveAs());
    QFile regular(File("datei.txt"));
    ASSERT_TRUE(regular.open(QIODevice::WriteOnly));
    regular.close();
    doc.SetModifiedFlag();

    chooser.answer = File("datei.txt/neu.pxml");
    EXPECT_FALSE(doc.OnFileSaveAs());
    EXPECT_TRUE(doc.IsModified());
    EXPECT_EQ(doc.GetPathName(), File("alt.pxml"));
    EXPECT_EQ(frame.windowTitle(), QStringLiteral("alt.pxml - OrvantaGUI"));
    ASSERT_EQ(recent.GetSize(), 1);
    EXPECT_EQ(recent.GetPath(0), File("alt.pxml"));
    const std::string message = "Fehler: Die Orvanta-Projekt-Datei '" + File("datei.txt/neu.pxml").toStdString() +
                                "' konnte nicht gespeichert werden! Grund: Ein Teil des Pfades ist kein Ordner.";
    // (there was no file to keep)
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].caption, QStringLiteral("Fehler"));
    EXPECT_EQ(prompter.shown[0].text.toStdString(), message);
    EXPECT_EQ(prompter.shown[0].parent, static_cast<QWidget*>(&frame));
    EXPECT_TRUE(Logged(message));
    EXPECT_FALSE(Logged("Orvanta-Projekt-Datei '" + File("datei.txt/neu.pxml").toStdString() + "' gespeichert"));
    EXPECT_EQ(frame.GetStatusPaneText(0), QStringLiteral("Bereit"));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// Writing a large project takes seconds: the window's events pass meanwhile, while nothing can
// change the project under the writing (panes, File commands and closing refused, no abort),
// and the file holds every spectrum and clipboard object written.
TEST_F(ProjectDocumentTest, ASaveLetsEventsThroughWithNothingToChangeTheProjectMeanwhile)
{
    // The pump's clock moves a second at each read: it lets the events through whenever it asks.
    std::int64_t now = 0;
    doc.SetEventPumpClock([&] { return EventPump::TimePoint(std::chrono::seconds(++now)); });
    std::vector<std::string> names;
    for (int i = 0; i < 200; ++i) {
        names.push_back("Messung:S" + std::to_string(i));
        ASSERT_TRUE(doc.GetSpectrumTree()->AddInserter(MakeOldSpectrum(names.back().c_str())));
    }
    auto* object = new ClipboardObject;
    object->SetName("Ablage");
    ASSERT_TRUE(doc.GetClipboardTree()->AddInserter(object));
    QCoreApplication::processEvents();

    struct During {
        int passes = 0;
        bool anyEnabled = true;
        bool closed = true;
        QString status;
    } during;
    QTimer::singleShot(0, &frame, [&] {
        ++during.passes;
        during.anyEnabled = frame.GetSpecListView()->isEnabled() || frame.GetClipboardView()->isEnabled()
                            || frame.GetModuleView()->isEnabled() || frame.Action(cmd::FileNew)->isEnabled()
                            || frame.Action(cmd::FileOpen)->isEnabled() || frame.Action(cmd::Abort)->isEnabled();
        during.closed = frame.close();
        during.status = frame.GetStatusPaneText(0);
    });
    chooser.answer = File("gross");
    ASSERT_TRUE(doc.OnFileSaveAs());

    EXPECT_EQ(during.passes, 1);
    EXPECT_FALSE(during.anyEnabled);
    EXPECT_FALSE(during.closed);
    EXPECT_EQ(during.status, QStringLiteral("Speichere"));
    EXPECT_TRUE(frame.isVisible());
    EXPECT_TRUE(frame.GetSpecListView()->isEnabled() && frame.GetClipboardView()->isEnabled()
                && frame.GetModuleView()->isEnabled() && frame.Action(cmd::FileNew)->isEnabled());
    EXPECT_FALSE(frame.IsBusy());
    EXPECT_EQ(doc.GetCalculationDepth(), 0);
    EXPECT_EQ(frame.GetStatusPaneText(0), QStringLiteral("Bereit"));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    // What was written comes back whole.
    doc.OnFileNew();
    chooser.answer = File("gross.pxml");
    doc.OnFileOpen();
    std::vector<std::string> read;
    for (const Spectrum* spectrum : doc.GetSpectrumTree()->GetInserters())
        read.push_back(spectrum->GetName());
    EXPECT_EQ(read, names);
    EXPECT_NE(doc.GetClipboardTree()->GetInserter("Ablage"), nullptr);
}

// A project whose file name holds bytes that are not UTF-8 opens under its own bytes, from
// the command line (bytes) and from the dialog (the name as Qt shows it, U+FFFD for each
// invalid byte); it is shown with the replacement characters and saved over itself.
TEST_F(ProjectDocumentTest, NamesThatAreNotUtf8OpenAndSaveUnderTheirOwnBytes)
{
    chooser.answer = File("quelle");
    ASSERT_TRUE(doc.OnFileSaveAs());
    const std::string folder = dir.path().toStdString();
    const std::string bytes = folder + "/bad\xff\xfe.pxml";
    ASSERT_EQ(std::rename((folder + "/quelle.pxml").c_str(), bytes.c_str()), 0);
    // The temporary folder cannot remove a name that is not UTF-8 (it would stay behind in the
    // system's temporary folder): the file goes by its bytes on every way out.
    const std::unique_ptr<const std::string, void (*)(const std::string*)> removeBytes(
        &bytes, [](const std::string* path) { std::remove(path->c_str()); });
    const QString shown = dir.path() + QStringLiteral("/bad\uFFFD\uFFFD.pxml");

    for (const bool fromDialog : {false, true}) {
        SCOPED_TRACE(fromDialog ? "dialog" : "command line");
        doc.OnFileNew();
        prompter.shown.clear();
        if (fromDialog) {
            chooser.answer = shown;
            doc.OnFileOpen();
        } else {
            ASSERT_TRUE(doc.OpenDocumentFile(bytes));
        }
        EXPECT_TRUE(prompter.shown.empty());
        EXPECT_EQ(doc.GetPathBytes(), bytes);
        EXPECT_EQ(doc.GetPathName(), shown);
        EXPECT_EQ(frame.windowTitle(), QStringLiteral("bad\uFFFD\uFFFD.pxml - OrvantaGUI"));

        // Saving writes the file itself, not one named after the shown text.
        std::remove(bytes.c_str());
        doc.SetModifiedFlag();
        ASSERT_TRUE(doc.OnFileSave());
        EXPECT_TRUE(std::ifstream(bytes).good());
        EXPECT_FALSE(QFileInfo::exists(shown));
    }

    // A missing file of such a name: the message shows it with the replacement characters.
    doc.OnFileNew();
    prompter.shown.clear();
    EXPECT_FALSE(doc.OpenDocumentFile(folder + "/fehlt\xff.pxml"));
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].text,
              QStringLiteral("Die Datei '%1/fehlt\uFFFD.pxml' kann nicht geöffnet werden. Grund: Die Datei gibt es nicht.")
                  .arg(dir.path()));
    EXPECT_EQ(prompter.shown[0].parent, static_cast<QWidget*>(&frame));
}

TEST_F(ProjectDocumentTest, DamagedFileLeavesAnEmptyProjectWithoutAName)
{
    chooser.answer = File("alt");
    ASSERT_TRUE(doc.OnFileSaveAs());
    const QString damaged = QStringLiteral(ORVANTA_TEST_DATA_DIR "/project/kein_xml.pxml");
    ASSERT_TRUE(doc.OpenDocumentFile(damaged));
    EXPECT_TRUE(doc.GetPathName().isEmpty());
    EXPECT_EQ(frame.windowTitle(), QStringLiteral("Unbenannt - OrvantaGUI"));
    ASSERT_EQ(recent.GetSize(), 1);
    EXPECT_EQ(recent.GetPath(0), File("alt.pxml"));
    const std::string xmlLine = "Fehler: Die Datei '" + damaged.toStdString() +
                                "' scheint keine korrekte XML-Datei zu sein! Laden wird abgebrochen.";
    EXPECT_TRUE(Logged(xmlLine));
    EXPECT_TRUE(Logged("Fehler: Fehler beim Laden der Orvanta-Projekt-Datei '" + damaged.toStdString() + "'"));
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].text.toStdString(), xmlLine);
    EXPECT_EQ(prompter.shown[0].parent, static_cast<QWidget*>(&frame));

    // Saving asks for a name instead of writing over the damaged file.
    chooser.answer.clear();
    EXPECT_FALSE(doc.OnFileSave());
    EXPECT_EQ(chooser.saveRequests, 2);
}

TEST_F(ProjectDocumentTest, DuplicatePathsInAFileAskTheOverwriteQuestion)
{
    // "Nein": the first spectrum of the path stays and the second is dropped.
    prompter.dialogAnswers = {1};
    ASSERT_TRUE(doc.OpenDocumentFile(QStringLiteral(ORVANTA_TEST_DATA_DIR "/project/teilweise.pxml")));
    ASSERT_EQ(prompter.dialogs.size(), 1u);
    EXPECT_EQ(prompter.dialogs[0].text,
              QStringLiteral("Der Eintrag 'Messung:Doppelt' existiert bereits. Soll er überschrieben werden?"));
    EXPECT_EQ(doc.GetSpectrumTree()->GetInserter("Messung:Doppelt")->GetColor(), 1u);
    EXPECT_TRUE(Logged("Fehler: Das Spektrum 'Messung:Doppelt' wurde nicht geladen, da der vorhandene Eintrag an "
                       "seiner Stelle nicht überschrieben wurde."));
    EXPECT_TRUE(Logged("... 2 Spektren"));
}

// Every question of an open is asked with every pane showing its rows as they stand, disabled:
// the fresh modules behind the spectra's question, the spectra read behind the clipboard's.
TEST_F(ProjectDocumentTest, AnOpenAsksWithEveryPaneShowingItsRows)
{
    const QString path = File("doppelt.pxml");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(kDoubledProject);
    }
    PanesAtQuestions panes(frame, doc);
    prompter.dialogAnswers = {0, 0}; // "Ja" twice
    ASSERT_TRUE(doc.OpenDocumentFile(path));
    ASSERT_EQ(prompter.dialogs.size(), 2u);
    EXPECT_EQ(prompter.dialogs[1].text,
              QStringLiteral("Der Clipboard-Eintrag 'Ergebnis:Doppelt' existiert bereits. Soll er überschrieben werden?"));
    ASSERT_EQ(panes.seen.size(), 2u);
    const QStringList spectra{QStringLiteral("Messung")};
    const QStringList clipboard[] = {{}, {QStringLiteral("Ergebnis")}};
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(prompter.dialogs[i].text.toStdString());
        const PanesAtQuestions::Seen& seen = panes.seen[i];
        EXPECT_TRUE(seen.inBulk);
        EXPECT_FALSE(seen.enabled);
        EXPECT_FALSE(seen.modules.isEmpty());
        EXPECT_EQ(seen.spectra, spectra);
        EXPECT_EQ(seen.clipboard, clipboard[i]);
    }
    // Afterwards the panes show the opened project and take input again.
    QCoreApplication::processEvents();
    EXPECT_TRUE(frame.GetSpecListView()->isEnabled());
    EXPECT_EQ(frame.GetSpecListView()->model()->rowCount(), 1);
    EXPECT_EQ(frame.GetClipboardView()->model()->rowCount(), 1);
}

// A file that cannot be opened is told once the open has ended, over the panes of the
// untouched project; a damaged file is told within the open, over the fresh project's panes.
// Either way the log keeps the message's text.
TEST_F(ProjectDocumentTest, AFailedOpenTellsWhyOverThePanesRows)
{
    const QString missing = File("fehlt.pxml");
    const QString damaged = QStringLiteral(ORVANTA_TEST_DATA_DIR "/project/kein_xml.pxml");
    const struct {
        QString path;
        bool opens;
        QString message;
        QStringList spectra;
        bool inBulk;
    } cases[] = {
        {missing, false,
         QStringLiteral("Die Datei '%1' kann nicht geöffnet werden. Grund: Die Datei gibt es nicht.").arg(missing),
         {QStringLiteral("Alt")}, false},
        {damaged, true,
         QStringLiteral("Fehler: Die Datei '%1' scheint keine korrekte XML-Datei zu sein! Laden wird abgebrochen.")
             .arg(damaged),
         {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        doc.OnFileNew();
        ASSERT_TRUE(doc.GetSpectrumTree()->AddInserter(MakeOldSpectrum("Alt")));
        QCoreApplication::processEvents();
        prompter.shown.clear();
        PanesAtQuestions panes(frame, doc);
        EXPECT_EQ(doc.OpenDocumentFile(c.path), c.opens);
        ASSERT_EQ(prompter.shown.size(), 1u);
        EXPECT_EQ(prompter.shown[0].text, c.message);
        EXPECT_TRUE(Logged(c.message.toStdString()));
        ASSERT_EQ(panes.seen.size(), 1u);
        EXPECT_EQ(panes.seen[0].inBulk, c.inBulk);
        EXPECT_FALSE(panes.seen[0].modules.isEmpty());
        EXPECT_EQ(panes.seen[0].spectra, c.spectra);
    }
}

// The list of the group selected last belongs to its project: an open drops it with the last
// module, whatever the file holds; a file that does not open leaves both as they were. A new
// project keeps both for its main panel.
TEST_F(ProjectDocumentTest, AnOpenDropsTheOldProjectsGroupList)
{
    chooser.answer = File("gespeichert");
    ASSERT_TRUE(doc.OnFileSaveAs());
    const struct {
        QString path;
        bool keeps;
    } cases[] = {
        {File("gespeichert.pxml"), false},
        {QStringLiteral(ORVANTA_TEST_DATA_DIR "/project/kein_xml.pxml"), false},
        {File("fehlt.pxml"), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        doc.m_lastModule = "Daten:Laden";
        doc.m_groupContents = "Laden;Speichern;";
        doc.OpenDocumentFile(c.path);
        QCoreApplication::processEvents();
        EXPECT_EQ(doc.m_groupContents, c.keeps ? "Laden;Speichern;" : "");
        EXPECT_EQ(doc.m_lastModule, c.keeps ? "Daten:Laden" : "");
    }
}

// Opening a project is no calculation. The plot keeps the empty list the reset gave it, also
// where the old project's selection names spectra of the new one, and status pane 1 names no
// calculation time, though the user took 7 s to answer the overwrite question of the file's
// doubled path. Meanwhile the open is busy with its bar and abort button, and an open aborted
// there ends as idle as one that read the whole file (what an aborted load keeps is the
// reader's). The menu's open reads the file whole, the command line's is aborted.
TEST_F(ProjectDocumentTest, AnOpenLeavesThePlotEmptyAndWritesNoCalculationTime)
{
    const std::string path = ORVANTA_TEST_DATA_DIR "/project/teilweise.pxml";
    std::int64_t now = 36000;
    doc.SetClock([&now] { return now; });
    for (const bool abort : {false, true}) {
        SCOPED_TRACE(abort ? "command line, aborted" : "menu, read whole");
        doc.OnFileNew();
        // The old project: spectra at two paths the file holds too, both selected.
        const char* const paths[] = {"Messung:Doppelt", "Messung:Ungleich"};
        for (const char* name : paths)
            ASSERT_TRUE(doc.GetSpectrumTree()->AddInserter(MakeOldSpectrum(name)));
        QCoreApplication::processEvents();
        CSpecListView& view = *frame.GetSpecListView();
        for (const char* name : paths) {
            const QModelIndex item = view.ItemOf(doc.GetSpectrumTree()->GetNodeByName(name, false, false));
            ASSERT_TRUE(item.isValid());
            ASSERT_TRUE(view.SetItemState(item, CMultiTree::TVIS_SELECTED, CMultiTree::TVIS_SELECTED));
        }
        frame.SetStatusPaneText(QString(), 1);

        struct During {
            bool busy = false;
            bool abortOffered = false;
            bool openOffered = true;
            int bar = 0;
        } during;
        prompter.onModal = [&](QDialog&) {
            during = {frame.IsBusy(), frame.Action(cmd::Abort)->isEnabled(), frame.Action(cmd::FileOpen)->isEnabled(),
                      frame.GetProgressBar()->value()};
            now += 7;
            if (abort)
                frame.Action(cmd::Abort)->trigger();
            return 1; // "Nein"
        };
        if (abort) {
            ASSERT_TRUE(ProcessShellCommand(doc, {"velmont", path}));
        } else {
            chooser.answer = QString::fromStdString(path);
            doc.OnFileOpen();
        }
        prompter.onModal = nullptr;

        ASSERT_EQ(prompter.dialogs.size(), 1u);
        prompter.dialogs.clear();
        EXPECT_TRUE(during.busy);
        EXPECT_TRUE(during.abortOffered);
        EXPECT_FALSE(during.openOffered);
        EXPECT_GT(during.bar, 0);

        EXPECT_TRUE(Plot()->GetShownList().empty());
        EXPECT_EQ(frame.GetStatusPaneText(1).toStdString(), "");
        EXPECT_EQ(frame.GetStatusPaneText(0).toStdString(), "Bereit");
        EXPECT_FALSE(frame.IsBusy());
        EXPECT_EQ(frame.GetProgressBar()->value(), 0);
        EXPECT_EQ(doc.GetCalculationDepth(), 0);
        EXPECT_FALSE(frame.IsAbortRequested());
    }
}

// A project named on the command line is read as "Projekt öffnen..." reads it: the same
// questions for entries whose place is taken, the same lines for those left out and a count of
// what stands. The fixture's names clash as after renames in a saved file: "filter_en::" stands
// where the group "filter_en" goes, "led_de:Rot" comes twice.
TEST_F(ProjectDocumentTest, TheCommandLineAndTheMenuReadAProjectAlike)
{
    const std::string path = ORVANTA_TEST_DATA_DIR "/project/umbenannt.pxml";
    const struct {
        const char* answer;
        std::deque<int> answers;
        std::vector<std::string> asked;
        std::vector<std::string> leftOut;
        std::vector<std::string> standing;
    } rows[] = {
        {"Nein",
         {1, 1, 1},
         {"filter_en", "filter_en", "led_de:Rot"},
         {"filter_en:Spec2", "filter_en:Spec3", "led_de:Rot"},
         {"filter_en", "led_de:Blau", "led_de:Rot"}},
        {"Ja",
         {0, 0},
         {"filter_en", "led_de:Rot"},
         {},
         {"filter_en:Spec2", "filter_en:Spec3", "led_de:Blau", "led_de:Rot"}},
    };
    for (const auto& row : rows) {
        for (const bool commandLine : {true, false}) {
            SCOPED_TRACE(std::string(row.answer) + (commandLine ? ", command line" : ", menu"));
            // A program just started: its panes have shown no project yet.
            CMainFrame startFrame;
            CVelmontDoc startDoc;
            Attach(startFrame, startDoc);
            prompter.dialogs.clear();
            prompter.dialogAnswers = row.answers;
            if (commandLine) {
                ASSERT_TRUE(ProcessShellCommand(startDoc, {"velmont", path}));
            } else {
                ASSERT_TRUE(ProcessShellCommand(startDoc, {"velmont"}));
                chooser.answer = QString::fromStdString(path);
                startDoc.OnFileOpen();
            }
            std::vector<std::string> asked;
            for (const auto& dialog : prompter.dialogs)
                asked.push_back(dialog.text.toStdString());
            std::vector<std::string> expectedAsked;
            for (const std::string& name : row.asked)
                expectedAsked.push_back("Der Eintrag '" + name + "' existiert bereits. Soll er überschrieben werden?");
            EXPECT_EQ(asked, expectedAsked);

            std::vector<std::string> errors;
            std::vector<std::string> counts;
            for (const std::string& line : startFrame.GetLogView()->Model().Lines()) {
                if (line.rfind("Fehler:", 0) == 0)
                    errors.push_back(line);
                if (line.find(" Spektren") != std::string::npos)
                    counts.push_back(line);
            }
            std::vector<std::string> expectedErrors;
            for (const std::string& name : row.leftOut)
                expectedErrors.push_back("Fehler: Das Spektrum '" + name +
                                         "' wurde nicht geladen, da der vorhandene Eintrag an seiner Stelle nicht "
                                         "überschrieben wurde.");
            EXPECT_EQ(errors, expectedErrors);
            EXPECT_EQ(counts, std::vector<std::string>{"... " + std::to_string(row.standing.size()) + " Spektren"});
            std::vector<std::string> standing;
            for (const Spectrum* spectrum : startDoc.GetSpectrumTree()->GetInserters())
                standing.push_back(spectrum->GetName());
            std::sort(standing.begin(), standing.end());
            EXPECT_EQ(standing, row.standing);
            startDoc.SetMainFrame(nullptr);
        }
    }
}

// An editor form showing the source module's "SpecDesc" in a field.
class DescriptionForm : public QWidget, public platform::DataExchanger {
public:
    explicit DescriptionForm(Module* module) : m_module(module), field(new QLineEdit(this)) {}

protected:
    void DoDataExchange(CDataExchange* pDX) override
    {
        DDX_Text(pDX, field, *m_module->getParameters().getStringParameter("SpecDesc"));
    }

private:
    Module* m_module;

public:
    QLineEdit* field;
};

TEST_F(ProjectDocumentTest, WhatTheOpenFormShowsIsSaved)
{
    auto* form = new DescriptionForm(Source());
    frame.ReplaceEditorPane(form);
    form->field->setText("Messung:*");
    chooser.answer = File("formular.pxml");
    ASSERT_TRUE(doc.OnFileSaveAs());
    EXPECT_EQ(*Source()->getParameters().getStringParameter("SpecDesc"), "Messung:*");

    doc.OnFileNew();
    ASSERT_TRUE(doc.OpenDocumentFile(File("formular.pxml")));
    EXPECT_EQ(*Source()->getParameters().getStringParameter("SpecDesc"), "Messung:*");
}

} // namespace
