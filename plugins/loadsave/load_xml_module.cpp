#include "load_xml_module.h"

#include "module_support.h"
#include "text_layer.h"

#include "core/module_interface.h"
#include "core/spectrum.h"
#include "platform/file_contents.h"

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
    const std::optional<platform::FileBytes> bytes = ReadText(fileName);
    return bytes && !bytes->View().empty() && LoadText(bytes->View(), fileName, targetGroup);
}

bool LoadXMLModule::LoadText(std::string_view text, const std::string& fileName, const std::string& targetGroup)
{
    ModuleInterface* host = GetModuleInterface();
    if (!host || !host->GetSpectrumTree())
        return false;
    const std::string group(trimBlanks(targetGroup));
    // The document the parse builds is counted while it grows; then each spectrum before it
    // is made.
    LoadWatch watch(*this, fileName, text, "Spektren");
    if (!watch.Take(static_cast<double>(text.size())))
        return false;
    double documentBytes = 0.0;
    ns_xandril::XMLReadModul reader;
    try {
        reader.readFromMemory(text, fileName, [&](std::uint64_t bytesRead, std::uint64_t bytesHeld) {
            const double bytes = static_cast<double>(bytesHeld);
            const bool fits = watch.Take(bytes - documentBytes);
            documentBytes = bytes;
            return fits && watch.At(bytesRead);
        });
    } catch (const ns_xandril::XMLException&) {
        return false;
    }
    if (!reader.enterGroup("Spectrums"))
        return false;
    // The spectra go into the tree once the whole file is read: a refused or aborted load
    // leaves the tree as it was.
    std::vector<std::unique_ptr<Spectrum>> spectra;
    std::vector<std::string> losses;
    if (reader.enterFirstGroup("Spectrum")) {
        int index = 0;
        do {
            // The bar stands at the end of the text; the abort still answers.
            if (!watch.Take(kSpectrumBytes) || !watch.At(static_cast<std::uint64_t>(text.size())))
                return false;
            auto spectrum = std::make_unique<Spectrum>();
            const SpectrumReadLoss loss = spectrum->readFromXML(reader);
            // Its points are bounded by the text counted with the document; they count once known.
            if (!watch.Take(kPointBytes * spectrum->GetPointCount()))
                return false;
            // A spectrum stored without a name gets one, so that it never replaces the group.
            std::string path = objectPath(group, spectrum->GetName());
            if (path.empty())
                path = objectPath(group, generatedName("Spec", index));
            spectrum->SetName(path);
            if (loss.Lost())
                losses.push_back(loss.Message(path));
            spectra.push_back(std::move(spectrum));
            reader.leaveGroup();
            ++index;
        } while (reader.enterNextGroup());
    }
    reader.leaveGroup();
    watch.Done();
    for (const std::string& line : losses)
        LogError(*this, line.c_str());
    std::size_t filed = 0;
    for (std::unique_ptr<Spectrum>& spectrum : spectra) {
        InsertSpectrum(spectrum.release());
        Filed(++filed);
    }
    return true;
}
