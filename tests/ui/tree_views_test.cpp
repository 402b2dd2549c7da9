// The four panes in the real frame with the real document; the plot is a fake.
#include "app/velmont_doc.h"
#include "core/load_filing.h"
#include "core/module_editor.h"
#include "platform/document_opener.h"
#include "support/fake_prompter.h"
#include "support/shown_text.h"
#include "ui/clipboard_tree_view.h"
#include "ui/command_ids.h"
#include "ui/log_window_view.h"
#include "ui/main_frame.h"
#include "ui/module_view.h"
#include "ui/spec_list_view.h"
#include "ui/spec_plot_link.h"
#include "ui/velmont_view.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QToolTip>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <vector>

namespace {

// Plot link that only records. SetFromSpectrumList replaces the shown list and counts one feed,
// RemoveFromShownList drops one spectrum, IsDensView answers from densities, and redraw requests
// are ignored. A test may also push a spectrum of its own into shown.
class FakePlot : public SpecPlotLink {
public:
    void SetFromSpectrumList(std::vector<Spectrum*>&& spectra) override
    {
        // The incoming pointers replace the whole list, so two feeds in a row leave only the
        // second selection.
        shown.assign(spectra.begin(), spectra.end());
        ++feeds;
    }
    void RemoveFromShownList(const Spectrum* spectrum) override
    {
        // Erase-remove drops every entry equal to the pointer; a pointer that is not shown leaves
        // the list as it is.
        shown.erase(std::remove(shown.begin(), shown.end(), spectrum), shown.end());
    }
    std::vector<const Spectrum*> ShownSpectra() const override { return {shown.begin(), shown.end()}; }
    bool IsDensView() const override { return densities; }
    void RequestRedraw() override {}

    // The names in feed order, so a test can compare the plot's content with a plain list of
    // paths.
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const Spectrum* s : shown)
            names.push_back(s->GetName());
        return names;
    }

    std::vector<Spectrum*> shown;
    // Counts calls to SetFromSpectrumList, so a test can see that one group click feeds the plot
    // once.
    int feeds = 0;
    // Set by a test to make the panes believe the plot shows densities.
    bool densities = false;
};

// An editor form with two fields bound to the module's "Text" and "Anzahl" parameters.
class TextForm : public CModuleEditor {
    // Together with IMPLEMENT_DYNCREATE after the class, lets FormModule hand out this form
    // through RUNTIME_CLASS.
    DECLARE_DYNCREATE(TextForm)
public:
    TextForm() : CModuleEditor(1)
    {
        // Both line edits have the form as their Qt parent, so they go when the form goes.
        edit = new QLineEdit(this);
        count = new QLineEdit(this);
    }
    // Runs the base exchange first, then binds the two fields only while a module is attached. A
    // form without a module exchanges nothing of its own. The integer binding is where
    // SelectingAGroupDropsTheOpenFormsData expects a count that does not parse to be answered with
    // a message.
    void DoDataExchange(CDataExchange* pDX) override
    {
        CModuleEditor::DoDataExchange(pDX);
        if (GetModule()) {
            // The parameter names match the two that FormModule adds in its constructor, so both
            // lookups find a parameter.
            DDX_Text(pDX, edit, *GetModule()->getParameters().getStringParameter("Text"));
            DDX_Text(pDX, count, *GetModule()->getParameters().getIntParameter("Anzahl"));
        }
    }
    QLineEdit* edit;
    QLineEdit* count;
};
IMPLEMENT_DYNCREATE(TextForm, CModuleEditor)

class FormModule : public Module {
public:
    // Adds the string parameter "Text" and the integer "Anzahl" (5) that TextForm binds. hasForm
    // decides whether the module has an editor at all.
    explicit FormModule(bool hasForm) : Module("Test_Form"), m_hasForm(hasForm)
    {
        getParameters().addStringParameter("Text", "Ein Text", "", "");
        getParameters().addIntParameter("Anzahl", "Wie viele", 5, 0, 100, 5);
    }
    // Without a form the module pane shows "Dialog kann nicht angezeigt werden!" and the main
    // panel, as ModuleSelectionSwapsTheEditorAndKeepsTypedValues checks for "Gruppe:C".
    const CRuntimeClass* GetEditorClass() override { return m_hasForm ? RUNTIME_CLASS(TextForm) : nullptr; }
    std::string Text() { return *getParameters().getStringParameter("Text"); }
    int Count() { return *getParameters().getIntParameter("Anzahl"); }

private:
    bool m_hasForm;
};

// Installs itself as the platform's document opener for its lifetime and puts the previous opener
// back in its destructor, so it belongs in a scope. It records only the file name of each path and
// reports every open as done.
class RecordingOpener : public platform::DocumentOpener {
public:
    RecordingOpener() : m_previous(platform::SetDocumentOpener(this)) {}
    ~RecordingOpener() override { platform::SetDocumentOpener(m_previous); }
    bool Open(const QString& path) override
    {
        opened.push_back(QFileInfo(path).fileName());
        return true;
    }
    std::vector<QString> opened;

private:
    platform::DocumentOpener* m_previous;
};

// Builds the real frame with its panes and document for each test, with FakePlot as the plot.
// Members are destroyed in reverse order: frame, then doc, then plot, then prompter.
class TreeViewsTest : public testing::Test {
protected:
    // Order matters. The window is laid out, shown and exposed so that item rectangles have real
    // geometry for the mouse helpers. The document and plot are linked before
    // InitialUpdateAllViews, so the panes feed this plot from the start.
    void SetUp() override
    {
        ASSERT_TRUE(frame.BuildLayout());
        frame.resize(1200, 900);
        frame.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
        doc.SetMainFrame(&frame);
        frame.SetSpecPlot(&plot);
        frame.InitialUpdateAllViews(&doc);
    }
    // Unlinks the plot and frame before the members are destroyed, so no pane or document reaches
    // a member that is already gone.
    void TearDown() override
    {
        frame.SetSpecPlot(nullptr);
        doc.SetMainFrame(nullptr);
    }

    CModuleView& Modules() { return *frame.GetModuleView(); }
    CSpecListView& Spectra() { return *frame.GetSpecListView(); }
    CClipboardTreeView& Clipboard() { return *frame.GetClipboardView(); }

    // Each spectrum gets the colour RGB(10, 20, 30) and three points (400, 1), (401, 2), (402, 3).
    // These give the log line in RightButtonLogsTheStatisticsOfOneSpectrum: X from 400 to 402, Y
    // from 1 to 3, a mean of 2 and a spread of sqrt(2/3) = 0.816497. An ASSERT failure leaves only
    // this helper; the calling test goes on.
    void AddSpectra(const std::vector<std::string>& names)
    {
        for (const std::string& name : names) {
            auto* s = new Spectrum;
            s->SetName(name);
            s->SetColor(RGB(10, 20, 30));
            for (int i = 0; i < 3; ++i)
                s->AddPoint(SPoint(400 + i, i + 1));
            ASSERT_TRUE(doc.GetSpectrumTree()->AddInserter(s)) << name;
        }
    }
    // Returns nullptr when the tree refuses the object, for example an overwrite question answered
    // No, and deletes the object only in that case.
    ClipboardObject* AddObject(const std::string& name)
    {
        auto* object = new ClipboardObject;
        object->SetName(name);
        if (!doc.GetClipboardTree()->AddInserter(object)) {
            delete object;
            return nullptr;
        }
        return object;
    }
    // Uses EXPECT rather than ASSERT so the module is returned either way. The document is set as
    // the module's interface after the insertion.
    FormModule* AddModule(const std::string& path, bool hasForm = true)
    {
        auto* module = new FormModule(hasForm);
        module->SetName(path);
        EXPECT_TRUE(doc.GetModuleTree()->AddInserter(module));
        module->SetModuleInterface(&doc);
        return module;
    }

