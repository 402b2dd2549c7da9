// The script form without a window system: texts, layout, data exchange, the run bracket and
// loading and saving script files.
#include "fixture.h"

#include "script/compiler_form.h"
#include "script/compiler_form_rules.h"
#include "script/script_file.h"
#include "script/syntax_edit.h"

#include "core/load_budget.h"
#include "core/load_stream.h"
#include "platform/data_exchange.h"
#include "support/failing_reads.h"
#include "support/fake_file_chooser.h"
#include "support/fake_prompter.h"
#include "support/temp_dir.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCoreApplication>
#include <QLabel>
#include <QTextBlock>
#include <QTextLayout>
#include <QPushButton>
#include <QStyle>
#include <QTest>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

namespace {

using script_test::ScriptHost;

// Reads the file in binary so CR bytes reach the checks unchanged. A file that cannot be opened
// gives an empty string.
std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void WriteBytes(const std::string& path, const std::string& bytes)
{
    // Binary mode puts line ends and NUL bytes into the file exactly. The temporary stream is
    // closed at the end of the statement.
    std::ofstream(path, std::ios::binary) << bytes;
}

TEST(CompilerFormRules, TheHelpTextStandsExactly)
{
    const QString expected = QStringLiteral(
        "Spektren, Modulfunktionen und -parameter können per Drag+Drop funktional in das Quelltextfenster übernommen "
        "werden.\n"
        "Durch Betätigen der CTRL-Taste beim Markieren und Ziehen aus dem Spektrenbaum wird bei Spektren nur der Name "
        "übernommen.\n"
        "Syntaxbeispiele:\n"
        "Ausführen von Modulfunktionen:\t\t\t\t\t\t\trun(\"Gruppe:Modulname\",\"Funktionsname\") \n"
        "Setzen von Modulparametern (numerische Datentypen oder Zeichenketten):\t"
        "setParameter(\"Gruppe:Modulname\",\"Parametername\",Wert) \n"
        "Holen von Modulparametern (numerische Datentypen oder Zeichenketten):\t"
        "getParameter(\"Gruppe:Modulname\",\"Parametername\") \n"
        "Setzen von Spektrenfarben:\t\t\t\t\t\t\tsetSpectrumColor(\"Spektrengruppe:Spektrenname\",r,g,b) \n"
        "Erzeugen von Spektren im Spektrenbaum:\t\t\t\t\tsetSpectrum(\"Spektrengruppe:Spektrenname\",2xN Matrix)\n"
        "Erzeugen von Spektren im Spektrenbaum mit automatischer Numerierung:\t"
        "setSpectrumAutoName(\"Spektrengruppe:Spektrenname\",Wert, 2xN Matrix)\n"
        "Holen von Spektren aus Spektrenbaum:\t\t\t\t\t\tgetSpectrum(\"Spektrengruppe:Spektrenname\") \n"
        "Ausgeben von Nachrichten:\t\t\t\t\t\t\tmsgOut(\"Text\")");
    // The text is compared whole, tabs and trailing blanks included, so any change to
    // CompilerHelpText must change this string as well.
    EXPECT_EQ(script::CompilerHelpText(), expected);
}

TEST(CompilerFormRules, LayoutForASize)
{
    struct Row {
        QSize size;
        script::CompilerFormRects r;
    };
    // Both 456 x 300 and 300 x 200 expect these rects, so the layout does not shrink below them.
    // The editor's right edge is 10 + 296 = 306, the status ends there too (186 + 120), and the
    // right column starts 10 further at 316.
    const script::CompilerFormRects small{
        QRect(10, 60, 296, 180),  QRect(186, 250, 120, 20), QRect(10, 250, 296, 180), QRect(316, 60, 130, 240),
        QRect(326, 80, 120, 40),  QRect(326, 140, 120, 40), QRect(326, 190, 120, 40), QRect(326, 240, 120, 40),
        QRect(326, 305, 120, 20), QRect(326, 330, 120, 20)};
    // At 1000 x 700 the editor and help are 840 wide, ending at 850, where the status also ends
    // (730 + 120). The right column starts at 860 with the same rects as in the small layout,
    // moved right by 544.
    const script::CompilerFormRects large{
        QRect(10, 60, 840, 420),  QRect(730, 490, 120, 20), QRect(10, 490, 840, 315), QRect(860, 60, 130, 240),
        QRect(870, 80, 120, 40),  QRect(870, 140, 120, 40), QRect(870, 190, 120, 40), QRect(870, 240, 120, 40),
        QRect(870, 305, 120, 20), QRect(870, 330, 120, 20)};
    for (const Row& row : {Row{{456, 300}, small}, Row{{300, 200}, small}, Row{{1000, 700}, large}}) {
        SCOPED_TRACE(row.size.width());
        const script::CompilerFormRects r = script::CompilerFormLayout(row.size);
        EXPECT_EQ(r.edit, row.r.edit);
        EXPECT_EQ(r.status, row.r.status);
        EXPECT_EQ(r.help, row.r.help);
        EXPECT_EQ(r.group, row.r.group);
        EXPECT_EQ(r.run, row.r.run);
        EXPECT_EQ(r.load, row.r.load);
        EXPECT_EQ(r.save, row.r.save);
        EXPECT_EQ(r.demo, row.r.demo);
        EXPECT_EQ(r.smartError, row.r.smartError);
        EXPECT_EQ(r.clipping, row.r.clipping);
    }
}

TEST(ScriptFile, LineEndsAndEncodings)
{
    struct Row {
        const char* name;
        std::string bytes;
        std::string text;
    };
    const Row rows[] = {
        {"CR LF", "a\r\nb\r\n", "a\nb\n"},
        {"CR only", "a\rb\r\rc", "a\nb\n\nc"},
        {"LF", "a\nb", "a\nb"},
        {"Windows-1252", "gr\xfcn \x80", "grün €"},
        {"UTF-8 stays", "grün", "grün"},
        {"NUL bytes stay", std::string("a\0b", 3), std::string("a\0b", 3)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(script::ScriptFromFile(row.bytes), row.text);
    }
    // ScriptToFile writes every line end as CR LF; an existing "\r\n" stays one end and is not
    // doubled.
    EXPECT_EQ(script::ScriptToFile("a\nb\r\nc\rd"), "a\r\nb\r\nc\r\nd");
}

class FormTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The form is bound to the fixture's script, and UpdateData(false) copies the module's
        // parameters into the controls. Showing it at 600 x 500 gives the geometry checks a
        // laid-out widget.
        form.SetModule(s.script);
        form.InitModuleEditor();
        form.UpdateData(false);
        form.resize(600, 500);
        form.show();
    }
    template <class W>
    W* Control(int id)
    {
        // Finds the child of type W whose object name is the control id as decimal text. The
        // result is null when no such child exists or its type differs.
        return form.findChild<W*>(QString::number(id));
    }
    // Dereferences the SourceCode parameter, so the module is taken to hold it.
    std::string Source() { return *s.script->getParameters().getStringParameter("SourceCode"); }
    // A load of file refused: the source and the editor still hold "behalten", one log line
    // and one box that ends in reason.
    void ExpectRefused(const QString& file, const std::string& line, const QString& reason,
                       const FakePrompter& prompter)
    {
        EXPECT_EQ(Source(), "behalten");
        EXPECT_EQ(form.GetEdit()->toPlainText(), "behalten");
        ASSERT_EQ(s.host.log.size(), 1u);
        EXPECT_EQ(s.host.log[0].text, line);
        ASSERT_EQ(prompter.shown.size(), 1u);
        // The box text is built from the file name and reason, so reason must carry its own
        // "Grund:" prefix.
        EXPECT_EQ(prompter.shown[0].text, "Die Datei '" + file + "' kann nicht gelesen werden. " + reason);
    }

