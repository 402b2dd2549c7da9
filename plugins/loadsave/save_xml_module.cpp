/*
 * Writes spectra, or clipboard objects turned into spectra, as XML documents, with ".xml" added by
 * WithXmlExtension. Each Save method hands a build function to WriteDocument, which runs it inside
 * WriteXmlDocument. That function checks the path, opens a writer streaming to it, lets the build
 * function enter and leave the groups, then finishes the file. It turns any failure into a message
 * through SaveFailure, which WriteDocument logs. The event pass-through from PassEvents is called
 * after each object written.
 */
#include "save_xml_module.h"

#include "clipboard_values.h"
#include "messages.h"
#include "module_support.h"

#include "core/clipboard_object.h"
#include "core/point_poll.h"
#include "core/spectrum.h"

#include <xandril/xandril.h>

#include <cerrno>

using namespace loadsave;

namespace {

// Both XML savers share this. It sets only separatorUsed, to false, and leaves the other flag
// pointers untouched.
void XmlDescription(std::string& extensions, std::string& description, bool* separatorUsed, const char* what)
{
    extensions = "*.xml";
    description = std::string("von ") + what + " als XML-Datei\r\n\r\nSyntax:\r\nOrvanta-internes Format\r\n\r\n";
    *separatorUsed = false;
}

// Writes the document build makes to the file (".xml" appended by the rule); a failure is
// logged with its cause.
bool WriteDocument(Module& module, const std::string& fileName,
                   const std::function<void(ns_xandril::XMLWriteModul&)>& build)
{
    const std::string failure = WriteXmlDocument(WithXmlExtension(fileName), build);
    if (failure.empty())
        return true;
    LogError(module, failure.c_str());
    return false;
}

} // namespace

namespace loadsave {

std::string WithXmlExtension(const std::string& path)
{
    // Example: "a.txt" gives "a.txt.xml", while "a.xml.bak" stays as it is because ".xml" appears
    // inside it.
    return path.find(".xml") == std::string::npos ? path + ".xml" : path;
}

std::string WriteXmlDocument(const std::string& path, const std::function<void(ns_xandril::XMLWriteModul&)>& build)
{
    // Taken before the writer opens the path, so the failure text can tell whether a file was
    // already there.
    const bool hadFile = RegularFileAt(path);
    // A folder of that name cannot be opened as a file.
    if (FolderAt(path))
        return SaveFailure(path, false, false, EISDIR);
    ns_xandril::XMLWriteModul writer;
    // When streaming cannot start, build never runs.
    if (!writer.streamToFile(path))
        return SaveFailure(path, false, false, writer.lastError());
    build(writer);
    if (writer.writeToFile(path))
        return {};
    return SaveFailure(path, true, hadFile, writer.lastError());
}

} // namespace loadsave

SaveXMLModule::SaveXMLModule()
    : SaveModuleBase("SaveXML")
{
}

SaveXMLModule::~SaveXMLModule() = default;

void SaveXMLModule::GetFileDescription(std::string& extensions, std::string& description, bool* separatorUsed,
                                       bool*, bool*, bool*)
{
    XmlDescription(extensions, description, separatorUsed, "Spektren");
}

void SaveXMLModule::GetObjectKind(std::string& kind) { kind = "Spektrenobjekte"; }

bool SaveXMLModule::SaveSpectra(const std::string& fileName, const SpectrumList& spectra)
{
    // The window's events pass while many spectra are written; a save runs to its end.
    const auto pass = calc::PassEvents(GetModuleInterface());
    // The build function runs within this call inside WriteXmlDocument, so capturing spectra and
    // pass by reference needs nothing to outlive it.
    return WriteDocument(*this, fileName, [&](ns_xandril::XMLWriteModul& writer) {
        writer.enterGroup("Spectrums");
        for (const Spectrum* spectrum : spectra) {
            writer.enterGroup("Spectrum");
            spectrum->writeToXML(writer);
            writer.leaveGroup();
            // Called only when PassEvents returned a non-empty function.
            if (pass)
                pass();
        }
        writer.leaveGroup();
    });
}

SaveXMLModuleClp::SaveXMLModuleClp()
    : SaveModuleBase("SaveXML")
{
}

SaveXMLModuleClp::~SaveXMLModuleClp() = default;

void SaveXMLModuleClp::GetFileDescription(std::string& extensions, std::string& description, bool* separatorUsed,
                                          bool*, bool*, bool*)
{
    XmlDescription(extensions, description, separatorUsed, "Clipboard-Daten");
}

void SaveXMLModuleClp::GetObjectKind(std::string& kind) { kind = "Clipboardobjekte"; }

bool SaveXMLModuleClp::SaveClipboardObjects(const std::string& fileName, const std::list<ClipboardObject*>& objects)
{
    // An object without values (a Meta record) cannot be saved in this format: nothing is
    // written, also for the objects before it.
    for (const ClipboardObject* object : objects) {
        // All objects are checked before the file is opened, so one object without values leaves
        // no file and no log entry.
        if (!ClipboardValuesOf(object->GetParameters()))
            return false;
    }
    const auto pass = calc::PassEvents(GetModuleInterface());
    return WriteDocument(*this, fileName, [&](ns_xandril::XMLWriteModul& writer) {
        writer.enterGroup("Clipboards");
        for (const ClipboardObject* object : objects) {
            // Fetched again here; the check above guarantees values for every object.
            const auto values = ClipboardValuesOf(object->GetParameters());
            Spectrum spectrum;
            spectrum.SetName(ns_tree::NormalizePath(object->GetName()));
            for (std::size_t k = 0; k < values->size(); ++k)
                spectrum.AddPoint(SPoint(static_cast<double>(k + 1), (*values)[k]));
            writer.enterGroup("Clipboard");
            spectrum.writeToXML(writer);
            writer.leaveGroup();
            if (pass)
                pass();
        }
        writer.leaveGroup();
    });
}
