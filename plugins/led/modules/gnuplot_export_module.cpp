/*
 * Implements the gnuplot export. The constructor defines four string parameters, and do_export
 * opens a run on the clipboard, reads the table, then writes the script. ReadTable takes the array
 * name from the first selected object and copies the equally long arrays of every object into one
 * flat table. WriteScript writes the head and one inline series per array position into a
 * replacement file that takes the file's place only at the end. The form's save button and the
 * automation entry "do_export" both reach do_export.
 */
#include "modules/gnuplot_export_module.h"

#include "core/clipboard_object.h"
#include "core/load_stream.h"
#include "core/module_interface.h"
#include "platform/file_contents.h"

#include <filesystem>
#include <vector>

namespace {

// The double array of that name on the object, or null.
const ns_param::Double1DArrayParameterType* ArrayOf(ClipboardObject& object, const std::string& key)
{
    // The type is checked before the cast, so a parameter of that name with another type counts as
    // absent.
    const ns_param::BaseParameterType* parameter = object.GetParameters().getParameter(key);
    return parameter && parameter->getType() == ns_param::TYPE_DOUBLE_1D_ARRAY
               ? static_cast<const ns_param::Double1DArrayParameterType*>(parameter)
               : nullptr;
}

} // namespace

GnuplotExportModule::GnuplotExportModule()
    : calc::CalcModule("LEDModules_GnuplotExport")
{
    ns_param::Paramora& p = getParameters();
    p.addStringParameter("Filename", "", "", "");
    // gnuplot resolves the default output.png against its working directory.
    const std::string init = "set terminal png\nset output \"output.png\"\n";
    p.addStringParameter("InitSequence", "", init, init);
    p.addStringParameter("ClipboardObjectsDesc", "", "", "");
    p.addStringParameter("ViewSettings", "", "with dots", "with dots");
}

GnuplotExportModule::~GnuplotExportModule() = default;

std::vector<SAutomationPtrList> GnuplotExportModule::GetAutomationPtr()
{
    return {SAutomationPtrList("do_export",
                               static_cast<SAutomationPtrList::Function>(&GnuplotExportModule::do_export))};
}

bool GnuplotExportModule::do_export()
{
    RunScope opened(*this, Numbers::Read, kClipboard);
    if (!opened)
        return false;
    gnuplot_script::Table table;
    if (!ReadTable(opened, table))
        return false;
    return WriteScript(*opened.host, opened.p, table);
}

bool GnuplotExportModule::ReadTable(RunScope& run, gnuplot_script::Table& table)
{
    ModuleInterface* host = run.host;
    const std::vector<ClipboardObject*> objects =
        run.clipboard->GetInserterVector(*run.p.getStringParameter("ClipboardObjectsDesc"));
    if (objects.empty()) {
        calc::LogError(host, "Fehler: Keine Messwerte oder Helligkeiten angegeben!");
        return false;
    }
    std::string key;
    // Lightnesses is checked second, so an object carrying both arrays is exported by its
    // lightnesses.
    if (ArrayOf(*objects.front(), "Measures"))
        key = "Measures";
    if (ArrayOf(*objects.front(), "Lightnesses"))
        key = "Lightnesses";
    if (key.empty()) {
        calc::LogError(host, "Fehler: Unbekanntes Datenformat im ersten Element!");
        return false;
    }
    // The first object's length sets count for every row.
    const int count = ArrayOf(*objects.front(), key)->getCount();
    // "plot " without a series is no command gnuplot takes.
    if (count == 0) {
        calc::LogError(host, "Fehler: Keine Messwerte oder Helligkeiten angegeben!");
        return false;
    }

    host->SetStatusText("Lese Werte ein...");
    // The arrays of every object with count entries (the host may handle events while it
    // shows the progress).
    table.count = count;
    // Objects without the array, or with a different length, are skipped silently. Example: with
    // count 6, an object holding 5 lightnesses adds no row.
    for (ClipboardObject* object : objects) {
        const ns_param::Double1DArrayParameterType* array = ArrayOf(*object, key);
        if (array && array->getCount() == count)
            table.values.insert(table.values.end(), array->getValues(), array->getValues() + count);
    }
    return true;
}

bool GnuplotExportModule::WriteScript(ModuleInterface& host, ns_param::Paramora& p,
                                      const gnuplot_script::Table& table)
{
    // The text goes to the file in blocks as it is formatted.
    const std::string fileName = *p.getStringParameter("Filename");
    // Checked before the replacement is made, so the failure line can tell a new file from an
    // existing one.
    std::error_code noThrow;
    const bool hadFile = std::filesystem::is_regular_file(fileName, noThrow);
    // Text goes to a replacement and reaches fileName only through Commit; any return before that
    // leaves an existing file as it was.
    platform::FileReplacement file(fileName);
    if (!file.Ok()) {
        host.AddLogColorMessage(kErrorColour, "Fehler: Konnte Datei '%s' nicht zum Schreiben öffnen! %s",
                                fileName.c_str(), calc::SaveFailureReason(file.Error(), fileName).c_str());
        return false;
    }
    gnuplot_script::AppendHead(file.Text(), *p.getStringParameter("InitSequence"),
                               *p.getStringParameter("ViewSettings"), table.count);

    host.SetProgressBarPercentage(0);
    host.SetStatusText("Schreibe Datei...");
    // Handed to AppendSeries, which calls it after each row so that the text goes out in blocks.
    const auto spill = [&file] { file.Spill(); };
    for (int t = 0; t < table.count; ++t) {
        gnuplot_script::AppendSeries(file.Text(), table, t, spill);
        // The bar shows the share of series done before this one: with count 4 it shows 0, 25, 50
        // and 75, and it never reaches 100 here.
        host.SetProgressBarPercentage(t * 100.0 / table.count);
        // A script that names more series than it holds would not run: nothing is written.
        if (host.UserWantsAbort()) {
            calc::LogHint(&host, "Hinweis: Export abgebrochen, die Datei wurde nicht geschrieben.");
            return false;
        }
    }

    // Only here does the script take the file's place.
    if (!file.Commit()) {
        host.AddLogColorMessage(kErrorColour, "%s", calc::SaveFailedLine(fileName, hadFile, file.Error()).c_str());
        return false;
    }
    return true;
}