    template <class View>
    QModelIndex Item(View& view, const std::string& path)
    {
        // Looks a node up by its full path, marks included; a path with no node gives an invalid
        // index.
        auto* node = view.GetTree()->GetNodeByName(path, false, false);
        return node ? view.ItemOf(node) : QModelIndex();
    }
    static QString Text(const QModelIndex& item) { return item.data(Qt::DisplayRole).toString(); }
    // The row of a pane: top-level row, then rows below it.
    template <class View>
    QModelIndex Row(View& view, std::initializer_list<int> rows)
    {
        // Each number is a row below the previous item, so {2, 0} is the first child of the third
        // top-level row.
        QModelIndex item;
        for (int row : rows)
            item = view.model()->index(row, 0, item);
        return item;
    }

    template <class View>
    void Mouse(View& view, QEvent::Type type, const QModelIndex& item, Qt::MouseButton button,
               Qt::KeyboardModifiers keys = {})
    {
        // Stops this helper on an invalid item, so a click on a missing path fails here instead of
        // landing somewhere else.
        ASSERT_TRUE(item.isValid());
        // Scrolls first so that the label rectangle lies in the viewport and the event hits the
        // item.
        view.scrollTo(item);
        const QPoint point = view.GetItemLabelRect(item).center();
        // Qt reports the buttons held after the event, so a release carries no button while a
        // press or double click carries its own.
        QMouseEvent event(type, point, view.viewport()->mapToGlobal(point), button,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button), keys);
        // Goes to the viewport, where the tree view handles its mouse events.
        QApplication::sendEvent(view.viewport(), &event);
    }
    template <class View>
    void Click(View& view, const std::string& path, Qt::KeyboardModifiers keys = {},
               Qt::MouseButton button = Qt::LeftButton)
    {
        // A persistent index stays valid if the press makes the pane change its rows before the
        // release.
        const QPersistentModelIndex item = Item(view, path);
        Mouse(view, QEvent::MouseButtonPress, item, button, keys);
        Mouse(view, QEvent::MouseButtonRelease, item, button, keys);
    }
    template <class View>
    void Key(View& view, int key)
    {
        // Key events go to the view itself, not to its viewport.
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(&view, &event);
    }

    std::vector<std::string> LogTexts()
    {
        std::vector<std::string> texts;
        // Copies the log pane's lines, in the order logged, so tests can compare them as plain
        // strings.
        for (const auto& line : frame.GetLogView()->Model().Lines())
            texts.push_back(line);
        return texts;
    }

    FakePrompter prompter;
    FakePlot plot;
    CVelmontDoc doc;
    // Declared last, so the frame is destroyed first, before the document and plot it points to.
    CMainFrame frame;
};

// ---------------------------------------------------------------------------------------------
// Spectrum pane

TEST_F(TreeViewsTest, ASelectedGroupShowsAllItsSpectraAndDeleteAsksForThem)
{
    // "Messung" becomes a group with three children, and "Referenz" stays a top-level spectrum.
    AddSpectra({"Messung:S1", "Messung:S2", "Messung:S3", "Referenz"});
    // Lets the pane take its queued row updates before an item is clicked.
    QCoreApplication::processEvents();
    Click(Spectra(), "Messung");
    EXPECT_EQ(plot.Names(), (std::vector<std::string>{"Messung:S1", "Messung:S2", "Messung:S3"}));
    // A group click feeds all of its spectra in one call, not one call per spectrum.
    EXPECT_EQ(plot.feeds, 1);

    // The first Delete is answered No, so all four spectra stay. The second Delete, with no answer
    // left, goes through as Yes.
    prompter.answers = {platform::PromptAnswer::No};
    Key(Spectra(), Qt::Key_Delete);
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].caption, "Achtung");
    EXPECT_EQ(prompter.shown[0].text, "3 selektierte Spektren wirklich löschen?");
    EXPECT_EQ(doc.GetSpectrumTree()->GetInserters().size(), 4u);

    Key(Spectra(), Qt::Key_Delete); // answered Yes
    EXPECT_EQ(doc.GetSpectrumTree()->GetInserters().size(), 1u);
    // Deleting the shown spectra also takes them out of the plot.
    EXPECT_TRUE(plot.shown.empty());

    Click(Spectra(), "Referenz");
    Key(Spectra(), Qt::Key_Delete);
    EXPECT_EQ(prompter.shown.back().text, "Spektrum 'Referenz' wirklich löschen?");
    EXPECT_TRUE(doc.GetSpectrumTree()->GetInserters().empty());
    // Nothing selected: no question.
    Key(Spectra(), Qt::Key_Delete);
    // Still three questions: with nothing selected Delete asks nothing.
    EXPECT_EQ(prompter.shown.size(), 3u);
}

// A group larger than a deletion step, and a Shift range of as many rows in an open group, go
// whole through the pane's Delete (in steps, the window's events passing): the question counts
// their spectra, and nothing of them is left in the tree, the pane or the plot.
TEST_F(TreeViewsTest, ALargeGroupOrAShiftRangeGoesWhole)
{
    // With each index a spectrum goes into both groups, so the tree holds 1201 spectra:
    // "Referenz", G:S0 to G:S599 and H:T0 to H:T599.
    constexpr int kCount = 600;
    std::vector<std::string> names{"Referenz"};
    for (int i = 0; i < kCount; ++i) {
        names.push_back("G:S" + std::to_string(i));
        names.push_back("H:T" + std::to_string(i));
    }
    AddSpectra(names);
    QCoreApplication::processEvents();
    const QString question = QString::number(kCount) + QStringLiteral(" selektierte Spektren wirklich löschen?");

    // Opens "H" so its rows have rectangles to click. Below the top level rows keep their
    // insertion order, so the Shift range from T0 to T599 covers exactly 600 rows.
    Spectra().setExpanded(Item(Spectra(), "H"), true);
    Click(Spectra(), "H:T0");
    Click(Spectra(), "H:T" + std::to_string(kCount - 1), Qt::ShiftModifier);
    ASSERT_EQ(plot.shown.size(), static_cast<std::size_t>(kCount));
    Key(Spectra(), Qt::Key_Delete);
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].text, question);
    // The group node itself goes once its last spectrum is deleted.
    EXPECT_EQ(doc.GetSpectrumTree()->GetNodeByName("H", false, false), nullptr);
    EXPECT_TRUE(Item(Spectra(), "G").isValid());
    EXPECT_TRUE(plot.shown.empty());

    Click(Spectra(), "G");
    Key(Spectra(), Qt::Key_Delete);
    ASSERT_EQ(prompter.shown.size(), 2u);
    EXPECT_EQ(prompter.shown[1].text, question);
    // Lets the pane drop the rows of the deletion before it is counted.
    QCoreApplication::processEvents();
    EXPECT_EQ(doc.GetSpectrumTree()->GetInserters().size(), 1u);
    EXPECT_EQ(Spectra().model()->rowCount(), 1);
    EXPECT_EQ(Text(Spectra().model()->index(0, 0)), "Referenz");
    EXPECT_TRUE(plot.shown.empty());
}

