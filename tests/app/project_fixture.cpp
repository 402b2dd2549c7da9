/*
 * Builds the test project: a factory of five KindsModules from a table of menu paths and type
 * names, each module declaring one parameter of every kind plus a nested container. Alongside it
 * is a document double that counts resets and stored forms and records states, window lines and
 * selections. The dump functions turn module, spectrum and clipboard trees and parameter
 * containers into text, with doubles as hex bit patterns, so two dumps compare equal only when
 * every value came back bit for bit. MakeSpectrum gives spectra whose points follow from a seed.
 */
#include "project_fixture.h"

#include <bit>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace {

// One factory slot: the menu path returned as the module name and the type name the module is
// built with.
struct FactoryEntry {
    const char* menuPath;
    const char* typeName;
};

// Two pairs share a type name, as the text and XML writers of the load-and-save plug-in do.
constexpr FactoryEntry kEntries[] = {
    {"Daten|ex|port:Spek|tren spei|chern:ASCII-|Text", "Save_TabbedData"},
    {"Daten|ex|port:Clip|board spei|chern:ASCII-|Text", "Save_TabbedData"},
    {"Daten|ex|port:Spek|tren spei|chern:XML", "Save_SaveXML"},
    {"Daten|ex|port:Clip|board spei|chern:XML", "Save_SaveXML"},
    {"Be|rech|nung:Planck", "Calculation_Planck"},
};

// Lower-case hex without leading zeros, so 0 gives '0'; 24 characters hold the 16 digits of any
// 64-bit value plus the terminator.
std::string Hex(std::uint64_t value)
{
    char text[24];
    std::snprintf(text, sizeof text, "%llx", static_cast<unsigned long long>(value));
    return text;
}

} // namespace

// The array parameters are added with lengths 4 and 3 and a null data pointer; inner, a member, is
// registered by address, so it lives exactly as long as the module holding it.
KindsModule::KindsModule(const std::string& typeName) : Module(typeName)
{
    ns_param::Paramora& p = getParameters();
    p.addBoolParameter("Aktiv", "Ist das Modul aktiv?", false, false);
    p.addByteParameter("Kanal", "Kanal", 1, 0, 200, 1);
    p.addIntParameter("Anzahl", "Anzahl der Punkte", 10, -5, 1000, 10);
    p.addFloatParameter("Faktor", "", 1.5f, -10.f, 10.f, 1.5f);
    p.addDoubleParameter("Gewicht", "Gewicht in g", 0.25, -1e300, 1e300, 0.25);
    p.addStringParameter("Datei", "Dateiname", "", "");
    ns_xandril::XMLEnumClass modes;
    for (const char* entry : {"linear", "quadratisch", "kubisch"})
        modes.addEntry(entry);
    p.addEnumParameter("Modus", "Art der Kurve", modes);
    p.addDouble1DArrayParameter("Stützwerte", "", 4, nullptr, 0.0);
    p.addByte1DArrayParameter("Farbe", "", 3, nullptr, 0);
    inner.addDoubleParameter("Temperatur", "K", 2856.0, 0.0, 1e5, 2856.0);
    inner.addStringParameter("Notiz", "", "", "");
    p.addContainerParameter("Innen", "verschachtelt", &inner);
}

KindsModule::~KindsModule() = default;

void KindsModule::Fill(int seed)
{
    ns_param::Paramora& p = getParameters();
    p.setBoolParameter("Aktiv", true);
    p.setByteParameter("Kanal", static_cast<unsigned char>(100 + seed));
    p.setIntParameter("Anzahl", -3 - seed);
    p.setFloatParameter("Faktor", 0.1f * static_cast<float>(seed + 1));
    p.setDoubleParameter("Gewicht", 0.1 + seed / 3.0);
    // Leading and trailing spaces, a tab, backslashes, CR LF and a lone LF check that string
    // values keep their whitespace and survive escaping.
    p.setStringParameter("Datei", " \tC:\\Messungen\\Größe & <Breite> \"x\" 'y'\r\nZeile 2\n" + std::to_string(seed) + " ");
    p.getEnumParameter("Modus")->setIndex(seed % 3);
    double* values = p.getDouble1DArrayParameter("Stützwerte");
    for (int i = 0; i < 4; ++i)
        values[i] = 1.0 / (3.0 + i + seed) - 1e-300 * i;
    unsigned char* colour = p.getByte1DArrayParameter("Farbe");
    colour[0] = 255;
    colour[1] = static_cast<unsigned char>(seed);
    colour[2] = 7;
    // The 1e-9 survives the addition, since doubles near 6504 resolve about 1e-12, so the stored
    // text must carry full precision to come back equal.
    inner.setDoubleParameter("Temperatur", 6504.0 + seed + 1e-9);
    inner.setStringParameter("Notiz", "Über" + std::to_string(seed));
}

int KindsFactory::GetModuleCount()
{
    return static_cast<int>(std::size(kEntries));
}

