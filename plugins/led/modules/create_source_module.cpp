/*
 * Exports three spectra selections as a C source file. create_source opens a read run, and ReadRun
 * copies the "LEDSpecs", "TargetSpecs" and "InterpolatorSpecs" selections into c_source columns
 * and checks them. WriteFile then appends the c_source parts in order to a replacement file,
 * flushing it after each matrix row, with status and progress on the host. The file takes the new
 * text only when Commit succeeds.
 */
#include "modules/create_source_module.h"

#include "core/load_stream.h"
#include "core/module_interface.h"
#include "platform/file_contents.h"

#include <filesystem>
#include <utility>

namespace {

// The spectra of grid into columns.
void TakeColumns(const LEDModuleBase::GridSpectra& grid, c_source::Columns& columns)
{
    // Columns are expected to be empty, since names are appended. Spectrum i fills values from i *
    // rows on: with 3 spectra of 176 rows there are 528 values, and spectrum 2 starts at 352.
    columns.rows = grid.rows;
    const std::size_t rows = static_cast<std::size_t>(grid.rows);
    columns.values.resize(grid.spectra.size() * rows);
    for (std::size_t i = 0; i < grid.spectra.size(); ++i) {
        columns.names.push_back(grid.spectra[i]->GetName());
        grid.CopyColumn(i, columns.values.data() + i * rows);
    }
}

} // namespace

CreateSourceModule::CreateSourceModule()
    : LEDModuleBase("CreateSource")
{
    // These keys are read by ReadRun and exchanged by the form.
    ns_param::Paramora& p = getParameters();
    p.addStringParameter("TargetSpecs", "", "", "");
    p.addStringParameter("LEDSpecs", "", "", "");
    p.addStringParameter("InterpolatorSpecs", "", "", "");
    p.addStringParameter("Filename", "", "", "");
}

CreateSourceModule::~CreateSourceModule() = default;

std::vector<SAutomationPtrList> CreateSourceModule::GetAutomationPtr()
{
    return {SAutomationPtrList("create_source",
                               static_cast<SAutomationPtrList::Function>(&CreateSourceModule::create_source))};
}

bool CreateSourceModule::create_source()
{
    RunScope opened(*this, Numbers::Read, kNoTree);
    // Without a host there is nowhere to show status and progress, so the run stops.
    if (!opened || !opened.host)
        return false;
    Run run(*this);
    c_source::Inputs inputs;
    if (!ReadRun(opened.p, inputs))
        return false;
    return WriteFile(*opened.host, *opened.p.getStringParameter("Filename"), inputs);
}

bool CreateSourceModule::ReadRun(ns_param::Paramora& p, c_source::Inputs& in)
{
    // A set the reader refused has logged its line and stays empty, so the checks below
    // follow with the empty-set line for it.
    for (const auto& [key, columns] : {std::pair{"LEDSpecs", &in.leds}, std::pair{"TargetSpecs", &in.targets},
                                       std::pair{"InterpolatorSpecs", &in.interpolators}}) {
        GridSpectra grid;
        ReadGridSpectra(grid, *p.getStringParameter(key));
        TakeColumns(grid, *columns);
    }
    const std::string error = c_source::InputError(in);
    if (!error.empty()) {
        LogError("%s", error.c_str());
        return false;
    }
    return true;
}

bool CreateSourceModule::WriteFile(ModuleInterface& host, const std::string& fileName, const c_source::Inputs& in)
{
    // The text goes to the file in blocks as it is formatted.
    std::error_code noThrow;
    // Taken before FileReplacement touches the path, so the failure line is told whether a file
    // already stood there.
    const bool hadFile = std::filesystem::is_regular_file(fileName, noThrow);
    platform::FileReplacement file(fileName);
    if (!file.Ok()) {
        LogError("Fehler: Konnte Datei '%s' nicht zum Schreiben öffnen %s", fileName.c_str(),
                 calc::SaveFailureReason(file.Error(), fileName).c_str());
        return false;
    }
    const c_source::Spill spill = [&file] { file.Spill(); };
    // A part with no status keeps the previous text. The target names part thus runs under the
    // target matrix status and only moves progress from 30 to 40.
    for (const c_source::Part& part : c_source::Parts()) {
        if (part.status)
            host.SetStatusText(part.status);
        part.append(file.Text(), in, spill);
        host.SetProgressBarPercentage(part.progress);
    }
    // When Commit fails, the failure line uses the reason the replacement reports.
    if (!file.Commit()) {
        LogError("%s", calc::SaveFailedLine(fileName, hadFile, file.Error()).c_str());
        return false;
    }
    return true;
}