// Collapsing a group whose spectrum was selected selects nothing in its place: the plot shows
// nothing, and Delete has nothing to ask about.
TEST_F(TreeViewsTest, CollapsingAGroupSelectsNothingInstead)
{
    AddSpectra({"leds:Spec0", "leds:Spec1", "leds:Spec2", "Referenz"});
    QCoreApplication::processEvents();
    // Opens every group so "leds:Spec0" has a row to click.
    Spectra().expandAll();
    Click(Spectra(), "leds:Spec0");
    ASSERT_EQ(plot.Names(), std::vector<std::string>{"leds:Spec0"});
    // The selected row goes out of sight, and the test expects the selection and the plot to
    // become empty rather than move to the group.
    Spectra().setExpanded(Item(Spectra(), "leds"), false);
    EXPECT_TRUE(plot.shown.empty());
    EXPECT_EQ(Spectra().GetSelectedCount(), 0);
    std::string selection;
    Spectra().BuildSelectionString(selection);
    EXPECT_EQ(selection, "");
    Key(Spectra(), Qt::Key_Delete);
    EXPECT_TRUE(prompter.shown.empty());
    EXPECT_EQ(doc.GetSpectrumTree()->GetInserters().size(), 4u);
}

TEST_F(TreeViewsTest, SpectraDeletedElsewhereLeaveThePlotFirst)
{
    // Selecting the group puts all three spectra in the plot.
    AddSpectra({"G:S1", "G:S2", "G:S3"});
    Click(Spectra(), "G");
    ASSERT_EQ(plot.shown.size(), 3u);
    // A module's deletion (or replacement) of two shown spectra: the plot keeps the third.
    doc.GetSpectrumTree()->DeleteInserters("G:S1;G:S2");
    EXPECT_EQ(plot.Names(), std::vector<std::string>{"G:S3"});
}

// A tree detached whole (an aborted load into an empty tree, the project's end): the plot lets
// go of the tree's spectra and keeps any other, the pane shows and selects nothing, and a group
// that was open opens again when it comes back.
TEST_F(TreeViewsTest, ATreeDetachedWholeLeavesThePlotAndThePaneAtOnce)
{
    AddSpectra({"G:S1", "G:S2", "T"});
    // A spectrum outside any tree, put straight into the plot; detaching the tree must leave it
    // there.
    Spectrum outside;
    outside.SetName("Vorschau");
    Click(Spectra(), "G");
    // The group is opened so the test can check that it opens again when it returns.
    Spectra().setExpanded(Item(Spectra(), "G"), true);
    plot.shown.push_back(&outside);
    ASSERT_EQ(plot.shown.size(), 3u);

    std::vector<ns_tree::NodeBase*> nodes;
    std::vector<ns_tree::Inserter*> objects;
    // DetachAll hands every node and object to the caller, which deletes them below.
    doc.GetSpectrumTree()->DetachAll(nodes, objects);
    EXPECT_EQ(plot.Names(), std::vector<std::string>{"Vorschau"});
    EXPECT_EQ(Spectra().model()->rowCount(), 0);
    EXPECT_FALSE(Spectra().GetFirstSelectedItem().isValid());
    for (ns_tree::NodeBase* node : nodes)
        delete node;
    for (ns_tree::Inserter* object : objects)
        delete object;

    // A new spectrum under the old group name brings the group back, open as before, with nothing
    // selected.
    AddSpectra({"G:S9"});
    const QModelIndex group = Item(Spectra(), "G");
    ASSERT_TRUE(group.isValid());
    EXPECT_TRUE(Spectra().isExpanded(group));
    EXPECT_FALSE(Spectra().GetFirstSelectedItem().isValid());
}

TEST_F(TreeViewsTest, RightButtonLogsTheStatisticsOfOneSpectrum)
{
    AddSpectra({"A", "B"});
    QCoreApplication::processEvents();
    // Nothing selected yet: the statistics use the selection before the click.
    Click(Spectra(), "A", {}, Qt::RightButton);
    EXPECT_TRUE(LogTexts().empty());
    Click(Spectra(), "A", {}, Qt::RightButton);
    ASSERT_EQ(LogTexts().size(), 1u);
    EXPECT_EQ(LogTexts()[0], "Spektrum A, X = [400, 402], 3 Punkte, Y = [1, 3], Y - Mittelwert / Streuung: 2 / 0.816497");
    // The log line takes the spectrum's colour set in AddSpectra.
    EXPECT_EQ(frame.GetLogView()->Model().Colours().front(), RGB(10, 20, 30));
    plot.densities = true;
    // Shift clicks select A and B, so the right click below finds two spectra and logs nothing.
    Click(Spectra(), "A", Qt::ShiftModifier);
    Click(Spectra(), "B", Qt::ShiftModifier);
    Click(Spectra(), "B", {}, Qt::RightButton); // two spectra: nothing
    EXPECT_EQ(LogTexts().size(), 1u);
}

TEST_F(TreeViewsTest, LiveModeReplacesWithoutQuestionAndAddsItemsAfterwards)
{
    AddSpectra({"Live:0", "Live:1"});
    // In live mode, a second "Live:1" replaces the first without asking, and new rows wait until
    // live mode ends.
    Spectra().SetLiveMode(true);
    AddSpectra({"Live:1", "Live:2"});
    EXPECT_TRUE(prompter.shown.empty());
    EXPECT_TRUE(prompter.dialogs.empty());
    EXPECT_FALSE(Item(Spectra(), "Live:1").isValid());
    EXPECT_FALSE(Item(Spectra(), "Live:2").isValid());
    // Delete does nothing; a drag does not start.
    Click(Spectra(), "Live");
    Key(Spectra(), Qt::Key_Delete);
    EXPECT_TRUE(prompter.shown.empty());
    // Three spectra are left: Live:0, the replaced Live:1 and Live:2.
    EXPECT_EQ(doc.GetSpectrumTree()->GetInserters().size(), 3u);
    Spectra().SetLiveMode(false);
    // Switching live mode off adds the rows that were held back.
    EXPECT_TRUE(Item(Spectra(), "Live:1").isValid());
    EXPECT_TRUE(Item(Spectra(), "Live:2").isValid());
    // Outside live mode the document asks.
    prompter.dialogAnswers = {1};
    AddSpectra({});
    auto* again = new Spectrum;
    again->SetName("Live:2");
    EXPECT_FALSE(doc.GetSpectrumTree()->AddInserter(again));
    delete again;
    EXPECT_EQ(prompter.dialogs.size(), 1u);
}