    ScriptHost s;
    CCompilerForm form;
};

TEST_F(FormTest, ShowsItsControlsAndTexts)
{
    const std::pair<int, const char*> captions[] = {{CCompilerForm::IDC_RUN, "AUSFÜHREN"},
                                                    {CCompilerForm::IDC_LOAD, "SKRIPT\nLADEN"},
                                                    {CCompilerForm::IDC_SAVE, "SKRIPT SPEICHERN"},
                                                    {CCompilerForm::IDC_DEMO, "DEMO- \nSKRIPT"}};
    for (const auto& [id, caption] : captions) {
        ASSERT_NE(Control<QPushButton>(id), nullptr) << id;
        EXPECT_EQ(Control<QPushButton>(id)->text(), QString::fromUtf8(caption));
    }
    EXPECT_EQ(Control<QCheckBox>(CCompilerForm::IDC_SMARTERROR)->text(), "SmartError");
    EXPECT_EQ(Control<QCheckBox>(CCompilerForm::IDC_CLIPPING)->text(), "Clipping");
    EXPECT_EQ(Control<QLabel>(CCompilerForm::IDC_DESCRIPTION)->text(), QString::fromUtf8(script::kDescription));
    EXPECT_EQ(Control<QLabel>(CCompilerForm::IDC_HELP)->text(), script::CompilerHelpText());
    EXPECT_EQ(Control<QLabel>(CCompilerForm::IDC_STATUS)->text(), "Pos.:1, 0");
    EXPECT_EQ(form.GetEdit(), Control<CSyntaxEdit>(CCompilerForm::IDC_EDIT));
    // The editor and the help text stand where the layout puts them: the help text 45 % of the
    // form's height high, however many lines it wraps to; there it scrolls, whole.
    const int bar = form.style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // The expected rects come from the layout for the form's width less one scroll bar's width.
    const script::CompilerFormRects r = script::CompilerFormLayout(QSize(600 - bar, 500));
    EXPECT_EQ(form.GetEdit()->geometry(), r.edit);
    auto* help = Control<QLabel>(CCompilerForm::IDC_HELP);
    QWidget* area = help->parentWidget()->parentWidget(); // the label, the viewport, the area
    EXPECT_EQ(area->geometry(), r.help);
    // A label at least as high as heightForWidth at its width has room for every wrapped line.
    EXPECT_GE(help->height(), help->heightForWidth(help->width()));
}

TEST_F(FormTest, ExchangesBothWays)
{
    ns_param::Paramora& p = s.script->getParameters();
    p.setStringParameter("SourceCode", "msgOut(\"Grün\");\n");
    p.setBoolParameter("Clipping", true);
    form.UpdateData(false);
    EXPECT_EQ(form.GetEdit()->toPlainText(), "msgOut(\"Grün\");\n");
    EXPECT_TRUE(Control<QCheckBox>(CCompilerForm::IDC_CLIPPING)->isChecked());
    EXPECT_FALSE(Control<QCheckBox>(CCompilerForm::IDC_SMARTERROR)->isChecked());

    form.GetEdit()->setPlainText("x = 1;\ny = 2;");
    Control<QCheckBox>(CCompilerForm::IDC_CLIPPING)->setChecked(false);
    Control<QCheckBox>(CCompilerForm::IDC_SMARTERROR)->setChecked(true);
    // UpdateData(true) copies the editor text and both check boxes into the module.
    ASSERT_TRUE(form.UpdateData(true));
    EXPECT_EQ(Source(), "x = 1;\ny = 2;");
    // The editor unchanged since: a source changed elsewhere meanwhile still ends as the editor.
    p.setStringParameter("SourceCode", "anders");
    ASSERT_TRUE(form.UpdateData(true));
    EXPECT_EQ(Source(), "x = 1;\ny = 2;");
    EXPECT_FALSE(*p.getBoolParameter("Clipping"));
    EXPECT_TRUE(*p.getBoolParameter("SmartError"));
    // The status line follows the caret.
    QTextCursor c = form.GetEdit()->textCursor();
    c.setPosition(9);
    form.GetEdit()->setTextCursor(c);
    EXPECT_EQ(Control<QLabel>(CCompilerForm::IDC_STATUS)->text(), "Pos.:2, 2");
}

// A host that notes, with each log line, whether the run button and the editor were enabled;
// with throwAtPoll its abort query throws what is no standard exception (as a stopped data
// exchange is).
class WatchingHost : public RecordingHost {
public:
    bool UserWantsAbort() override
    {
        // The throw comes before the base class is asked, so with throwAtPoll set every poll
        // fails.
        if (throwAtPoll)
            throw platform::DataExchangeStop();
        return RecordingHost::UserWantsAbort();
    }
    void AddLogMessageV(const char* format, va_list args) override __attribute__((format(printf, 2, 0)))
    {
        // Notes whether the run button or the editor was enabled when a message was logged. Lines
        // logged before form is set are not noted.
        if (form)
            enabledAtLog.push_back(form->findChild<QWidget*>(QString::number(CCompilerForm::IDC_RUN))->isEnabled() ||
                                   form->findChild<QWidget*>(QString::number(CCompilerForm::IDC_EDIT))->isEnabled());
        RecordingHost::AddLogMessageV(format, args);
    }
    QWidget* form = nullptr;
    std::vector<bool> enabledAtLog;
    bool throwAtPoll = false;
};

