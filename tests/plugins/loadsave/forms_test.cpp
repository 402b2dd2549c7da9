// The load and save forms, headless: what each module's form shows, the file dialogs through
// the chooser seam, the log lines and the calculation bracket, and the pure rules behind them.
#include "form_rules.h"
#include "load_ascii_module.h"
#include "load_clip_ascii_module.h"
#include "load_form.h"
#include "load_module_base.h"
#include "load_ovclp_module.h"
#include "load_xml_module.h"
#include "loadsave_test_support.h"
#include "save_form.h"
#include "save_tabbed_data_module.h"
#include "save_xml_module.h"

#include "support/fake_file_chooser.h"
#include "support/fake_prompter.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

using namespace loadsave_test;

namespace {


// The module's form, created from its run-time class as the program does.
template <class F>
std::unique_ptr<F> FormFor(Module& module)
{
    // The form is built with no parent from the module's editor class, so the returned unique_ptr
    // is its only owner. The module is set before InitModuleEditor runs, as in the program.
    QWidget* widget = module.GetEditorClass()->CreateObject(nullptr);
    auto* form = dynamic_cast<F*>(widget);
    EXPECT_NE(form, nullptr);
    form->SetModule(&module);
    form->InitModuleEditor();
    return std::unique_ptr<F>(form);
}

// Finds a named descendant of type W. A missing name fails the test with that name, and null is
// still returned to the caller.
template <class W>
W* Field(QWidget& form, const char* name)
{
    W* field = form.findChild<W*>(name);
    EXPECT_NE(field, nullptr) << name;
    return field;
}

// Uses isHidden rather than isVisible, because most forms here are never shown, and isVisible is
// false for every child of an unshown window. isHidden is true only when the widget itself has
// been hidden.
bool Shown(QWidget& form, const char* name)
{
    return !Field<QWidget>(form, name)->isHidden();
}

bool Enabled(QWidget& form, const char* name)
{
    return Field<QWidget>(form, name)->isEnabled();
}

} // namespace