TEST_F(TreeViewsTest, SelectionTextRootModeAndSorting)
{
    // Three top-level rows: "A", "b" and the group "c" with children "2" and "1" in insertion
    // order.
    AddSpectra({"b", "A", "c:2", "c:1"});
    QCoreApplication::processEvents();
    // The top level sorts without regard to case; below it, the order of insertion stays.
    ASSERT_EQ(Spectra().model()->rowCount(), 3);
    EXPECT_EQ(Text(Row(Spectra(), {0})), "A");
    EXPECT_EQ(Text(Row(Spectra(), {2, 0})), "2");
    // Recursive sort applies with the next insertion, so adding "d" sorts the group "c" and "1"
    // comes first.
    Spectra().SetRecursiveSort(true);
    AddSpectra({"d"});
    QCoreApplication::processEvents();
    EXPECT_EQ(Text(Row(Spectra(), {2, 0})), "1");

    // The result replaces what the string held, so "Root" is gone and only the prefixed path of
    // the selected row remains.
    std::string root = "Root";
    Spectra().BuildSelectionString(root, QModelIndex(), "P:");
    EXPECT_EQ(root, "P:A");
    EXPECT_TRUE(Spectra().IsSelected(Row(Spectra(), {0})));
    EXPECT_EQ(Spectra().GetFocusedItem(), Row(Spectra(), {0}));
    std::string text;
    Spectra().BuildSelectionString(text);
    EXPECT_EQ(text, "A");
}

// With sorting switched off, a level keeps the order it has and new rows go to its end; switched
// on again, the next row sorts the level.
TEST_F(TreeViewsTest, WithSortingOffNewRowsAreAppended)
{
    // Runs the same steps on the spectrum pane and the clipboard pane, each with its own switch
    // for sorting and its own way to add a top-level entry.
    const auto spectrum = [&](const char* name) { AddSpectra({name}); };
    const auto object = [&](const char* name) { ASSERT_NE(AddObject(name), nullptr); };
    const struct {
        const char* pane;
        QAbstractItemModel* model;
        std::function<void(bool)> sort;
        std::function<void(const char*)> add;
    } panes[] = {
        {"spectra", Spectra().model(), [&](bool on) { Spectra().SetAlphabeticSort(on); }, spectrum},
        {"clipboard", Clipboard().model(), [&](bool on) { Clipboard().SetSortFlag(on); }, object},
    };
    for (const auto& pane : panes) {
        SCOPED_TRACE(pane.pane);
        // Joins the top-level texts with '|', for example "a|b|d".
        const auto top = [&] {
            std::string out;
            for (int row = 0; row < pane.model->rowCount(); ++row)
                out += (row ? "|" : "") + pane.model->index(row, 0).data().toString().toStdString();
            return out;
        };
        for (const char* name : {"b", "a", "d"})
            pane.add(name);
        QCoreApplication::processEvents();
        EXPECT_EQ(top(), "a|b|d");
        pane.sort(false);
        pane.add("c");
        QCoreApplication::processEvents();
        // Events are run twice before each check so that row updates queued by the pane have
        // landed.
        QCoreApplication::processEvents();
        EXPECT_EQ(top(), "a|b|d|c");
        pane.sort(true);
        pane.add("e");
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        // Turning sorting back on sorts the whole level with the next row, so "c" moves before
        // "d".
        EXPECT_EQ(top(), "a|b|c|d|e");
    }
}

// A load asks its overwrite questions with the panes showing their rows as they stand (the
// run has them disabled), and the pane waits for the load's end again afterwards.
TEST_F(TreeViewsTest, ALoadAsksWithThePanesRowsShown)
{
    // "Spec0" and "clip:P1" exist beforehand, so filing them again in the load asks the one
    // overwrite question.
    AddSpectra({"Spec0", "Spec1"});
    ASSERT_NE(AddObject("clip:P1"), nullptr);
    const auto spectrum = [](const char* name) {
        auto s = std::make_unique<Spectrum>();
        s->SetName(name);
        return s;
    };
    const auto object = [](const char* name) {
        auto o = std::make_unique<ClipboardObject>();
        o->SetName(name);
        return o;
    };
    const struct {
        const char* pane;
        QTreeView* view;
        std::function<void(calc::LoadStream&)> load;
        const char* asked;
        const char* filed;
    } loads[] = {
        {"spectra", &Spectra(),
         [&](calc::LoadStream& load) {
             // Files a new entry first, so the test can see it in the pane while the question
             // about the second entry is open.
             calc::LoadFiling<SpectrumTree, Spectrum> filing(load, doc.GetSpectrumTree());
             EXPECT_TRUE(filing.File(spectrum("Neu")));
             EXPECT_TRUE(filing.File(spectrum("Spec0")));
             EXPECT_TRUE(filing.Finish());
         },
         "Der Eintrag 'Spec0' existiert bereits. Soll er überschrieben werden?", "Neu"},
        {"clipboard", &Clipboard(),
         [&](calc::LoadStream& load) {
             calc::LoadFiling<ClipboardTree, ClipboardObject> filing(load, doc.GetClipboardTree());
             EXPECT_TRUE(filing.File(object("clip:P2")));
             EXPECT_TRUE(filing.File(object("clip:P1")));
             EXPECT_TRUE(filing.Finish());
         },
         "Der Clipboard-Eintrag 'clip:P1' existiert bereits. Soll er überschrieben werden?", "clip:P2"},
    };
    for (const auto& l : loads) {
        SCOPED_TRACE(l.pane);
        QStringList shown;
        bool enabled = true;
        prompter.dialogs.clear();
        // Runs while the overwrite dialog is open. It records whether the pane is enabled and
        // collects each top-level text and each child as "group:child", so "clip" with child "P2"
        // shows as "clip:P2".
        prompter.onModal = [&](QDialog&) {
            enabled = l.view->isEnabled();
            const QAbstractItemModel& model = *l.view->model();
            for (int row = 0; row < model.rowCount(); ++row) {
                const QModelIndex top = model.index(row, 0);
                shown << top.data().toString();
                for (int child = 0; child < model.rowCount(top); ++child)
                    shown << top.data().toString() + ":" + model.index(child, 0, top).data().toString();
            }
            return 0; // "Ja"
        };
        // The calculation brackets the load; the check after EndCalculation expects the pane to be
        // enabled again.
        doc.StartCalculation();
        calc::LoadStream load(nullptr, "f.txt", "Spektren");
        load.OpenText("x");
        l.load(load);
        doc.EndCalculation();
        prompter.onModal = nullptr;
        ASSERT_EQ(prompter.dialogs.size(), 1u);
        EXPECT_EQ(prompter.dialogs[0].text.toStdString(), l.asked);
        EXPECT_FALSE(enabled);
        EXPECT_TRUE(shown.contains(QString::fromUtf8(l.filed))) << shown.join(",").toStdString();
        // At least the existing entry and the filed one must be visible while the question is
        // open.
        EXPECT_GE(shown.size(), 2) << shown.join(",").toStdString();
        EXPECT_TRUE(l.view->isEnabled());
    }
    EXPECT_TRUE(Item(Spectra(), "Neu").isValid());
    EXPECT_TRUE(Item(Spectra(), "Spec1").isValid());
    EXPECT_TRUE(Item(Clipboard(), "clip:P2").isValid());
}

