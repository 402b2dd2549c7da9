#include "load_xml_module.h"

#include "messages.h"
#include "module_support.h"
#include "text_layer.h"

#include "core/load_filing.h"
#include "core/load_stream.h"
#include "core/module_interface.h"
#include "core/spectrum.h"
#include "core/xml_load.h"

#include <xandril/xandril.h>

#include <memory>
#include <string>
#include <vector>

using namespace loadsave;

LoadXMLModule::LoadXMLModule()
    : LoadModuleBase("LoadXML")
{
}

LoadXMLModule::~LoadXMLModule() = default;

void LoadXMLModule::GetFileDescription(std::string& extensions, std::string& description, bool* separatorUsed,
                                       bool* baseNameUsed, bool* namesFromFileOffered)
{
    extensions = "*.xml, *.*";
    description = "Spektren aus XML-Datei\r\n\r\nSyntax: Orvanta-internes Format\r\n\r\n";
    for (bool* flag : {separatorUsed, baseNameUsed, namesFromFileOffered}) {
        if (flag)
            *flag = false;
    }
}

bool LoadXMLModule::LoadFile(const std::string& fileName, const std::string& targetGroup)
{
    return LoadFrom(fileName, nullptr, targetGroup);
}

bool LoadXMLModule::LoadText(std::string_view text, const std::string& fileName, const std::string& targetGroup)
{
    return LoadFrom(fileName, &text, targetGroup);
}

bool LoadXMLModule::LoadFrom(const std::string& fileName, const std::string_view* text, const std::string& targetGroup)
{
    ModuleInterface* host = GetModuleInterface();
    if (!host || !host->GetSpectrumTree())
        return false;
    calc::LoadStream load(host, fileName, "Spektren");
    // The objects are filed once the file is read: reading and filing share the bar.
    load.FilesAfterReading();
    if (!OpenLoad(load, text, nullptr))
        return false;
    const std::string group(trimBlanks(targetGroup));
    // Each spectrum is made as soon as its group is read, and its group leaves the document;
    // they go into the tree once the whole file is read, so that a refused or aborted load
    // leaves the tree as it was.
    std::vector<std::unique_ptr<Spectrum>> spectra;
    const calc::FreedWithEvents freeSpectra(load, spectra);
    std::vector<std::string> losses;
    ns_xandril::XMLReadModul reader;
    calc::XmlLoadSource source(load);
    int index = 0;
    reader.takeGroups({"Spectrums", "Spectrum"}, [&](ns_xandril::XMLReadModul& stored) {
        std::string name;
        stored.readString("SpecName", name);
        // A spectrum stored without a name gets one, so that it never replaces the group.
        std::string path = objectPath(group, ns_tree::NormalizePath(name));
        if (path.empty())
            path = objectPath(group, generatedName("Spec", index));
        ++index;
        const StoredSpectrum fields(stored);
        if (!calc::ReserveOneMore(load, spectra) || !load.Take(static_cast<double>(fields.HeapBytes(path))))
            return false;
        auto spectrum = std::make_unique<Spectrum>();
        const SpectrumReadLoss loss = spectrum->readFromXML(fields, [&load](double) { return load.Poll(); });
        if (loss.stopped)
            return false;
        spectrum->SetName(path);
        if (loss.Lost())
            losses.push_back(loss.Message(path));
        spectra.push_back(std::move(spectrum));
        return load.Poll();
    });
    try {
        const calc::XmlRead read = calc::ReadXml(reader, load, source);
        if (read == calc::XmlRead::ReadFailed)
            LogUnreadable(load, nullptr);
        if (read != calc::XmlRead::Whole)
            return false;
    } catch (const ns_xandril::XMLException&) {
        return false;
    }
    // Without a group "Spectrums" the file is no spectrum file.
    if (!reader.enterGroup("Spectrums"))
        return false;
    load.Done();
    for (const std::string& line : losses)
        LogError(*this, line.c_str());
    return FileAll(load, host->GetSpectrumTree(), spectra);
}