TEST(LoadForm, WhatEachLoaderShows)
{
    // Each row adds its own loader to one host and lists which of the separator, base name,
    // names-from-file and factor controls its form shows. It also gives the base-name label and
    // the start of the description.
    RecordingHost host;
    const struct {
        const char* name;
        Module* module;
        bool separator, baseName, names, factor;
        const char* label;
        const char* description;
    } rows[] = {
        {"column text", &AddModule<LoadASCIIModule>(host, "a"), true, true, true, true, "Spektrenbezeichner:",
         "Laden von Spektren aus ASCII-Text-Datei\n\nDateiendung(en): *.txt, *.csv, *.*\n\nSyntax:\nSpektrenblock"},
        {"clipboard text", &AddModule<LoadClipASCIIModule>(host, "b"), true, true, false, false,
         "Datensatzbezeichner:",
         "Laden von Clipboard-Daten aus ASCII-Text-Datei\n\nDateiendung(en): *.txt, *.csv, *.*\n\nSyntax:\n"},
        {"own clipboard text", &AddModule<LoadOVClpModule>(host, "c"), false, true, false, false,
         "Datensatzbezeichner:",
         "Laden von Clipboard-Daten aus ASCII-Text-Datei\n\nDateiendung(en): *.txt, *.*\n\nSyntax: "
         "Orvanta-internes Format\n\n"},
        {"XML", &AddModule<LoadXMLModule>(host, "d"), false, false, false, false, "Spektrenbezeichner:",
         "Laden von Spektren aus XML-Datei\n\nDateiendung(en): *.xml, *.*\n\nSyntax: Orvanta-internes Format\n\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The form is destroyed at the end of each iteration, so the rows do not share widgets.
        const auto form = FormFor<LoadForm>(*row.module);
        EXPECT_EQ(Shown(*form, "Trennzeichen"), row.separator);
        EXPECT_EQ(Shown(*form, "SeparatorLabel"), row.separator);
        EXPECT_EQ(Shown(*form, "ObjBaseName"), row.baseName);
        EXPECT_EQ(Shown(*form, "ObjBaseNameLabel"), row.baseName);
        EXPECT_EQ(Shown(*form, "UseNamesFromFile"), row.names);
        EXPECT_EQ(Shown(*form, "WavelengthNorm2nm"), row.factor);
        EXPECT_EQ(Shown(*form, "WavelengthNorm2nmLabel"), row.factor);
        EXPECT_EQ(Field<QLabel>(*form, "ObjBaseNameLabel")->text().toStdString(), row.label);
        // Only the description's start is compared, because the syntax text that follows is longer
        // and differs per loader.
        EXPECT_TRUE(Field<QLabel>(*form, "Description")->text().startsWith(QString::fromUtf8(row.description)))
            << Field<QLabel>(*form, "Description")->text().toStdString();
        // The form shows its texts and no others: no field carries a tooltip.
        for (const QWidget* child : form->findChildren<QWidget*>())
            EXPECT_TRUE(child->toolTip().isEmpty()) << child->objectName().toStdString();
    }
}

TEST(LoadForm, LoadsEveryChosenFileBetweenOneStartAndOneEnd)
{
    test_support::TempDir dir;
    WriteBytes(dir.file("eins.txt"), "380;1\r\n");
    WriteBytes(dir.file("drei.txt"), "380;3\r\n");
    RecordingHost host;
    auto& loader = AddModule<LoadASCIIModule>(host, kLoadAsciiPath);
    const auto form = FormFor<LoadForm>(loader);
    FakeFileChooser chooser;
    FakePrompter prompter;

    // Cancelled: nothing happens, the host is not told.
    form->OnLoad();
    EXPECT_EQ(chooser.openRequests, 1);
    EXPECT_EQ(chooser.lastFilter, "Spektren aus ASCII-Text-Datei (*.txt *.csv *.*)");
    EXPECT_TRUE(host.calls.empty());

    const std::string missing = dir.file("zwei.txt");
    // The middle file does not exist. The loader logs its failure twice, the reason and then the
    // file, and goes on to the third file.
    chooser.answers = {QString::fromStdString(dir.file("eins.txt")), QString::fromStdString(missing),
                          QString::fromStdString(dir.file("drei.txt"))};
    Field<QLineEdit>(*form, "PreName")->setText("Import");
    // Clicking "Load" takes the same path as OnLoad. The whole batch runs inside one
    // StartCalculation / EndCalculation pair, not one pair per file.
    Field<QPushButton>(*form, "Load")->click();
    EXPECT_EQ(host.calls, (std::vector<std::string>{"StartCalculation", "EndCalculation"}));
    EXPECT_EQ(Log(host), (std::vector<std::string>{
                             "Datei '" + dir.file("eins.txt") + "' wurde erfolgreich geladen.",
                             "[000070] Fehler: Laden fehlgeschlagen! Die Datei ist möglicherweise noch geöffnet. "
                             "Grund: Die Datei gibt es nicht.",
                             "[000070] Fehler: Datei '" + missing + "' konnte nicht geladen werden!",
                             "Datei '" + dir.file("drei.txt") + "' wurde erfolgreich geladen.",
                         }));
    // The two files that load both give a spectrum named Import:Spec0, so the tree holds one
    // entry.
    EXPECT_EQ(Spectra(host).size(), 1u) << "both files load into Import:Spec0";
    EXPECT_EQ(*loader.getParameters().getStringParameter("PreName"), "Import");
    EXPECT_EQ(*loader.getParameters().getStringParameter("FileName"), "") << "the form never sets FileName";
    // A missing file is reported only through the log, never through a prompt.
    EXPECT_TRUE(prompter.shown.empty());
}

// A spectrum tree where the user presses "Abbrechen" when the spectrum named at arrives; a
// while passes there, so that the load asks for the abort before it files much more.
struct AbortWhenFiled : SpectrumTree::EventHandler {
    // Points at the host whose wantsAbort flag it sets and holds the tree path whose arrival
    // triggers that.
    RecordingHost* host = nullptr;
    std::string at;
    void OnInsertNode(SpectrumTree::TreeNode* node, SpectrumTree::TreeNode*) override
    {
        // Only the first arrival of the named spectrum acts. Once the flag is set, every later
        // insertion returns at once.
        if (host->wantsAbort || node->GetPath() != at)
            return;
        host->wantsAbort = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
};

TEST(LoadForm, AbbrechenEndsTheWholeLoadWithTheHintAlone)
{
    test_support::TempDir dir;
    std::string wide = "380";
    // The second file is one line, "380;0;1;...;199", with 200 value columns. It therefore brings
    // 200 spectra, and an abort at its first one lands while most are still to be filed.
    for (int i = 0; i < 200; ++i)
        wide += ";" + std::to_string(i);
    WriteBytes(dir.file("eins.txt"), "380;1\r\n");
    WriteBytes(dir.file("zwei.txt"), wide + "\r\n");
    WriteBytes(dir.file("drei.txt"), "380;3\r\n");
    const std::string loaded = "Datei '" + dir.file("eins.txt") + "' wurde erfolgreich geladen.";
    const struct {
        const char* name;
        const char* at; // the spectrum at whose arrival the user aborts
        std::vector<std::string> log;
        std::size_t spectra;
    } rows[] = {
        // Pressed while the second file's spectra are filed: they leave the tree again.
        {"while the second file is filed", "zwei:Spec0",
         {loaded, "[007000] Hinweis: Laden der Datei '" + dir.file("zwei.txt") +
                      "' durch den Benutzer abgebrochen - nichts geladen."},
         1},
        // Pressed as the first file's last spectrum came: that file is whole, no later one is read.
        {"after the first file", "eins:Spec0", {loaded}, 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        RecordingHost host;
        auto& loader = AddModule<LoadASCIIModule>(host, kLoadAsciiPath);
        const auto form = FormFor<LoadForm>(loader);
        FakeFileChooser chooser;
        FakePrompter prompter;
        // With no base name set, the spectra are named after the file's stem, as the paths in the
        // rows ("zwei:Spec0", "eins:Spec0") show.
        chooser.answers = {QString::fromStdString(dir.file("eins.txt")), QString::fromStdString(dir.file("zwei.txt")),
                           QString::fromStdString(dir.file("drei.txt"))};
        AbortWhenFiled abort;
        abort.host = &host;
        abort.at = row.at;
        // The handler is installed only around OnLoad and removed before the checks, because it
        // points at this iteration's local object.
        host.spectra.SetEventHandler(&abort);
        form->OnLoad();
        host.spectra.SetEventHandler(nullptr);
        // In the first row, the log has the hint for zwei.txt and no error line, and drei.txt is
        // not read. In the second, the abort comes after eins.txt is complete, so the log has only
        // its success line.
        EXPECT_EQ(Log(host), row.log);
        EXPECT_EQ(Spectra(host).size(), row.spectra);
        // The bracket still closes once when the load is aborted.
        EXPECT_EQ(host.calls, (std::vector<std::string>{"StartCalculation", "EndCalculation"}));
    }
}

TEST(LoadForm, FieldsReachTheParametersAndABadNumberIsToldWhileTheLoadGoesOn)
{
    RecordingHost host;
    auto& loader = AddModule<LoadASCIIModule>(host, kLoadAsciiPath);
    const auto form = FormFor<LoadForm>(loader);
    FakeFileChooser chooser;
    FakePrompter prompter;
    // The module's parameter set, which UpdateData(true) writes into.
    ns_param::Paramora& p = loader.getParameters();
    // A fresh form shows the stored defaults: separator ";" and factor 1.
    EXPECT_EQ(Field<QLineEdit>(*form, "Trennzeichen")->text(), ";");
    EXPECT_EQ(Field<QLineEdit>(*form, "WavelengthNorm2nm")->text(), "1");

    Field<QLineEdit>(*form, "Trennzeichen")->setText(" | ");
    Field<QLineEdit>(*form, "ObjBaseName")->setText("Probe");
    Field<QCheckBox>(*form, "UseNamesFromFile")->setChecked(true);
    Field<QLineEdit>(*form, "WavelengthNorm2nm")->setText("1000");
    // UpdateData(true) copies every field into the parameters. The separator keeps its spaces
    // exactly as typed.
    EXPECT_TRUE(form->UpdateData(true));
    EXPECT_EQ(*p.getStringParameter("Trennzeichen"), " | ");
    EXPECT_EQ(*p.getStringParameter("ObjBaseName"), "Probe");
    EXPECT_TRUE(*p.getBoolParameter("UseNamesFromFile"));
    EXPECT_EQ(*p.getDoubleParameter("WavelengthNorm2nm"), 1000.0);

    // A refused entry is told; the fields before it are taken and "LADEN" goes on to its file
    // dialog with the value stored before.
    int requests = chooser.openRequests;
    // A decimal comma, text and a negative number are each refused. For each one there is exactly
    // one prompt, the base name typed before it is stored, the factor keeps the 1000 stored
    // earlier, and the file dialog still opens.
    for (const char* factor : {"1,5", "abc", "-1"}) {
        SCOPED_TRACE(factor);
        prompter.shown.clear();
        Field<QLineEdit>(*form, "ObjBaseName")->setText(std::string("Vor ").append(factor).c_str());
        Field<QLineEdit>(*form, "WavelengthNorm2nm")->setText(factor);
        form->OnLoad();
        EXPECT_EQ(prompter.shown.size(), 1u);
        EXPECT_EQ(chooser.openRequests, ++requests) << "the file dialog follows the message";
        EXPECT_EQ(*p.getStringParameter("ObjBaseName"), std::string("Vor ") + factor);
        EXPECT_EQ(*p.getDoubleParameter("WavelengthNorm2nm"), 1000.0);
    }
}

TEST(SaveForm, WhatEachSaverShows)
{
    RecordingHost host;
    // Both text savers are the same class at different paths, and their rows show that the path
    // decides between the spectra and the clipboard form.
    auto& spectraText = AddModule<SaveTabbedDataModule>(host, kSaveSpectraTextPath);
    auto& clipText = AddModule<SaveTabbedDataModule>(host, kSaveClipTextPath);
    auto& spectraXml = AddModule<SaveXMLModule>(host, kSaveSpectraXmlPath);
    auto& clipXml = AddModule<SaveXMLModuleClp>(host, kSaveClipXmlPath);
    const struct {
        const char* name;
        Module& module;
        bool compactTicked;
        bool separatorShown, separatorEnabled, compact, noNamesShown, noNamesEnabled, noNamesChecked, saveNames;
        const char* label;
    } rows[] = {
        {"spectra text", spectraText, false, true, true, false, false, false, true, true,
         "Zu speichernde Spektrenobjekte:"},
        {"clipboard text", clipText, false, true, false, true, true, false, false, false,
         "Zu speichernde Clipboardobjekte:"},
        {"clipboard text, compact", clipText, true, true, true, true, true, true, true, false,
         "Zu speichernde Clipboardobjekte:"},
        {"spectra XML", spectraXml, false, false, true, false, false, false, true, false,
         "Zu speichernde Spektrenobjekte:"},
        {"clipboard XML", clipXml, true, false, true, false, false, true, true, false,
         "Zu speichernde Clipboardobjekte:"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The parameters are set before the form is built so that InitModuleEditor reads them.
        // NoNames is stored as true in every row, yet the uncompacted clipboard text form shows it
        // unticked and disabled, just as its separator is disabled.
        row.module.getParameters().setBoolParameter("CompactFile", row.compactTicked);
        row.module.getParameters().setBoolParameter("NoNames", true);
        const auto form = FormFor<SaveForm>(row.module);
        EXPECT_EQ(Shown(*form, "Trennzeichen"), row.separatorShown);
        EXPECT_EQ(Shown(*form, "SeparatorLabel"), row.separatorShown);
        EXPECT_EQ(Enabled(*form, "Trennzeichen"), row.separatorEnabled);
        EXPECT_EQ(Shown(*form, "CompactFile"), row.compact);
        EXPECT_EQ(Shown(*form, "NoNames"), row.noNamesShown);
        EXPECT_EQ(Enabled(*form, "NoNames"), row.noNamesEnabled);
        EXPECT_EQ(Field<QCheckBox>(*form, "NoNames")->isChecked(), row.noNamesChecked);
        EXPECT_EQ(Shown(*form, "SaveNames"), row.saveNames);
        EXPECT_EQ(Field<QLabel>(*form, "DataLabel")->text().toStdString(), row.label);
    }

    // Ticking "kompaktes Speichern" offers the separator and "ohne Namen speichern".
    clipText.getParameters().setBoolParameter("CompactFile", false);
    const auto form = FormFor<SaveForm>(clipText);
    // Ticking compact enables the separator and NoNames. Unticking it again disables NoNames and
    // clears the tick that was set in between.
    Field<QCheckBox>(*form, "CompactFile")->click();
    EXPECT_TRUE(Enabled(*form, "Trennzeichen"));
    EXPECT_TRUE(Enabled(*form, "NoNames"));
    Field<QCheckBox>(*form, "NoNames")->setChecked(true);
    Field<QCheckBox>(*form, "CompactFile")->click();
    EXPECT_FALSE(Enabled(*form, "NoNames"));
    EXPECT_FALSE(Field<QCheckBox>(*form, "NoNames")->isChecked());
}

TEST(SaveForm, SavesThroughTheDialogAndLogsTheOutcome)
{
    test_support::TempDir dir;
    RecordingHost host;
    auto& writer = AddModule<SaveTabbedDataModule>(host, kSaveSpectraTextPath);
    // With a point as the decimal mark, the bytes expected below do not depend on any locale.
    writer.SetDecimalMark('.');
    auto* spectrum = new Spectrum;
    spectrum->SetName("Messung:Probe 1");
    spectrum->AddPoint(SPoint(380, 1));
    host.spectra.AddInserter(spectrum);
    const auto form = FormFor<SaveForm>(writer);
    FakeFileChooser chooser;

    Field<QLineEdit>(*form, "SpecListDesc")->setText("Messung:Probe 1");
    Field<QLineEdit>(*form, "Trennzeichen")->setText(";");
    chooser.answer = QString::fromStdString(dir.file("export.csv"));
    Field<QPushButton>(*form, "Save")->click();
    // The suggested name is DefaultSaveFileName of the selection text; see the table in FormRules
    // below.
    EXPECT_EQ(chooser.lastName, "FromFolder_Messung_Entry_Probe 1");
    EXPECT_EQ(chooser.lastFilter, "eines Spektrenblocks aus n Spektren mit k Wellenlängen, optionaler Namenszeile in "
                                  "ASCII-Datei (*.txt *.csv *.*)");
    // The file is one CRLF line with the wavelength and the value, each 16 characters wide with
    // eight decimals, joined by the typed ";".
    EXPECT_EQ(ReadBytes(dir.file("export.csv")), "    380.00000000;      1.00000000\r\n");
    EXPECT_EQ(*writer.getParameters().getStringParameter("FileName"), "") << "the form never sets FileName";

    // "Fehlt" matches no spectrum, so this save logs the hint. The following click with an empty
    // answer is cancelled and adds no log line.
    Field<QLineEdit>(*form, "SpecListDesc")->setText("Fehlt");
    Field<QPushButton>(*form, "Save")->click();
    chooser.answer.clear();
    Field<QPushButton>(*form, "Save")->click(); // cancelled: no line
    EXPECT_EQ(Log(host), (std::vector<std::string>{
                             "Datei '" + dir.file("export.csv") + "' wurde erfolgreich gespeichert!",
                             "[007000] Hinweis: Überprüfen Sie, die zu speichernden Daten auf Eignung für das gewählte "
                             "Datenformat und ob die Datei gespeichert wurde!",
                         }));
    // Only the two saves that got a file open a bracket; the cancelled third click opens none.
    EXPECT_EQ(host.calls, (std::vector<std::string>{"StartCalculation", "EndCalculation", "StartCalculation",
                                                    "EndCalculation"}));
}

// Every loader's and saver's description shows whole at any pane width: the label is as tall
// as its wrapped text needs, the controls below it start under it, and the scrolled page
// reaches them all.
TEST(LoadSaveForms, DescriptionsShowWhole)
{
    RecordingHost host;
    const struct {
        const char* name;
        Module& module;
    } rows[] = {
        {"load column text", AddModule<LoadASCIIModule>(host, kLoadAsciiPath)},
        {"load clipboard text", AddModule<LoadClipASCIIModule>(host, kLoadClipAsciiPath)},
        {"load own clipboard text", AddModule<LoadOVClpModule>(host, kLoadOwnClipPath)},
        {"load XML", AddModule<LoadXMLModule>(host, kLoadXmlPath)},
        {"save spectra text", AddModule<SaveTabbedDataModule>(host, kSaveSpectraTextPath)},
        {"save clipboard text", AddModule<SaveTabbedDataModule>(host, kSaveClipTextPath)},
        {"save spectra XML", AddModule<SaveXMLModule>(host, kSaveSpectraXmlPath)},
        {"save clipboard XML", AddModule<SaveXMLModuleClp>(host, kSaveClipXmlPath)},
    };
    for (const auto& row : rows) {
        // Loaders are told apart from savers by their LoadModuleBase base, and both form types are
        // held through the common CModuleEditor.
        const bool loader = dynamic_cast<LoadModuleBase*>(&row.module) != nullptr;
        std::unique_ptr<CModuleEditor> form;
        if (loader)
            form = FormFor<LoadForm>(row.module);
        else
            form = FormFor<SaveForm>(row.module);
        form->show();
        // The sizes run from the form's minimum, 456 x 180, to a large pane, so the description
        // wraps to different heights.
        for (const QSize size : {QSize(456, 180), QSize(640, 480), QSize(1200, 900)}) {
            SCOPED_TRACE(std::string(row.name) + " at " + std::to_string(size.width()) + " x "
                         + std::to_string(size.height()));
            form->resize(size);
            // Lets the layout settle after the resize before any geometry is read.
            QCoreApplication::processEvents();
            auto* label = Field<QLabel>(*form, "Description");
            auto* page = Field<QWidget>(*form, "Page");
            EXPECT_EQ(Field<QScrollArea>(*form, "PageScroll")->widget(), page);
            EXPECT_TRUE(label->text().contains(QStringLiteral("Syntax")));
            // heightForWidth gives the height the text needs when wrapped at the label's current
            // width, so no line may be cut off.
            EXPECT_GE(label->height(), label->heightForWidth(label->width())) << label->text().toStdString();
            EXPECT_LE(label->geometry().bottom(), page->height());
            // Only direct children of the page at or below the label's top are checked. Hidden
            // ones and those above the label are skipped.
            for (QWidget* control : page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
                if (control == label || control->isHidden() || control->y() < label->y())
                    continue;
                SCOPED_TRACE(control->objectName().toStdString());
                EXPECT_GT(control->y(), label->geometry().bottom()) << "below the whole description";
                EXPECT_LE(control->geometry().bottom(), page->height()) << "reachable in the scrolled page";
            }
        }
    }
}

TEST(FormRules, FiltersNamesAndGeometry)
{
    // FileFilter keeps the description up to its first blank line and appends the patterns in
    // brackets, then "|", the patterns joined by "; ", and "||". QtFileFilter turns that back into
    // one line with the patterns space-separated.
    EXPECT_EQ(loadsave::FileFilter("Spektren aus ASCII-Text-Datei\r\n\r\nSyntax:\r\n...", "*.txt, *.csv, *.*"),
              "Spektren aus ASCII-Text-Datei\r\n\r\n (*.txt, *.csv, *.*)|*.txt; *.csv; *.*||");
    EXPECT_EQ(loadsave::QtFileFilter("Spektren aus ASCII-Text-Datei\r\n\r\n (*.txt, *.csv, *.*)|*.txt; *.csv; *.*||"),
              "Spektren aus ASCII-Text-Datei (*.txt *.csv *.*)");
    EXPECT_EQ(loadsave::QtFileFilter(loadsave::FileFilter("Datenobjekt", "*.xml")), "Datenobjekt (*.xml)");

    // Builds count two-byte UTF-8 characters (ä), so cutting by bytes and cutting by characters
    // give different results.
    const auto umlauts = [](int count) {
        std::string text;
        for (int i = 0; i < count; ++i)
            text += "\xC3\xA4";
        return text;
    };
    // As the rows show, "group:entry" becomes "FromFolder_group_Entry_entry", slashes become
    // underscores, and with several ';'-separated selections the first group and the last entry
    // are used. A selection with no colon is kept apart from its slashes. The group is cut to 32
    // characters, not bytes: "x" plus 40 umlauts keeps "x" plus 31.
    const struct {
        std::string selection;
        std::string name;
    } names[] = {
        {"Messung:Probe 1", "FromFolder_Messung_Entry_Probe 1"},
        {"Probe", "Probe"},
        {"Messung:*", "FromFolder_Messung_Entry_*"},
        {"A:x;B:y", "FromFolder_A_Entry_y"},
        {"a/b;c", "a_b;c"},
        {"Probe*;Licht 2", "Probe*;Licht 2"},
        {"Gruppe/A:Teil/B", "FromFolder_Gruppe_A_Entry_Teil_B"},
        {"", ""},
        {"Eine sehr lange Gruppe mit vielen Zeichen:Ende", "FromFolder_Eine sehr lange Gruppe mit viele_Entry_Ende"},
        // 32 characters of a group of 41, whatever their bytes.
        {"x" + umlauts(40) + ":e", "FromFolder_x" + umlauts(31) + "_Entry_e"},
    };
    for (const auto& row : names)
        EXPECT_EQ(loadsave::DefaultSaveFileName(row.selection), row.name) << row.selection;

    RecordingHost host;
    auto& loader = AddModule<LoadASCIIModule>(host, kLoadAsciiPath);
    const auto form = FormFor<LoadForm>(loader);
    form->show();
    // The form refuses to shrink below 456 x 180. The name field's width then follows the form as
    // 456 - 135 = 321.
    form->resize(300, 100);
    QCoreApplication::processEvents();
    EXPECT_EQ(form->size(), QSize(456, 180)) << "never below the minimum";
    EXPECT_EQ(Field<QWidget>(*form, "PreName")->width(), 456 - 135);
    // The controls below the pane's edge stay reachable.
    EXPECT_TRUE(Field<QScrollArea>(*form, "PageScroll")->verticalScrollBar()->isVisible());
    form->resize(2000, 600);
    QCoreApplication::processEvents();
    // At a width of 2000, the field stops at 656 instead of following the form, and the Load
    // button sits at x 676.
    EXPECT_EQ(Field<QWidget>(*form, "PreName")->width(), 656);
    EXPECT_EQ(Field<QWidget>(*form, "Load")->x(), 676);
}