// The tips of the three panes name the entries as typed, tags and all.
TEST_F(TreeViewsTest, TipsShowNamesAsTyped)
{
    // The names carry HTML tags and '|' marks, which the tips must show as plain text.
    AddSpectra({"Filter <b>rot</b>:S1"});
    AddObject("<i>Satz</i>:Eins");
    AddModule("Da|ten:<b>La|den</b>");
    Modules().Rebuild();
    Modules().expandAll();
    Spectra().expandAll();
    Clipboard().expandAll();
    QCoreApplication::processEvents();
    // Sends a tooltip help event to the centre of the item and reads the label that appears. The
    // tip is hidden again so the next row reads a fresh label. The texts for no item and no tip
    // make failures show which case happened.
    const auto tip = [](CMultiTree& view, const QModelIndex& item) -> QString {
        if (!item.isValid())
            return QStringLiteral("(kein Eintrag)");
        view.scrollTo(item);
        const QPoint point = view.visualRect(item).center();
        QHelpEvent event(QEvent::ToolTip, point, view.viewport()->mapToGlobal(point));
        QApplication::sendEvent(view.viewport(), &event);
        QLabel* label = ShownToolTipLabel();
        const QString shown = label ? ShownText(*label) : QStringLiteral("(kein Tipp)");
        QToolTip::hideText();
        return shown;
    };
    struct Row {
        const char* name;
        QString shown;
        const char* expected;
    };
    const Row rows[] = {
        {"spectrum", tip(Spectra(), Item(Spectra(), "Filter <b>rot</b>:S1")), "Filter <b>rot</b> : S1"},
        {"spectrum group", tip(Spectra(), Item(Spectra(), "Filter <b>rot</b>")), "Filter <b>rot</b>"},
        {"clipboard object", tip(Clipboard(), Item(Clipboard(), "<i>Satz</i>:Eins")), "<i>Satz</i> : Eins"},
        {"module", tip(Modules(), Item(Modules(), "Da|ten:<b>La|den</b>")), "Daten > <b>Laden</b>"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(r.shown, QString::fromUtf8(r.expected));
    }
}

TEST_F(TreeViewsTest, DragsHandTheSelectionToTheFrame)
{
    AddSpectra({"G:S1", "G:S2", "G:S3"});
    AddObject("K:a");
    FormModule* module = AddModule("Grup|pe:Mo|dul");
    Modules().Rebuild();
    Spectra().expandAll();
    Clipboard().expandAll();
    Modules().expandAll();
    // Presses on the item, then moves one pixel more than the drag distance with the left button
    // held, which is the smallest move that starts a drag.
    const auto drag = [this](auto& view, const std::string& path) {
        const QModelIndex item = Item(view, path);
        Mouse(view, QEvent::MouseButtonPress, item, Qt::LeftButton);
        const QPoint start = view.GetItemLabelRect(item).center();
        const QPoint end = start + QPoint(0, QApplication::startDragDistance() + 1);
        QMouseEvent move(QEvent::MouseMove, end, view.viewport()->mapToGlobal(end), Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(view.viewport(), &move);
    };
    // Releases over the frame so the frame ends its drag.
    const auto release = [this] {
        QMouseEvent up(QEvent::MouseButtonRelease, QPointF(1, 1), frame.mapToGlobal(QPoint(1, 1)), Qt::LeftButton, {}, {});
        QApplication::sendEvent(&frame, &up);
        ASSERT_FALSE(frame.IsDragging());
    };

    Click(Spectra(), "G:S1");
    // The Ctrl click adds a second spectrum, so the drag carries both, joined by ';'.
    Click(Spectra(), "G:S2", Qt::ControlModifier);
    drag(Spectra(), "G:S2");
    EXPECT_TRUE(frame.IsDragging());
    EXPECT_EQ(frame.GetDraggedSpectra(), "G:S1;G:S2");
    release();

    drag(Clipboard(), "K:a");
    EXPECT_TRUE(frame.IsDragging());
    EXPECT_EQ(frame.GetDraggedClipboardObjects(), "K:a");
    release();

    // The module path keeps its marks; the drag leaves the editor pane alone.
    QWidget* pane = frame.GetEditorPane();
    drag(Modules(), "Grup|pe:Mo|dul");
    EXPECT_TRUE(frame.IsDragging());
    EXPECT_EQ(frame.GetDraggedModulePath(), "Grup|pe:Mo|dul");
    EXPECT_EQ(frame.GetModuleDragKind(), 0);
    EXPECT_EQ(frame.GetEditorPane(), pane);
    release();
    // Dragging a module changes nothing about the module itself.
    EXPECT_EQ(module->GetName(), "Grup|pe:Mo|dul");

    // No spectrum drag in live mode.
    Spectra().SetLiveMode(true);
    drag(Spectra(), "G:S3");
    EXPECT_FALSE(frame.IsDragging());
    Spectra().SetLiveMode(false);
}

// ---------------------------------------------------------------------------------------------
// Renaming (both object panes)

TEST_F(TreeViewsTest, RenameRefusalsKeepTheName)
{
    // "G:Nachbar" stands next to "G:Alt" so that a rename to a sibling's name is refused.
    AddSpectra({"G:Alt", "G:Nachbar"});
    auto* node = doc.GetSpectrumTree()->GetNodeByName("G:Alt", false, false);
    const struct {
        const char* name;
        const char* message;
    } refusals[] = {
        {"", "Der Name '' ist ungültig.\nDie Umbenennung kann nicht durchgeführt werden."},
        {"  ", "Der Name '  ' ist ungültig.\nDie Umbenennung kann nicht durchgeführt werden."},
        {"a:b", "Der Name 'a:b' ist ungültig.\nDie Umbenennung kann nicht durchgeführt werden."},
        {"a;b", "Der Name 'a;b' ist ungültig.\nDie Umbenennung kann nicht durchgeführt werden."},
        {"Nachbar", "Der Eintrag 'Nachbar' existiert bereits.\nDie Umbenennung kann nicht durchgeführt werden."},
        // The entry's own name is taken too.
        {"Alt", "Der Eintrag 'Alt' existiert bereits.\nDie Umbenennung kann nicht durchgeführt werden."},
    };
    for (const auto& r : refusals) {
        SCOPED_TRACE(r.name);
        prompter.shown.clear();
        // RenameNode takes the new leaf name, and the group prefix stays: "Neu" becomes "G:Neu".
        Spectra().RenameNode(node, r.name);
        ASSERT_EQ(prompter.shown.size(), 1u);
        EXPECT_EQ(prompter.shown[0].caption, "Fehler");
        EXPECT_EQ(prompter.shown[0].text, r.message);
        EXPECT_EQ(Text(Item(Spectra(), "G:Alt")), "Alt");
    }

    // Through the editor: a double click on the first selected item, a new text, Enter.
    const QPersistentModelIndex item = Item(Spectra(), "G:Alt");
    Spectra().expandAll();
    Click(Spectra(), "G:Alt");
    // The double click opens the pane's line editor on the selected row; it is found as a child of
    // the viewport.
    Mouse(Spectra(), QEvent::MouseButtonDblClick, item, Qt::LeftButton);
    auto* editor = Spectra().viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    editor->setText("Neu");
    QTest::keyClick(editor, Qt::Key_Return);
    // The editor commits in a queued call, the pane renames in the next one.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_NE(doc.GetSpectrumTree()->GetInserter("G:Neu"), nullptr);
    EXPECT_EQ(Text(item), "Neu");

    // The edited spectrum goes before the rename runs: nothing is renamed.
    Click(Spectra(), "G:Neu");
    Mouse(Spectra(), QEvent::MouseButtonDblClick, item, Qt::LeftButton);
    editor = Spectra().viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    editor->setText("Später");
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
    // Deleted after the editor commits and before the pane's queued rename runs, so the rename
    // finds no spectrum.
    doc.GetSpectrumTree()->DeleteInserters("G:Neu");
    QCoreApplication::processEvents();
    EXPECT_EQ(doc.GetSpectrumTree()->GetInserter("G:Später"), nullptr);
    // Only "G:Nachbar" is left.
    EXPECT_EQ(doc.GetSpectrumTree()->GetInserters().size(), 1u);
}

// ---------------------------------------------------------------------------------------------
// Clipboard pane

TEST_F(TreeViewsTest, ClipboardOverwriteAnswersHoldForOneCalculation)
{
    AddObject("Ergebnis:A");
    AddObject("Ergebnis:B");
    // Within one calculation, one "Ja, alle" answers every later clash, so the second object asks
    // nothing.
    doc.StartCalculation();
    prompter.dialogAnswers = {2}; // "Ja, alle"
    EXPECT_NE(AddObject("Ergebnis:A"), nullptr);
    EXPECT_NE(AddObject("Ergebnis:B"), nullptr);
    EXPECT_EQ(prompter.dialogs.size(), 1u);
    EXPECT_EQ(prompter.dialogs[0].text, "Der Clipboard-Eintrag 'Ergebnis:A' existiert bereits. Soll er überschrieben werden?");
    doc.EndCalculation();
    // A new calculation forgets the earlier answer and asks again.
    doc.StartCalculation();
    prompter.dialogAnswers = {3}; // "Nein, alle"
    // "Nein, alle" refuses both, so AddObject deletes each object and returns nullptr.
    EXPECT_EQ(AddObject("Ergebnis:A"), nullptr);
    EXPECT_EQ(AddObject("Ergebnis:B"), nullptr);
    EXPECT_EQ(prompter.dialogs.size(), 2u);
    doc.EndCalculation();
}

// The clipboard question names the entry the replacement deletes: the object at the path, an
// object met higher up the path (filing "Farbe:Rot:Rot" replaces the object "Farbe:Rot"), or a
// group at the path.
TEST_F(TreeViewsTest, ClipboardOverwriteQuestionNamesWhatTheReplacementDeletes)
{
    // Answer 0 replaces and answer 1 refuses. Either way two objects are left: "Farbe:Gruen:Rot"
    // replaces "Farbe:Gruen" and sits beside "Farbe:Rot", and a refusal keeps both originals.
    const struct {
        const char* filed;
        int answer;
        const char* named;
        bool replaced;
    } rows[] = {
        {"Farbe:Rot", 1, "Farbe:Rot", false},
        {"Farbe:Rot:Rot", 1, "Farbe:Rot", false},
        {"Farbe:Gruen:Rot", 0, "Farbe:Gruen", true},
        {"Farbe", 1, "Farbe", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.filed);
        // Each row starts from the same two objects.
        doc.GetClipboardTree()->ClearTree();
        ClipboardObject* red = AddObject("Farbe:Rot");
        ClipboardObject* green = AddObject("Farbe:Gruen");
        ASSERT_TRUE(red && green);
        prompter.dialogs.clear();
        prompter.dialogAnswers = {row.answer};
        doc.StartCalculation();
        EXPECT_EQ(AddObject(row.filed) != nullptr, row.replaced);
        doc.EndCalculation();
        ASSERT_EQ(prompter.dialogs.size(), 1u);
        EXPECT_EQ(prompter.dialogs[0].text.toStdString(),
                  std::string("Der Clipboard-Eintrag '") + row.named + "' existiert bereits. Soll er überschrieben werden?");
        EXPECT_EQ(doc.GetClipboardTree()->GetInserters().size(), 2u);
    }
}

TEST_F(TreeViewsTest, ClipboardItemsFollowMovesAndSortTheTopLevelOnly)
{
    // Under "K" the insertion order is c, a, b; "z" stays top level.
    for (const char* name : {"z", "K:c", "K:a", "K:b"})
        AddObject(name);
    QCoreApplication::processEvents();
    auto* tree = doc.GetClipboardTree();
    // From c, a, b the pane shows b, c, a, with the first node placed directly before the second.
    // The later moves follow the same rule.
    tree->MoveNode(tree->GetNodeByName("K:b", false, false), tree->GetNodeByName("K:c", false, false));
    QCoreApplication::processEvents();
    // The moved item stands after its new previous sibling; below the top level nothing sorts.
    ASSERT_EQ(Clipboard().model()->rowCount(), 2);
    const QModelIndex group = Row(Clipboard(), {0});
    EXPECT_EQ(Text(group), "K");
    ASSERT_EQ(Clipboard().model()->rowCount(group), 3);
    const auto child = [&](int row) { return Text(Row(Clipboard(), {0, row})); };
    EXPECT_EQ(child(0), "b");
    EXPECT_EQ(child(1), "c");
    EXPECT_EQ(child(2), "a");
    // These checks run without processing events, so the pane follows a move at once.
    tree->MoveNode(tree->GetNodeByName("K:c", false, false), tree->GetNodeByName("K:a", false, false));
    EXPECT_EQ(child(0), "b");
    EXPECT_EQ(child(1), "c");
    EXPECT_EQ(child(2), "a");
    tree->MoveNode(tree->GetNodeByName("K:b", false, false), tree->GetNodeByName("K:a", false, false));
    EXPECT_EQ(child(0), "c");
    EXPECT_EQ(child(1), "b");
    EXPECT_EQ(child(2), "a");
    // At the top level "K" sorts before "z".
    EXPECT_EQ(Text(Row(Clipboard(), {1})), "z");
}

TEST_F(TreeViewsTest, ClipboardListingAndDelete)
{
    ClipboardObject* object = AddObject("Satz:Eins");
    // "ClpRefs" is given a value, but the logged line lists only "A" and "Z".
    object->GetParameters().addIntParameter("A", "", 1, 0, 10, 0);
    object->GetParameters().addStringParameter("ClpRefs", "", "x", "");
    object->GetParameters().addStringParameter("Z", "", "5%", "");
    AddObject("Satz:Zwei");
    AddObject("Satz:Drei");
    Clipboard().expandAll();
    // The right click logs the selected object, so it is selected first with a left click.
    Click(Clipboard(), "Satz:Eins");
    Click(Clipboard(), "Satz:Eins", {}, Qt::RightButton);
    EXPECT_EQ(LogTexts(), (std::vector<std::string>{"Parametervektor(en) aus Gruppe \"Satz\"", "Eins: A: 1     Z: 5%     "}));

    prompter.answers = {platform::PromptAnswer::No};
    Key(Clipboard(), Qt::Key_Delete);
    // A single object is named by its full path.
    EXPECT_EQ(prompter.shown.back().text, "Clipboardobjekte 'Satz:Eins' wirklich löschen?");
    Click(Clipboard(), "Satz");
    // With the group selected, the question counts its three objects, and the remaining Yes
    // deletes them all.
    Key(Clipboard(), Qt::Key_Delete);
    EXPECT_EQ(prompter.shown.back().text, "3 selektierte Clipboardobjekte wirklich löschen?");
    EXPECT_TRUE(doc.GetClipboardTree()->GetInserters().empty());
    EXPECT_EQ(Clipboard().model()->rowCount(), 0);
}

// A deletion of many selected objects lets the window's events through. Meanwhile nothing can
// start a second deletion or act on the objects half deleted: the three panes, the File
// commands and "Abbrechen" are off, and a Delete key in the pane asks nothing. Afterwards the
// objects not selected are left (and only they), nothing is selected, the plot shows nothing,
// the panes and commands are back and nothing was logged. Both panes that delete.
TEST_F(TreeViewsTest, ADeletionOfManyLetsEventsThroughWithNothingToStartMeanwhile)
{
    // Enough top-level objects that the deletion lets events through more than once; the pump's
    // clock moves a second at each read, so it lets them through whenever it asks.
    constexpr int kLoose = 2100;
    // Each read of the pump clock moves a second further.
    std::int64_t now = 0;
    doc.SetEventPumpClock([&] { return EventPump::TimePoint(std::chrono::seconds(++now)); });
    struct Case {
        const char* what;
        std::function<void(const std::string&)> add;
        std::function<std::vector<std::string>()> left;
        std::function<CMultiTree&()> pane;
        std::string question;
    };
    const auto namesOf = [](const auto& objects) {
        std::vector<std::string> names;
        for (const auto* object : objects)
            names.push_back(object->GetName());
        std::sort(names.begin(), names.end());
        return names;
    };
    // The question counts 2102 entries: the 2100 loose ones plus the two in "G". The selection
    // counts 2101 rows, since "G" is one row.
    const Case cases[] = {
        {"spectra", [&](const std::string& name) { AddSpectra({name}); },
         [&] { return namesOf(doc.GetSpectrumTree()->GetInserters()); }, [&]() -> CMultiTree& { return Spectra(); },
         std::to_string(kLoose + 2) + " selektierte Spektren wirklich löschen?"},
        {"clipboard", [&](const std::string& name) { ASSERT_TRUE(AddObject(name)); },
         [&] { return namesOf(doc.GetClipboardTree()->GetInserters()); }, [&]() -> CMultiTree& { return Clipboard(); },
         std::to_string(kLoose + 2) + " selektierte Clipboardobjekte wirklich löschen?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        prompter.shown.clear();
        // Each case adds to its own pane, so the other pane is empty while it runs.
        for (int i = 0; i < kLoose; ++i)
            c.add("A" + std::to_string(i));
        for (const char* name : {"G:X", "G:Y", "Bleibt:0", "Bleibt:1", "Z"})
            c.add(name);
        CMultiTree& pane = c.pane();
        // Insertions this large leave the panes in bulk mode; the selection waits until both have
        // finished.
        while (Spectra().IsInBulk() || Clipboard().IsInBulk())
            QCoreApplication::processEvents();
        // Everything at the top level but "Bleibt" and "Z" (so "G" as a group).
        pane.SelectAll();
        for (int row = 0; row < pane.model()->rowCount(); ++row) {
            const QModelIndex item = pane.model()->index(row, 0);
            const QString text = Text(item);
            if (text == "Bleibt" || text == "Z")
                pane.SetItemState(item, 0, CMultiTree::TVIS_SELECTED);
        }
        ASSERT_EQ(pane.GetSelectedCount(), kLoose + 1);

        int passes = 0;
        std::size_t midway = 0;
        bool anyEnabled = false;
        // Runs once, from the zero timer, when the deletion first lets events through. It records
        // how much is left, whether any pane or command is enabled, and sends a second Delete.
        std::function<void()> duringDeletion = [&] {
            ++passes;
            midway = c.left().size();
            anyEnabled = Spectra().isEnabled() || Clipboard().isEnabled() || Modules().isEnabled()
                         || frame.Action(cmd::FileNew)->isEnabled() || frame.Action(cmd::FileOpen)->isEnabled()
                         || frame.Action(cmd::Abort)->isEnabled();
            // A second Delete meanwhile: the disabled pane takes no keys, so nothing is asked.
            Key(pane, Qt::Key_Delete);
        };
        // The timer can only fire while events are processed, which here happens inside the
        // deletion started by the next line.
        QTimer::singleShot(0, &frame, [&] { duringDeletion(); });
        Key(pane, Qt::Key_Delete);
        while (Spectra().IsInBulk() || Clipboard().IsInBulk())
            QCoreApplication::processEvents();

        ASSERT_EQ(prompter.shown.size(), 1u);
        EXPECT_EQ(prompter.shown[0].text, QString::fromStdString(c.question));
        EXPECT_EQ(passes, 1);
        // Between 3 and 2100 objects left means the pass came in the middle of the deletion.
        EXPECT_GT(midway, 3u);
        EXPECT_LT(midway, static_cast<std::size_t>(kLoose));
        EXPECT_FALSE(anyEnabled);
        EXPECT_EQ(c.left(), (std::vector<std::string>{"Bleibt:0", "Bleibt:1", "Z"}));
        EXPECT_EQ(pane.GetSelectedCount(), 0);
        // The two rows left are "Bleibt" and "Z".
        EXPECT_EQ(pane.model()->rowCount(), 2);
        EXPECT_TRUE(plot.shown.empty());
        EXPECT_TRUE(Spectra().isEnabled() && Clipboard().isEnabled() && Modules().isEnabled());
        EXPECT_TRUE(frame.Action(cmd::FileNew)->isEnabled());
        EXPECT_FALSE(frame.Action(cmd::Abort)->isEnabled());
        EXPECT_TRUE(LogTexts().empty());
    }
}

// ---------------------------------------------------------------------------------------------
// Module pane

TEST_F(TreeViewsTest, ModuleSelectionSwapsTheEditorAndKeepsTypedValues)
{
    // "Gruppe:C" has no form, for the message case below.
    FormModule* a = AddModule("Gruppe:A");
    FormModule* b = AddModule("Gruppe:B");
    AddModule("Gruppe:C", false);
    Modules().Rebuild();
    Modules().expandAll();

    // Selecting a module shows its form, records its path as the last module and marks the
    // document modified.
    Click(Modules(), "Gruppe:A");
    auto* form = dynamic_cast<TextForm*>(frame.GetEditorPane());
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->GetModule(), a);
    EXPECT_EQ(doc.m_lastModule, "Gruppe:A");
    EXPECT_TRUE(doc.IsModified());
    form->edit->setText("getippt");

    // Another module: the first form's value goes back into its module first.
    Click(Modules(), "Gruppe:B");
    EXPECT_EQ(a->Text(), "getippt");
    form = dynamic_cast<TextForm*>(frame.GetEditorPane());
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->GetModule(), b);
    form->edit->setText("auch");

    // A group: the main panel, with the group's modules; the form goes without its data.
    Click(Modules(), "Gruppe");
    EXPECT_EQ(b->Text(), "");
    EXPECT_NE(dynamic_cast<CVelmontView*>(frame.GetEditorPane()), nullptr);
    EXPECT_EQ(doc.m_lastModule, "Gruppe");
    EXPECT_EQ(doc.m_groupContents, "A;B;C;");

    // A module without a form: the message, then the main panel.
    Click(Modules(), "Gruppe:C");
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].caption, "");
    EXPECT_EQ(prompter.shown[0].text, "Dialog kann nicht angezeigt werden!");
    EXPECT_NE(dynamic_cast<CVelmontView*>(frame.GetEditorPane()), nullptr);
    EXPECT_EQ(doc.m_lastModule, "Gruppe:C");
}