TEST(CompilerForm, RunBracketsCompileAndRunAndDisablesItsControls)
{
    struct Row {
        const char* name;
        const char* source;
        std::vector<std::string> log;
        bool throwAtPoll = false;
    };
    const Row rows[] = {
        {"a good script", "msgOut(\"läuft\");", {"läuft"}},
        {"a compile error, then the run reports", "x = ;", {"", "Fehler: Kein übersetztes Skript."}},
        {"a run left by an exception", "while (1) { }", {}, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        WatchingHost host;
        Mervolt script;
        script.SetName("Skript");
        script.SetModuleInterface(&host);
        CCompilerForm form;
        form.SetModule(&script);
        form.InitModuleEditor();
        form.GetEdit()->setPlainText(row.source);
        // form is set only after the form is built and filled, so only the run's log lines are
        // noted.
        host.form = &form;
        host.throwAtPoll = row.throwAtPoll;
        // An exception must not pass Qt's own frames: the throwing run calls the handler itself.
        if (row.throwAtPoll)
            EXPECT_THROW(form.OnRun(), platform::DataExchangeStop);
        else
            form.findChild<QPushButton*>(QString::number(CCompilerForm::IDC_RUN))->click();
        // Whatever the outcome, the thrown stop included, the run opens with StartCalculation and
        // closes with exactly one EndCalculation.
        EXPECT_EQ(host.calls.front(), "StartCalculation");
        EXPECT_EQ(host.calls.back(), "EndCalculation");
        EXPECT_EQ(std::count(host.calls.begin(), host.calls.end(), "EndCalculation"), 1);
        // The source was set only in the editor, so the run copied it into the module.
        EXPECT_EQ(*script.getParameters().getStringParameter("SourceCode"), row.source);
        const std::vector<std::string> lines = host.LogTexts();
        ASSERT_EQ(lines.size(), row.log.size());
        // An empty expected text checks only that a line is there: the compile error's wording is
        // not compared.
        for (std::size_t i = 0; i < lines.size(); ++i)
            if (!row.log[i].empty()) {
                EXPECT_EQ(lines[i], row.log[i]);
            }
        // Every log line came while both the run button and the editor were disabled. The two
        // checks after the loop's checks want both enabled again, also after the exception.
        EXPECT_EQ(host.enabledAtLog, std::vector<bool>(lines.size(), false));
        EXPECT_TRUE(form.findChild<QWidget*>(QString::number(CCompilerForm::IDC_RUN))->isEnabled());
        EXPECT_TRUE(form.findChild<QWidget*>(QString::number(CCompilerForm::IDC_EDIT))->isEnabled());
    }
}

TEST_F(FormTest, DemoFillsTheEditor)
{
    form.GetEdit()->OnDropModule("M"); // a kept text that the demo forgets
    Control<QPushButton>(CCompilerForm::IDC_DEMO)->click();
    EXPECT_EQ(Source(), script::DemoScript());
    EXPECT_EQ(form.GetEdit()->toPlainText().toStdString(), script::DemoScript());
    EXPECT_TRUE(form.GetEdit()->GetUndoText().isEmpty());
    EXPECT_TRUE(Control<QPushButton>(CCompilerForm::IDC_RUN)->isEnabled());
}

TEST_F(FormTest, LoadAndSaveScriptFiles)
{
    test_support::TempDir dir;
    FakeFileChooser chooser;
    FakePrompter prompter;
    const std::string file = dir.file("skript.mcc");
    // The file holds a byte outside UTF-8, a CR LF, a lone CR and an LF. The expected source after
    // the load shows each end as LF and the text as UTF-8.
    WriteBytes(file, "// Gr\xfc\x65\x21\r\nx = 1;\ry = 2;\n");

    // The chooser answers the next file dialog with answer; an empty answer acts as a cancelled
    // dialog, as the last step shows.
    chooser.answer = QString::fromStdString(file);
    Control<QPushButton>(CCompilerForm::IDC_LOAD)->click();
    EXPECT_EQ(chooser.lastFilter, "MCC (*.mcc)");
    EXPECT_EQ(Source(), "// Grüe!\nx = 1;\ny = 2;\n");
    EXPECT_EQ(form.GetEdit()->toPlainText().toStdString(), Source());

    // Saving writes the source with CR LF and nothing else.
    form.GetEdit()->setPlainText("a = 1;\nmsgOut(\"ö\");");
    const std::string saved = dir.file("neu.mcc");
    chooser.answer = QString::fromStdString(saved);
    Control<QPushButton>(CCompilerForm::IDC_SAVE)->click();
    EXPECT_EQ(chooser.lastName, "*.mcc");
    // No line end is added after the last line.
    EXPECT_EQ(ReadBytes(saved), "a = 1;\r\nmsgOut(\"ö\");");
    EXPECT_TRUE(prompter.shown.empty());

    // Cancelled: nothing changes.
    chooser.answer.clear();
    Control<QPushButton>(CCompilerForm::IDC_LOAD)->click();
    // The source still holds the text set in the editor before the save, so the save copied it
    // into the module and the cancelled load changed nothing.
    EXPECT_EQ(Source(), "a = 1;\nmsgOut(\"ö\");");
}

TEST_F(FormTest, AFailedLoadOrSaveSaysSoAndLosesNothing)
{
    test_support::TempDir dir;
    FakeFileChooser chooser;
    FakePrompter prompter;
    form.GetEdit()->setPlainText("behalten");

    chooser.answer = QString::fromStdString(dir.file("fehlt.mcc"));
    Control<QPushButton>(CCompilerForm::IDC_LOAD)->click();
    // A missing file gives one box captioned "Fehler" that names the file and says it does not
    // exist; source and editor keep their text.
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].caption, "Fehler");
    EXPECT_EQ(prompter.shown[0].text,
              "Die Datei '" + chooser.answer + "' kann nicht gelesen werden. Grund: Die Datei gibt es nicht.");
    EXPECT_EQ(Source(), "behalten");
    EXPECT_EQ(form.GetEdit()->toPlainText(), "behalten");

    // A folder cannot be replaced by a file: the write fails, the folder stays.
    const std::string folder = dir.file("ordner.mcc");
    std::filesystem::create_directory(folder);
    chooser.answer = QString::fromStdString(folder);
    Control<QPushButton>(CCompilerForm::IDC_SAVE)->click();
    ASSERT_EQ(prompter.shown.size(), 2u);
    EXPECT_EQ(prompter.shown[1].text, "Die Datei '" + chooser.answer +
                                          "' kann nicht geschrieben werden. Grund: Unter diesem Namen gibt es schon einen "
                                          "Ordner.");
    EXPECT_TRUE(std::filesystem::is_directory(folder));

    // An existing file in a folder that cannot be written keeps its bytes.
    const std::string old = dir.file("alt.mcc");
    WriteBytes(old, "alt\r\n");
    // Without write permission the folder takes no new entry. Full permissions come back right
    // after the click, before any check, so later steps and cleanup can write there again.
    std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    chooser.answer = QString::fromStdString(old);
    Control<QPushButton>(CCompilerForm::IDC_SAVE)->click();
    std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_all);
    // When no third box came, the save is not checked further.
    if (prompter.shown.size() == 3u) { // root may write anyway
        EXPECT_EQ(ReadBytes(old), "alt\r\n");
    }
    EXPECT_EQ(Source(), "behalten");
}