// Indices outside 0..4 give nullptr here, and GetModuleName gives an empty name for them.
Module* KindsFactory::CreateModule(int index)
{
    return index >= 0 && index < GetModuleCount() ? new KindsModule(kEntries[index].typeName) : nullptr;
}

std::string KindsFactory::GetModuleName(int index)
{
    return index >= 0 && index < GetModuleCount() ? kEntries[index].menuPath : "";
}

// The plot's view container is nested into the workspace, so Dump(workspace) covers the plot
// settings; the module tree is filled from the factory at once.
FakeProjectDocument::FakeProjectDocument()
{
    workspace.addContainerParameter("MainSpecViewContainer", "", &plot.MainSpectrumView);
    host.AddModules(factory);
}

FakeProjectDocument::~FakeProjectDocument() = default;

// Reports whether the file opens; with openStepRemoves set, a file that opened is deleted, so the
// load that follows finds it gone.
bool FakeProjectDocument::OpenFileStep(const std::string& path)
{
    const bool good = std::ifstream(path).good();
    if (good && openStepRemoves)
        std::remove(path.c_str());
    return good;
}

// The module tree is cleared and refilled from the factory, so after a reset it holds default
// modules again, while spectra and clipboard stay empty.
void FakeProjectDocument::ResetProject()
{
    ++resets;
    host.modules.ClearTree();
    host.AddModules(factory);
    host.spectra.ClearTree();
    host.clipboard.ClearTree();
}

std::vector<std::string> FakeProjectDocument::WindowLines() const
{
    std::vector<std::string> lines;
    for (const auto& [colour, text] : window)
        lines.push_back(Hex(colour) + "|" + text);
    return lines;
}

// Min and max are printed as bit patterns. The const_cast is needed for the enum and container
// lookups. An enumeration adds its index and entries, and a container adds its own parameters two
// spaces further in.
std::string Dump(const ns_param::Paramora& container, const std::string& indent)
{
    std::string out;
    for (auto it = container.getFirstParameter(); it != container.getLastParameter(); ++it) {
        const ns_param::BaseParameterType& parameter = *it->second;
        out += indent + parameter.getName() + " type " + std::to_string(parameter.getType()) + " comment '" +
               parameter.getComment() + "' range " + Hex(std::bit_cast<std::uint64_t>(parameter.getMin())) + ".." +
               Hex(std::bit_cast<std::uint64_t>(parameter.getMax())) + " = '" + parameter.getValueText() + "'\n";
        auto& mutableContainer = const_cast<ns_param::Paramora&>(container);
        if (const ns_xandril::XMLEnumClass* entries = mutableContainer.getEnumParameter(parameter.getName())) {
            out += indent + "  index " + std::to_string(entries->getIndex()) + " of";
            for (int i = 0; i < entries->getEntryCount(); ++i)
                out += " '" + entries->getEntry(i) + "'";
            out += "\n";
        }
        if (const ns_param::Paramora* nested = mutableContainer.getContainerParameter(parameter.getName()))
            out += Dump(*nested, indent + "  ");
    }
    return out;
}

std::string DumpModules(ModuleTree& tree)
{
    std::string out;
    for (Module* module : tree.GetInserters())
        out += module->GetName() + " [" + module->getClassName() + "]\n" + Dump(module->getParameters(), "  ");
    return out;
}

std::string DumpSpectra(SpectrumTree& tree)
{
    std::ostringstream out;
    for (const Spectrum* spectrum : tree.GetInserters()) {
        out << spectrum->GetName() << " '" << spectrum->GetComment() << "' colour " << Hex(spectrum->GetColor())
            << " points " << spectrum->GetPointCount() << ":";
        // x and y are written as bits, so -0.0 differs from 0.0 and subnormals compare exactly.
        for (int i = 0; i < spectrum->GetPointCount(); ++i)
            out << ' ' << Hex(std::bit_cast<std::uint64_t>((*spectrum)[i].x)) << '/'
                << Hex(std::bit_cast<std::uint64_t>((*spectrum)[i].y));
        out << "\n";
    }
    return out.str();
}

std::string DumpClipboard(ClipboardTree& tree)
{
    std::string out;
    for (const ClipboardObject* object : tree.GetInserters())
        out += object->GetName() + "\n" + Dump(object->GetParameters(), "  ");
    return out;
}

// For i = 0 and seed = 0 the point is (380, 1/3); the sine term, scaled by 1e-3 / (1 + seed),
// makes the other y values differ in their low digits.
Spectrum* MakeSpectrum(const std::string& path, int count, int seed)
{
    auto* spectrum = new Spectrum;
    spectrum->SetName(path);
    for (int i = 0; i < count; ++i)
        spectrum->AddPoint(SPoint(380.0 + i, std::sin(0.37 * i + seed) / (1.0 + seed) * 1e-3 + 1.0 / 3.0));
    return spectrum;
}