// A form replaced by a group takes nothing from its fields, so a text that does not parse
// asks nothing; a form replaced by another module's form takes them, with the check.
TEST_F(TreeViewsTest, SelectingAGroupDropsTheOpenFormsData)
{
    // Only "A" is edited; "B" gives the form that replaces it in two rows.
    FormModule* a = AddModule("Gruppe:A");
    AddModule("Gruppe:B");
    Modules().Rebuild();
    Modules().expandAll();
    const struct {
        const char* name;
        const char* text;
        const char* count;
        const char* next;
        const char* message; // "" for none
        const char* textAfter;
        int countAfter;
    } rows[] = {
        {"typed text, then the group", "getippt", "7", "Gruppe", "", "", 5},
        {"a count that does not parse, then the group", "", "fünf", "Gruppe", "", "", 5},
        {"typed text, then another module", "getippt", "7", "Gruppe:B", "", "getippt", 7},
        {"a count that does not parse, then another module", "", "fünf", "Gruppe:B",
         "Bitte geben Sie eine ganze Zahl ein.", "", 5},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        *a->getParameters().getStringParameter("Text") = "";
        a->getParameters().setIntParameter("Anzahl", 5);
        prompter.shown.clear();
        Click(Modules(), "Gruppe:A");
        auto* form = dynamic_cast<TextForm*>(frame.GetEditorPane());
        ASSERT_NE(form, nullptr);
        ASSERT_EQ(form->GetModule(), a);
        form->edit->setText(QString::fromUtf8(r.text));
        form->count->setText(QString::fromUtf8(r.count));
        // A group drops the form without taking its fields. Another module takes them and checks
        // the count, and a count that does not parse leaves both values unchanged.
        Click(Modules(), r.next);
        if (*r.message) {
            ASSERT_EQ(prompter.shown.size(), 1u);
            EXPECT_EQ(prompter.shown[0].text.toStdString(), r.message);
        } else {
            EXPECT_TRUE(prompter.shown.empty());
        }
        EXPECT_EQ(a->Text(), r.textAfter);
        EXPECT_EQ(a->Count(), r.countAfter);
        // In every row some editor is left in the pane.
        EXPECT_NE(frame.GetEditorPane(), nullptr);
    }
}