TEST_F(FormTest, OddFilesLoad)
{
    test_support::TempDir dir;
    FakeFileChooser chooser;
    const std::string file = dir.file("seltsam.mcc");
    std::string bytes;
    // Lines end in a lone CR and each holds a byte outside UTF-8. When i % 1000 == 999 a NUL byte
    // follows, and lines are added until there are 200,000 bytes.
    for (int i = 0; bytes.size() < 200'000; ++i)
        bytes += "x = " + std::to_string(i) + "; // \xe4\r" + std::string(i % 1000 == 999 ? 1 : 0, '\0');
    WriteBytes(file, bytes);
    chooser.answer = QString::fromStdString(file);
    Control<QPushButton>(CCompilerForm::IDC_LOAD)->click();
    EXPECT_EQ(Source(), script::ScriptFromFile(bytes));
    EXPECT_EQ(Source().find('\r'), std::string::npos);
    // Each CR ends a block, so the editor has one block more than there are CRs.
    EXPECT_EQ(form.GetEdit()->document()->blockCount(), std::count(bytes.begin(), bytes.end(), '\r') + 1);
    // It compiles to an error at worst.
    EXPECT_FALSE(s.script->Compile());
    ASSERT_EQ(s.host.log.size(), 1u);
    EXPECT_NE(s.host.log[0].text.find("unerwartetes Zeichen"), std::string::npos) << s.host.log[0].text;
}

TEST(ScriptFile, TenMegabytesLoadAndCompile)
{
    test_support::TempDir dir;
    const std::string file = dir.file("gross.mcc");
    std::string bytes;
    // Each line ends in CR LF and holds one Windows-1252 byte. Per line one CR is dropped and that
    // byte grows by one, so the text keeps the file's size.
    for (int i = 0; bytes.size() < 10'000'000; ++i)
        bytes += "x = " + std::to_string(i) + "; // gr\xfcn\r\n";
    WriteBytes(file, bytes);
    std::string text = "unverändert";
    ASSERT_TRUE(script::LoadScriptFile(file, text));
    EXPECT_EQ(text.find('\r'), std::string::npos);
    ScriptHost s;
    s.script->getParameters().setStringParameter("SourceCode", text);
    EXPECT_TRUE(s.script->Compile());
    // The failed read returns false and must leave text as the good read left it, which the size
    // check then measures.
    EXPECT_FALSE(script::LoadScriptFile(dir.file("fehlt.mcc"), text));
    // Each CR LF became LF, each Windows-1252 "ü" two UTF-8 bytes; the failed read left the text.
    const auto lines = std::count(bytes.begin(), bytes.end(), '\r');
    EXPECT_EQ(text.size(), bytes.size() - static_cast<std::size_t>(lines) + static_cast<std::size_t>(lines));
}

// Bytes of every kind a script file may hold, in a pattern of odd length so that the reader's
// pieces end at every place in it: CR LF, lone CR and LF, UTF-8 of two and three bytes, and
// Windows-1252 bytes, until size.
std::string MixedScriptBytes(std::size_t size)
{
    std::string bytes;
    // The pattern is 21 bytes, so the result is size rounded up to a multiple of 21, at most 20
    // bytes over.
    while (bytes.size() < size)
        bytes += "x = 1; // \xc3\xa4\xe2\x82\xac\r\n\xfc\r\xe4\n";
    return bytes;
}

TEST(ScriptFile, ReadInPiecesGivesTheTextOfTheWholeFileAndShowsItsProgress)
{
    test_support::TempDir dir;
    const std::string file = dir.file("teile.mcc");
    const std::string bytes = MixedScriptBytes(3 * calc::LoadStream::kBlockBytes);
    WriteBytes(file, bytes);
    RecordingHost host;
    std::string text;
    // Read in blocks, the text must equal converting all bytes at once. Progress must never fall,
    // must start above 0 and below 100 and end at exactly 100, and nothing may be logged.
    ASSERT_EQ(script::ReadScriptFile(file, text, &host), script::ScriptRead::kRead);
    EXPECT_EQ(text, script::ScriptFromFile(bytes));
    ASSERT_FALSE(host.progressHistory.empty());
    EXPECT_TRUE(std::is_sorted(host.progressHistory.begin(), host.progressHistory.end()));
    EXPECT_GT(host.progressHistory.front(), 0.0);
    EXPECT_LT(host.progressHistory.front(), 100.0);
    EXPECT_EQ(host.progressHistory.back(), 100.0);
    EXPECT_TRUE(host.log.empty());
}

TEST(ScriptFile, TheBlocksOfTheFileSplitNoCharacterAndNoLineEnd)
{
    // What stands where the load's first block ends is read as if the file came whole: a UTF-8
    // sequence or a CR LF across the end, a Windows-1252 byte before it.
    test_support::TempDir dir;
    const std::string file = dir.file("grenze.mcc");
    const std::size_t block = calc::LoadStream::kBlockBytes;
    // The pieces are a CR LF, UTF-8 sequences of three, four and two bytes, a Windows-1252 byte
    // before CR LF, and a lone CR before such a byte and an LF.
    const char* pieces[] = {"\r\n", "\xe2\x82\xac", "\xf0\x9f\x98\x80", "\xc3\xa4", "\xfc\r\n", "\r\xe4\n"};
    for (const char* piece : pieces) {
        // before bytes of the piece land in the first block, because the filler is block - before
        // bytes. For example, "\r\n" with before = 3 puts the whole piece and the first 'y' in the
        // first block.
        for (std::size_t before = 1; before <= 3; ++before) {
            SCOPED_TRACE(testing::Message() << "piece " << testing::PrintToString(std::string(piece)) << ", " << before
                                            << " of it in the first block");
            // Lines of 100 bytes up to the piece (the editor takes no line of a megabyte).
            std::string filler(block - before, 'x');
            // A line feed at every 100th byte keeps lines short; the last stays more than 8 bytes
            // before the piece.
            for (std::size_t at = 99; at + 8 < filler.size(); at += 100)
                filler[at] = '\n';
            const std::string bytes = filler + piece + "y = 2;\r\n";
            WriteBytes(file, bytes);
            std::string text;
            ASSERT_EQ(script::ReadScriptFile(file, text, nullptr), script::ScriptRead::kRead);
            EXPECT_EQ(text, script::ScriptFromFile(bytes));
        }
    }
}

TEST(ScriptFile, AReadErrorInTheMiddleLeavesTheTextAndSaysWhy)
{
    test_support::TempDir dir;
    const std::string file = dir.file("defekt.mcc");
    WriteBytes(file, MixedScriptBytes(3 * calc::LoadStream::kBlockBytes));
    RecordingHost host;
    std::string text = "unverändert";
    std::string reason;
    {
        // The failing reads are set at one block plus 100 bytes, inside the second block. The
        // scope ends them before the checks.
        const test_support::FailingReads reads(calc::LoadStream::kBlockBytes + 100);
        EXPECT_EQ(script::ReadScriptFile(file, text, &host, &reason), script::ScriptRead::kUnreadable);
    }
    // The read that fails leaves text untouched and gives its reason in reason, without a log
    // line.
    EXPECT_EQ(text, "unverändert");
    EXPECT_EQ(reason, "Grund: Lesefehler des Datenträgers.");
    EXPECT_TRUE(host.log.empty());
}

TEST(ScriptFile, ARefusedOrAbortedReadLeavesTheTextAndSaysWhy)
{
    test_support::TempDir dir;
    const std::string file = dir.file("gross.mcc");
    WriteBytes(file, MixedScriptBytes(6'000'000));
    struct Row {
        const char* name;
        double budget; // 0: the run budget
        bool abort;
        script::ScriptRead expected;
        std::string line;
    };
    // The 6,000,000-byte file is over the 1 MB budget as it stands. Under 8 MB, per the row names,
    // it is the text the file becomes that goes over.
    const Row rows[] = {
        {"file beyond the budget", 1024.0 * 1024.0, false, script::ScriptRead::kOverBudget,
         "Fehler: Skript in Datei '" + file + "' braucht mehr als 1 MB Speicher - nichts geladen."},
        {"text beyond the budget", 8.0 * 1024.0 * 1024.0, false, script::ScriptRead::kOverBudget,
         "Fehler: Skript in Datei '" + file + "' braucht mehr als 8 MB Speicher - nichts geladen."},
        {"aborted", 0.0, true, script::ScriptRead::kAborted,
         "Hinweis: Laden der Datei '" + file + "' durch den Benutzer abgebrochen - nichts geladen."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const calc::LoadBudgetScope budget(row.budget);
        RecordingHost host;
        host.wantsAbort = row.abort;
        std::string text = "unverändert";
        // Each refusal or abort leaves text untouched and logs one line naming the file, with the
        // budget as whole megabytes.
        EXPECT_EQ(script::ReadScriptFile(file, text, &host), row.expected);
        EXPECT_EQ(text, "unverändert");
        ASSERT_EQ(host.log.size(), 1u);
        EXPECT_EQ(host.log[0].text, row.line);
    }
}

TEST(ScriptFile, ATextThatOutgrowsItsFileIsCountedAsItGrows)
{
    // Each Windows-1252 "ü" becomes two bytes: the text outgrows the room made for it (3 MB)
    // and needs a block of twice that room while it moves. Lines of 1,000 bytes.
    test_support::TempDir dir;
    const std::string file = dir.file("umlaute.mcc");
    std::string bytes(3'000'000, '\xfc');
    for (std::size_t at = 999; at < bytes.size(); at += 1000)
        bytes[at] = '\n';
    // The feeds number 3,000, one at every 1,000th byte, and the other 2,997,000 bytes each become
    // two. That gives 2 * 3,000,000 - 3,000 = 5,997,000 bytes of text.
    const auto feeds = static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\n'));
    WriteBytes(file, bytes);
    // The budgets are plain bytes here. A room of 3 MB plus a moving block of twice that is about
    // 9 MB, which lies between the refused 8e6 and the read 10.5e6.
    const std::pair<double, script::ScriptRead> rows[] = {
        {8.0e6, script::ScriptRead::kOverBudget},
        {10.5e6, script::ScriptRead::kRead},
    };
    for (const auto& [budgetBytes, expected] : rows) {
        SCOPED_TRACE(budgetBytes);
        const calc::LoadBudgetScope budget(budgetBytes);
        RecordingHost host;
        std::string text;
        EXPECT_EQ(script::ReadScriptFile(file, text, &host), expected);
        EXPECT_EQ(text.size(), expected == script::ScriptRead::kRead ? 2 * bytes.size() - feeds : 0u);
    }
}

// A script of lines lines of 19 bytes and a line feed, or (lines 0) one line of bytes bytes.
std::string ScriptLines(int lines, std::size_t bytes = 0)
{
    if (lines == 0)
        return std::string(bytes, 'x');
    std::string text;
    for (int i = 0; i < lines; ++i) {
        // 32 bytes hold the 20-byte line and the NUL snprintf writes.
        char line[32];
        // i % 100000 keeps the number at five digits, so every line has the same length.
        std::snprintf(line, sizeof line, "x = %05d; // gr\xc3\xbcn\n", i % 100000);
        text += line;
    }
    return text;
}

TEST_F(FormTest, AScriptTheFormCannotHoldIsRefusedBeforeItIsShown)
{
    // What the form holds for a script is the module's copy and the editor's document with its
    // coloured lines (about a kilobyte each): far more than the file. The read counts it and refuses the script before anything is copied.
    test_support::TempDir dir;
    FakeFileChooser chooser;
    FakePrompter prompter;
    form.GetEdit()->setPlainText("behalten");
    struct Row {
        const char* name;
        std::string bytes;
        double budgetMegabytes;
        bool loaded;
    };
    // 20,000 lines of 20 bytes are 400,000 bytes. They are refused under 16 MB and loaded under 64
    // MB, since what the form holds is counted, not the file.
    const Row rows[] = {
        {"20,000 short lines (400 kB) beyond 16 MB", ScriptLines(20'000), 16, false},
        {"20,000 short lines within 64 MB", ScriptLines(20'000), 64, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string file = dir.file("skript.mcc");
        WriteBytes(file, row.bytes);
        const calc::LoadBudgetScope budget(row.budgetMegabytes * 1024 * 1024);
        s.host.log.clear();
        prompter.shown.clear();
        chooser.answer = QString::fromStdString(file);
        Control<QPushButton>(CCompilerForm::IDC_LOAD)->click();
        if (row.loaded) {
            EXPECT_EQ(Source(), row.bytes);
            EXPECT_EQ(form.GetEdit()->toPlainText().toStdString(), row.bytes);
            // 20,000 lines that each end in a line feed give 20,001 blocks, the last one empty.
            EXPECT_EQ(form.GetEdit()->document()->blockCount(), 20'001);
            EXPECT_TRUE(prompter.shown.empty());
            EXPECT_TRUE(s.host.log.empty());
            continue;
        }
        // The budget appears as a whole number in both the log line and the box.
        const std::string mb = std::to_string(static_cast<int>(row.budgetMegabytes));
        ExpectRefused(chooser.answer,
                      "Fehler: Skript in Datei '" + file + "' braucht mehr als " + mb + " MB Speicher - nichts geladen.",
                      "Grund: Das Skript braucht mehr als " + QString::fromStdString(mb) + " MB Speicher.", prompter);
    }
}

TEST_F(FormTest, ALargeSourceIsShownInPiecesWhileEventsPass)
{
    // A source of megabytes (from a project, or loaded before the form was opened again) was
    // set into the editor in one piece, seconds without events, twice per opening.
    CSyntaxEdit* edit = form.GetEdit();
    ns_param::Paramora& p = s.script->getParameters();
    const std::string source = ScriptLines(20'000);
    p.setStringParameter("SourceCode", source);
    // Setting the source twice must leave a fill pending and the editor disabled.
    form.UpdateData(false);
    form.UpdateData(false);
    ASSERT_NE(edit->FillingLater(), nullptr);
    EXPECT_FALSE(edit->isEnabled());
    QCoreApplication::processEvents();
    // After one pass of events only part of the text has reached the editor.
    EXPECT_LT(edit->toPlainText().size(), static_cast<qsizetype>(source.size()));
    // Meanwhile the editor is not the source: an exchange keeps the module's.
    Control<QCheckBox>(CCompilerForm::IDC_CLIPPING)->setChecked(true);
    ASSERT_TRUE(form.UpdateData(true));
    EXPECT_EQ(Source(), source);
    EXPECT_TRUE(*p.getBoolParameter("Clipping"));
    const auto settle = [&] {
        // Runs events until no fill is pending. The limit of 100,000 passes makes a fill that
        // never ends fail the checks instead of hanging.
        for (int passes = 0; passes < 100'000 && edit->FillingLater(); ++passes)
            QCoreApplication::processEvents();
    };
    settle();
    EXPECT_EQ(edit->toPlainText().toStdString(), source);
    EXPECT_EQ(edit->document()->blockCount(), 20'001);
    EXPECT_TRUE(edit->isEnabled());
    // The fill leaves no undo step, and the caret is back at the start, as the status shows.
    EXPECT_FALSE(edit->document()->isUndoAvailable());
    EXPECT_EQ(Control<QLabel>(CCompilerForm::IDC_STATUS)->text(), "Pos.:1, 0");

    // The demo while a fill runs: the demo stays.
    p.setStringParameter("SourceCode", ScriptLines(30'000));
    form.UpdateData(false);
    QCoreApplication::processEvents();
    Control<QPushButton>(CCompilerForm::IDC_DEMO)->click();
    settle();
    EXPECT_EQ(edit->toPlainText().toStdString(), script::DemoScript());
    EXPECT_EQ(Source(), script::DemoScript());
    EXPECT_TRUE(edit->isEnabled());
}

TEST(LongLineFinder, FindsTheFirstLineLongerThanTheEditorTakesAcrossPieces)
{
    // Per the rows, Found() is the 1-based number of the first line longer than most, counted in
    // UTF-16 units across all pieces fed, or 0 when there is none.
    const std::size_t most = script::kLongestLine;
    const std::string four = "\xf0\x9f\x98\x80"; // two UTF-16 code units
    const auto times = [](const std::string& piece, std::size_t n) {
        std::string text;
        for (std::size_t i = 0; i < n; ++i)
            text += piece;
        return text;
    };
    struct Row {
        const char* name;
        std::vector<std::string> pieces;
        std::size_t found;
    };
    const Row rows[] = {
        {"the longest line taken", {std::string(most, 'x')}, 0},
        {"one character more", {std::string(most + 1, 'x')}, 1},
        {"a line counted across pieces", {"a\n" + std::string(most / 2, 'x'), std::string(most / 2 + 1, 'y')}, 2},
        {"line feeds end lines", {std::string(most, 'x') + "\n", std::string(most, 'y') + "\n\n"}, 0},
        {"UTF-8 counts characters, not bytes", {times("\xc3\xa4", most)}, 0},
        {"four bytes count as two", {times(four, most / 2)}, 0},
        {"four bytes one too many", {times(four, most / 2) + "x"}, 1},
        {"the first of two long lines", {"a\nb\n" + std::string(most + 1, 'x') + "\n" + std::string(most + 9, 'y')}, 3},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        script::LongLineFinder finder;
        for (const std::string& piece : row.pieces)
            finder.Feed(piece);
        EXPECT_EQ(finder.Found(), row.found);
    }
}

TEST_F(FormTest, AScriptWithALineTheEditorCannotTakeIsRefusedWithThatLine)
{
    // A line of megabytes took seconds to lay out and colour, and every key as long again: the
    // file is refused at its first line longer than the editor takes, before it is read whole.
    test_support::TempDir dir;
    FakeFileChooser chooser;
    FakePrompter prompter;
    form.GetEdit()->setPlainText("behalten");
    ASSERT_TRUE(form.UpdateData(true));
    const std::string most(script::kLongestLine, 'x');
    struct Row {
        const char* name;
        std::string bytes;
        int line; // 0: loaded
    };
    const Row rows[] = {
        {"the longest line taken, with CR LF", "a = 1;\r\n" + most + "\r\n", 0},
        {"one character more in the third line", "a = 1;\r\nb = 2;\r\n" + most + "y\r\n", 3},
        {"one line of 4 MB", std::string(std::size_t(4) << 20, 'z'), 1},
    };
    const std::string file = dir.file("zeile.mcc");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        WriteBytes(file, row.bytes);
        s.host.log.clear();
        prompter.shown.clear();
        chooser.answer = QString::fromStdString(file);
        Control<QPushButton>(CCompilerForm::IDC_LOAD)->click();
        if (!row.line) {
            EXPECT_EQ(Source(), script::ScriptFromFile(row.bytes));
            EXPECT_EQ(form.GetEdit()->toPlainText().toStdString(), Source());
            EXPECT_TRUE(prompter.shown.empty());
            EXPECT_TRUE(s.host.log.empty());
            // After a good load, editor and module are set back to "behalten" so the next row's
            // refusal can check them.
            form.GetEdit()->setPlainText("behalten");
            ASSERT_TRUE(form.UpdateData(true));
            continue;
        }
        const std::string line = std::to_string(row.line);
        ExpectRefused(chooser.answer,
                      "Fehler: Skript in Datei '" + file + "' hat in Zeile " + line + " mehr als 16384 Zeichen - nichts geladen.",
                      "Grund: Zeile " + QString::fromStdString(line) + " hat mehr als 16384 Zeichen.", prompter);
    }
}

TEST_F(FormTest, ASourceWithALineTheEditorCannotTakeStaysButIsNotShown)
{
    // A module's source from a project or a script may hold such a line: the editor stays empty
    // and disabled instead of freezing, and the source is kept, run and saved as it is.
    ns_param::Paramora& p = s.script->getParameters();
    const std::string source = "msgOut(\"lang\");\n//" + std::string(script::kLongestLine, 'x') + "\n";
    p.setStringParameter("SourceCode", source);
    form.UpdateData(false);
    CSyntaxEdit* edit = form.GetEdit();
    EXPECT_TRUE(edit->toPlainText().isEmpty());
    EXPECT_FALSE(edit->isEnabled());
    ASSERT_EQ(s.host.log.size(), 1u);
    EXPECT_EQ(s.host.log[0].text, "Fehler: Zeile 2 des Skripts hat mehr als 16384 Zeichen - das Skript wird nicht "
                                  "angezeigt und bleibt unverändert.");
    Control<QCheckBox>(CCompilerForm::IDC_CLIPPING)->setChecked(true);
    // The run works from the kept source: its output "lang" is logged and the source is unchanged
    // although the editor is empty.
    Control<QPushButton>(CCompilerForm::IDC_RUN)->click();
    EXPECT_EQ(Source(), source);
    // The clipping box still reaches the module while the editor stays out of the exchange.
    EXPECT_TRUE(*p.getBoolParameter("Clipping"));
    EXPECT_FALSE(edit->isEnabled());
    ASSERT_FALSE(s.host.log.empty());
    EXPECT_EQ(s.host.log.back().text, "lang");

    // A source the editor can show brings it back.
    Control<QPushButton>(CCompilerForm::IDC_DEMO)->click();
    EXPECT_TRUE(edit->isEnabled());
    EXPECT_EQ(edit->toPlainText().toStdString(), script::DemoScript());
}

TEST_F(FormTest, NoChangeMakesALineLongerThanTheEditorTakes)
{
    CSyntaxEdit* edit = form.GetEdit();
    const int most = static_cast<int>(script::kLongestLine);
    // h = most / 2 + 1, so one half fits, but two halves joined give 2h, which is most + 2 for an
    // even most. That is over the limit.
    const int h = most / 2 + 1;
    const QString half(h, QLatin1Char('h'));
    const auto caretAt = [&](int position) {
        QTextCursor c = edit->textCursor();
        c.setPosition(position);
        edit->setTextCursor(c);
    };
    const auto paste = [&](const QString& text) {
        QApplication::clipboard()->setText(text);
        QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    };
    struct Row {
        const char* name;
        QString text;
        int caret;
        std::function<void()> change;
        bool refused;
    };
    // The joining rows put the caret at h (end of the first line) for Delete and h + 1 (start of
    // the second) for Backspace. The paste rows refuse when a pasted half meets the existing half
    // on one line.
    const Row rows[] = {
        {"a character into a line one short", QString(most - 1, 'x'), 3, [&] { QTest::keyClick(edit, Qt::Key_A); }, false},
        {"a character into the longest line", QString(most, 'x'), 3, [&] { QTest::keyClick(edit, Qt::Key_A); }, true},
        {"a tab into the longest line", QString(most, 'x'), 3, [&] { QTest::keyClick(edit, Qt::Key_Tab); }, true},
        {"Delete joining two lines", half + "\n" + half, h, [&] { QTest::keyClick(edit, Qt::Key_Delete); },
         true},
        {"Backspace joining two lines", half + "\n" + half, h + 1,
         [&] { QTest::keyClick(edit, Qt::Key_Backspace); }, true},
        {"Delete within a line", half + "\n" + half, 2, [&] { QTest::keyClick(edit, Qt::Key_Delete); }, false},
        {"a paste whose first line meets the text before it", half, h, [&] { paste(half + "\nkurz"); },
         true},
        {"a paste whose last line meets the text after it", half, 0, [&] { paste("kurz\n" + half); }, true},
        {"a paste of lines that each fit", half, h, [&] { paste("\n" + half + "\n"); }, false},
        {"a paste of one long line into an empty text", "", 0, [&] { paste(QString(most + 1, 'p')); }, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        edit->setPlainText(row.text);
        caretAt(row.caret);
        s.host.log.clear();
        row.change();
        // A refused change leaves the text exactly as it was; an accepted one changes it.
        EXPECT_EQ(edit->toPlainText() == row.text, row.refused);
        if (row.refused) {
            ASSERT_EQ(s.host.log.size(), 1u);
            EXPECT_THAT(s.host.log[0].text, testing::EndsWith(" des Skripts hätte mehr als 16384 Zeichen - nicht eingefügt."));
            // Held down, the key says it once.
            row.change();
            // Repeating the refused change adds no second log line.
            EXPECT_EQ(s.host.log.size(), 1u);
        } else {
            EXPECT_TRUE(s.host.log.empty());
        }
    }
}

// A host that presses "Abbrechen" once the file is read (the bar at its end) and the editor
// has begun to fill (the bar moved back from there).
class AbortWhileShown : public RecordingHost {
public:
    bool UserWantsAbort() override
    {
        // The base class's query runs on every poll, but its answer is not used.
        RecordingHost::UserWantsAbort();
        const auto end = std::find(progressHistory.begin(), progressHistory.end(), 100.0);
        // read turns true once 100 appears in the progress and a later value falls below it.
        const bool read = end != progressHistory.end()
                          && std::any_of(end, progressHistory.end(), [](double p) { return p < 100.0; });
        if (read && !pressed)
            pressedAtPolls = abortPolls;
        // Once pressed, every later poll answers yes.
        pressed = pressed || read;
        return pressed;
    }
    bool pressed = false;
    int pressedAtPolls = 0;
};

TEST(CompilerForm, AnAbortWhileTheEditorFillsShowsTheOldSourceAgain)
{
    test_support::TempDir dir;
    FakeFileChooser chooser;
    FakePrompter prompter;
    AbortWhileShown host;
    Mervolt script;
    script.SetModuleInterface(&host);
    script.getParameters().setStringParameter("SourceCode", "alt = 1;\n");
    CCompilerForm form;
    form.SetModule(&script);
    form.InitModuleEditor();
    form.UpdateData(false);
    const std::string file = dir.file("gross.mcc");
    // 200,000 lines of 20 bytes make a 4,000,000-byte file.
    WriteBytes(file, ScriptLines(200'000));
    chooser.answer = QString::fromStdString(file);
    form.findChild<QPushButton*>(QString::number(CCompilerForm::IDC_LOAD))->click();
    ASSERT_TRUE(host.pressed);
    // The press came while the editor filled: its bar after the read's end.
    const auto read = std::find(host.progressHistory.begin(), host.progressHistory.end(), 100.0);
    ASSERT_NE(read, host.progressHistory.end());
    EXPECT_TRUE(std::any_of(read, host.progressHistory.end(), [](double p) { return p < 100.0; }));
    // The abort during the fill leaves module and editor with the old source. It logs the abort
    // note, shows no box and closes the run once.
    EXPECT_EQ(*script.getParameters().getStringParameter("SourceCode"), "alt = 1;\n");
    EXPECT_EQ(form.GetEdit()->toPlainText(), "alt = 1;\n");
    ASSERT_FALSE(host.log.empty());
    EXPECT_EQ(host.log.back().text, "Hinweis: Laden der Datei '" + file + "' durch den Benutzer abgebrochen - nichts geladen.");
    EXPECT_TRUE(prompter.shown.empty());
    EXPECT_EQ(std::count(host.calls.begin(), host.calls.end(), "EndCalculation"), 1);
}

TEST(SyntaxEditFill, ShowsTheTextAsSettingItWholeWouldInPiecesWithEventsBetween)
{
    const struct {
        const char* name;
        std::string text;
    } rows[] = {
        {"many short lines", ScriptLines(3'000)},
        {"no line feed at the end, UTF-8 of every length", "a = \"\xc3\xa4\xe2\x82\xac\xf0\x9f\x98\x80\";\n/* offen\nnoch offen */ b = 2"},
        {"a long line, blank lines", std::string(100'000, 'y') + "\n\n\nz"},
        {"empty", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        CSyntaxEdit filled;
        CSyntaxEdit whole;
        // filled starts with other text, so Fill must replace it rather than add to it.
        filled.setPlainText("vorher");
        whole.setPlainText(QString::fromStdString(row.text));
        int polls = 0;
        double last = 0;
        // The poll gets the share done, which must never fall; returning true lets the fill go on.
        EXPECT_TRUE(filled.Fill(row.text, [&](double share) {
            ++polls;
            EXPECT_GE(share, last);
            last = share;
            return true;
        }));
        EXPECT_EQ(filled.toPlainText(), whole.toPlainText());
        EXPECT_EQ(filled.document()->blockCount(), whole.document()->blockCount());
        EXPECT_FALSE(filled.document()->isUndoAvailable());
        EXPECT_EQ(filled.textCursor().position(), 0);
        // The colours are those of the whole text (an open comment carried into later lines).
        for (QTextBlock a = filled.document()->begin(), b = whole.document()->begin(); a.isValid() && b.isValid();
             a = a.next(), b = b.next()) {
            ASSERT_EQ(a.userState(), b.userState()) << a.blockNumber();
            ASSERT_EQ(a.layout()->formats().size(), b.layout()->formats().size()) << a.blockNumber();
        }
        // A text over 50,000 bytes must be polled at least twice, and any non-empty text must end
        // at share 1.0.
        if (row.text.size() > 50'000) {
            EXPECT_GE(polls, 2);
        }
        if (!row.text.empty()) {
            EXPECT_DOUBLE_EQ(last, 1.0);
        }
    }
    // A poll that says stop leaves the text as far as it came.
    CSyntaxEdit stopped;
    const std::string text = ScriptLines(3'000);
    int polls = 0;
    // The poll answers true on its first call and false on its second, so Fill stops there and
    // returns false. It leaves a prefix of the text of more than one and fewer than 3,000 blocks.
    EXPECT_FALSE(stopped.Fill(text, [&](double) { return ++polls < 2; }));
    EXPECT_EQ(polls, 2);
    EXPECT_GT(stopped.document()->blockCount(), 1);
    EXPECT_LT(stopped.document()->blockCount(), 3'000);
    EXPECT_TRUE(text.starts_with(stopped.toPlainText().toStdString()));
}

TEST(ScriptFile, KeepingIsCountedAsTheTextIsRead)
{
    // What the caller keeps beside the text is counted with it: a file far within the budget is
    // refused for what keeping adds, and keeping sees the whole text once, in order.
    test_support::TempDir dir;
    const std::string file = dir.file("zaehlen.mcc");
    const std::string bytes = MixedScriptBytes(3 * calc::LoadStream::kBlockBytes);
    WriteBytes(file, bytes);
    const calc::LoadBudgetScope budget(64.0 * 1024 * 1024);
    for (const double perByte : {1.0, 40.0}) {
        SCOPED_TRACE(perByte);
        RecordingHost host;
        std::string seen;
        std::string text;
        // The last argument sees each piece of converted text and returns what keeping it adds. At
        // 1 per byte the read stays within 64 MB, and seen equals the text. At 40 per byte it is
        // refused, text stays empty, and seen is a proper prefix of the whole text.
        const auto read = script::ReadScriptFile(file, text, &host, nullptr, [&](std::string_view piece) {
            seen += piece;
            return perByte * static_cast<double>(piece.size());
        });
        if (perByte < 2) {
            ASSERT_EQ(read, script::ScriptRead::kRead);
            EXPECT_EQ(seen, text);
        } else {
            EXPECT_EQ(read, script::ScriptRead::kOverBudget);
            EXPECT_TRUE(text.empty());
            const std::string whole = script::ScriptFromFile(bytes);
            EXPECT_TRUE(whole.starts_with(seen));
            EXPECT_LT(seen.size(), whole.size());
        }
    }
}

TEST_F(FormTest, AnAbortedLoadKeepsTheSourceWithoutAPromptAndIsARun)
{
    test_support::TempDir dir;
    FakeFileChooser chooser;
    FakePrompter prompter;
    form.GetEdit()->setPlainText("behalten");
    const std::string file = dir.file("gross.mcc");
    WriteBytes(file, MixedScriptBytes(6'000'000));
    // With every abort query answered yes, the load keeps the source and shows no box. It logs the
    // abort note, with one StartCalculation and one EndCalculation around it.
    s.host.wantsAbort = true;
    chooser.answer = QString::fromStdString(file);
    Control<QPushButton>(CCompilerForm::IDC_LOAD)->click();
    EXPECT_EQ(Source(), "behalten");
    EXPECT_TRUE(prompter.shown.empty());
    ASSERT_FALSE(s.host.log.empty());
    EXPECT_EQ(s.host.log.back().text,
              "Hinweis: Laden der Datei '" + file + "' durch den Benutzer abgebrochen - nichts geladen.");
    EXPECT_EQ(std::count(s.host.calls.begin(), s.host.calls.end(), "StartCalculation"), 1);
    EXPECT_EQ(std::count(s.host.calls.begin(), s.host.calls.end(), "EndCalculation"), 1);
}

} // namespace