TEST_F(TreeViewsTest, CtrlSelectionChangesNothingOutsideTheTree)
{
    AddModule("Gruppe:A");
    AddModule("Andere:B");
    Modules().Rebuild();
    Modules().expandAll();
    // A plain click shows the form of "Gruppe:A" first, so the Ctrl click below has something to
    // leave alone.
    Click(Modules(), "Gruppe:A");
    QWidget* pane = frame.GetEditorPane();
    // Ctrl moves the focus to "Andere" but keeps the editor and the last module as they were.
    Click(Modules(), "Andere", Qt::ControlModifier);
    EXPECT_EQ(frame.GetEditorPane(), pane);
    EXPECT_EQ(doc.m_lastModule, "Gruppe:A");
    EXPECT_EQ(Modules().GetFocusedItem(), Item(Modules(), "Andere"));
}

TEST_F(TreeViewsTest, ReselectAfterOpeningShowsTheModule)
{
    AddModule("Da|ten:La|den");
    AddModule("Da|ten:Spei|chern");
    // The name matches without regard to case and without the '|' marks: "speichern" finds
    // "Spei|chern".
    Modules().SetReselectName("speichern");
    Modules().OnInitialUpdate();
    // Lets the pane finish the queued reselection before the focus is checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(Modules().GetFocusedItem(), Item(Modules(), "Da|ten:Spei|chern"));
    EXPECT_NE(dynamic_cast<TextForm*>(frame.GetEditorPane()), nullptr);
    // The document records the path with its marks stripped.
    EXPECT_EQ(doc.m_lastModule, "Daten:Speichern");
    // An unknown name selects nothing.
    Modules().SetReselectName("fehlt");
    Modules().Reselect();
    // The focus stays on the module selected before.
    EXPECT_EQ(Modules().GetFocusedItem(), Item(Modules(), "Da|ten:Spei|chern"));
}

// The edition label at the foot of the module pane stands in the room below the last row: a
// short tree shows it, a tree whose rows reach the foot keeps it away instead of being drawn
// over.
TEST_F(TreeViewsTest, TheEditionLabelStandsBelowTheRowsNeverOverThem)
{
    // The label counts as shown if its exact colour appears anywhere in the bottom quarter of the
    // viewport.
    const QColor label(180, 214, 240);
    const auto labelShown = [&] {
        QApplication::processEvents();
        const QImage picture = Modules().viewport()->grab().toImage();
        for (int y = picture.height() * 3 / 4; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                if (picture.pixelColor(x, y) == label)
                    return true;
        return false;
    };
    AddModule("Gruppe:Modul");
    Modules().expandAll();
    EXPECT_TRUE(labelShown());
    // Sixty more rows fill the pane down to its foot, so no room is left for the label.
    for (int i = 0; i < 60; ++i)
        AddModule("Gruppe:Modul " + std::to_string(i));
    Modules().expandAll();
    EXPECT_FALSE(labelShown());
}

TEST_F(TreeViewsTest, RightButtonOpensTheManualsOfTheArea)
{
    QTemporaryDir data;
    // The manuals are looked up under the XDG data directory, here a temporary one with two empty
    // PDF files.
    qputenv("XDG_DATA_HOME", data.path().toUtf8());
    ASSERT_TRUE(QDir(data.path()).mkpath("Orvanta/Doc"));
    for (const char* file : {"Orvanta-AddOnSSR.pdf", "Orvanta-SpecArithmetik.pdf"}) {
        QFile pdf(data.path() + "/Orvanta/Doc/" + file);
        ASSERT_TRUE(pdf.open(QIODevice::WriteOnly));
    }
    // Replaces the platform opener for the rest of this test and records the files it is asked to
    // open.
    RecordingOpener opener;
    AddModule("Arithmetik:Superresolution");
    AddModule("Arithmetik:Summe");
    AddModule("Datenimport:Laden");
    Modules().Rebuild();
    Modules().expandAll();
    Click(Modules(), "Arithmetik:Superresolution");
    // The manual comes from the selected module, not from the row clicked, so this opens the
    // Superresolution module's file.
    Click(Modules(), "Arithmetik:Summe", {}, Qt::RightButton); // the caret counts, not the item
    EXPECT_EQ(opener.opened, std::vector<QString>{"Orvanta-AddOnSSR.pdf"});
    Click(Modules(), "Arithmetik:Summe");
    Click(Modules(), "Arithmetik:Summe", {}, Qt::RightButton);
    EXPECT_EQ(opener.opened.back(), "Orvanta-SpecArithmetik.pdf");
    // A missing manual: nothing.
    Click(Modules(), "Datenimport:Laden");
    Click(Modules(), "Datenimport:Laden", {}, Qt::RightButton);
    // Without a manual for its area, the right click opens nothing and shows no message.
    EXPECT_EQ(opener.opened.size(), 2u);
    EXPECT_TRUE(prompter.shown.empty());
    // Resets the environment so later tests do not look in the temporary directory.
    qunsetenv("XDG_DATA_HOME");
}

} // namespace
