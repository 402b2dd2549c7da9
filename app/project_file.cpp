#include "app/project_file.h"

#include "core/clipboard_object.h"
#include "core/load_stream.h"
#include "core/log_colours.h"
#include "core/module.h"
#include "core/module_interface.h"
#include "core/plain_text.h"
#include "core/run_bracket.h"
#include "core/spectrum.h"
#include "core/xml_load.h"
#include "platform/prompter.h"
#include "platform/vformat.h"

#include <paramora/paramora.h>
#include <xandril/xandril.h>

#include <QApplication>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdarg>
#include <exception>
#include <filesystem>
#include <memory>
#include <sys/stat.h>
#include <utility>

namespace {

// Replaces every occurrence, searching on right behind each inserted replacement.
void ReplaceAll(std::string& text, const std::string& from, const std::string& to)
{
    for (std::size_t pos = text.find(from); pos != std::string::npos; pos = text.find(from, pos + to.size()))
        text.replace(pos, from.size(), to);
}

// Replacement passes over the whole text, one after the other.
using Passes = std::array<std::pair<std::string, std::string>, 4>;
std::string ApplyPasses(std::string text, const Passes& passes)
{
    for (const auto& [from, to] : passes)
        ReplaceAll(text, from, to);
    return text;
}

std::string FileNameOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The wait cursor from construction until End (or destruction); End twice ends it once.
class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { End(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
    void End()
    {
        if (m_on)
            QApplication::restoreOverrideCursor();
        m_on = false;
    }

private:
    bool m_on = true;
};

// between is called after every module, spectrum and clipboard object.
void WriteProject(ns_xandril::XMLWriteModul& writer, ProjectDocument& document, const std::string& comment,
                  const std::function<void()>& between)
{
    const auto step = [&] {
        if (between)
            between();
    };
    ModuleInterface& host = document.Host();
    writer.enterGroup("VelmontEnvironment");

    writer.enterGroup("Modules");
    for (Module* module : host.GetModuleTree()->GetInserters()) {
        module->addToXML(writer);
        step();
    }
    writer.writeString("LastModule", "", document.LastModule());
    writer.leaveGroup();

    if (writer.enterGroup("Spectrums")) {
        for (const Spectrum* spectrum : host.GetSpectrumTree()->GetInserters()) {
            writer.enterGroup("Spectrum");
            spectrum->writeToXML(writer);
            writer.leaveGroup();
            step();
        }
        writer.leaveGroup();
    }

    if (writer.enterGroup("ClipboardObjects")) {
        for (const ClipboardObject* object : host.GetClipboardTree()->GetInserters()) {
            writer.enterGroup("ClipboardObject");
            writer.writeString("ObjectName", "", object->GetName());
            object->GetParameters().addToXML(writer);
            writer.leaveGroup();
            step();
        }
        writer.leaveGroup();
    }

    if (writer.enterGroup("Comments")) {
        if (writer.enterGroup("Comment")) {
            writer.writeString("ComDescr", "", comment);
            writer.leaveGroup();
        }
        writer.leaveGroup();
    }

    document.WorkspaceParams().addToXML(writer);
    writer.leaveGroup();
}

// The name as the user sees it, without the "|" hyphenation marks of the menu paths.
std::string WithoutMarks(std::string text)
{
    strremove(&text, '|');
    return text;
}

// A line into the log window; the text it wrote.
std::string Log(ProjectDocument& document, COLORREF colour, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
std::string Log(ProjectDocument& document, COLORREF colour, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string text = platform::VFormat(format, args);
    va_end(args);
    document.LogToWindow(colour, format, text);
    return text;
}

// One error line per stored parameter that was left out; owner says whose it was
// ("des Moduls 'Berechnung:Planck'").
void LogLostParameters(ProjectDocument& document, const ns_param::ParameterReadLoss& loss, const std::string& owner)
{
    using Reason = ns_param::ParameterReadLoss::Reason;
    for (const ns_param::ParameterReadLoss::Parameter& parameter : loss.parameters) {
        const char* why = parameter.reason == Reason::Unknown     ? "Einen Parameter dieses Namens gibt es nicht."
                          : parameter.reason == Reason::OtherKind ? "Sein Typ passt nicht."
                                                                  : "Sein Wert passt nicht.";
        Log(document, kErrorColour, "Fehler: Der gespeicherte Parameter '%s' %s wurde nicht geladen: %s",
            parameter.name.c_str(), owner.c_str(), why);
    }
}

// Updates every module from its group, in module-tree order; the number of modules updated.
// What the file holds and no module took is named in the log: parameters a module did not
// take, a module's group that does not fit it, groups for which no module is loaded.
int ReadModules(ns_xandril::XMLReadModul& reader, ModuleTree& modules, ProjectDocument& document)
{
    int count = 0;
    for (Module* module : modules.GetInserters()) {
        const std::string name = WithoutMarks(module->GetName());
        ns_param::ParameterReadLoss loss;
        try {
            module->updateFromXML(reader, &loss);
            ++count;
        } catch (const std::exception&) {
            // A group that does not fit: the module keeps its defaults. Without a group of its
            // own in the file nothing was left out.
            if (loss.groupFound)
                Log(document, kErrorColour,
                    "Fehler: Die gespeicherten Parameter des Moduls '%s' passen nicht zum Modul und wurden nicht "
                    "geladen.",
                    name.c_str());
        }
        LogLostParameters(document, loss, "des Moduls '" + name + "'");
    }
    for (const std::string& group : reader.unclaimedGroups())
        Log(document, kErrorColour,
            "Fehler: Für die gespeicherten Parameter des Moduls '%s' gibt es kein geladenes Modul; sie wurden nicht "
            "geladen.",
            group.c_str());
    return count;
}

// The error line for a spectrum the tree did not take, naming it as the file holds it (by its
// position when that is empty).
void LogRefusedSpectrum(ProjectDocument& document, const Spectrum& spectrum, const std::string& stored, int position)
{
    if (stored.empty())
        Log(document, kErrorColour, "Fehler: Spektrum Nr. %d hat keinen Namen und wurde nicht geladen.",
            position);
    else if (!ns_tree::IsValidPath(spectrum.GetName()))
        Log(document, kErrorColour,
            "Fehler: Der Name des Spektrums '%s' ergibt keinen gültigen Pfad; das Spektrum wurde nicht geladen.",
            stored.c_str());
    else
        Log(document, kErrorColour,
            "Fehler: Das Spektrum '%s' wurde nicht geladen, da der vorhandene Eintrag an seiner Stelle nicht "
            "überschrieben wurde.",
            stored.c_str());
}

// The same for a clipboard object.
void LogRefusedObject(ProjectDocument& document, const ClipboardObject& object, const std::string& stored,
                      int position)
{
    if (stored.empty())
        Log(document, kErrorColour,
            "Fehler: Clipboard-Eintrag Nr. %d hat keinen Namen und wurde nicht geladen.", position);
    else if (!ns_tree::IsValidPath(object.GetName()))
        Log(document, kErrorColour,
            "Fehler: Der Name des Clipboard-Eintrags '%s' ergibt keinen gültigen Pfad; der Eintrag wurde nicht "
            "geladen.",
            stored.c_str());
    else
        Log(document, kErrorColour,
            "Fehler: Der Clipboard-Eintrag '%s' wurde nicht geladen, da der vorhandene Eintrag an seiner Stelle "
            "nicht überschrieben wurde.",
            stored.c_str());
}

// Tree paths nest no deeper than the file's groups may (the trees walk their nodes
// recursively): a spectrum or clipboard object whose name has more levels makes the whole file
// unreadable.
void CheckTreeDepth(const std::string& name, const std::string& path)
{
    if (std::count(name.begin(), name.end(), ':') >= ns_xandril::kMaxNesting)
        throw ns_xandril::XMLException("cannot read XML file '" + path + "': a name has more than " +
                                       std::to_string(ns_xandril::kMaxNesting) + " levels");
}

// The project's groups as the parse reads them: modules are updated, and spectra and clipboard
// objects made and filed into their trees, as soon as their groups are read, in the file's
// order, with the lines of the load between them. What each object holds is counted in the
// load before it is made; once the load stopped, nothing more is offered to a tree.
class ProjectRead {
public:
    ProjectRead(ProjectDocument& document, calc::LoadStream& load)
        : m_document(document)
        , m_load(load)
        , m_host(document.Host())
    {
    }

    void TakeGroups(ns_xandril::XMLReadModul& reader)
    {
        reader.takeGroups({"VelmontEnvironment", "Modules"},
                          [this](ns_xandril::XMLReadModul& group) { return Modules(group); });
        reader.takeGroups({"VelmontEnvironment", "Spectrums", "Spectrum"},
                          [this](ns_xandril::XMLReadModul& group) { return OneSpectrum(group); });
        reader.takeGroups({"VelmontEnvironment", "Spectrums"}, [this](ns_xandril::XMLReadModul&) {
            SpectraLine();
            return m_load.Poll();
        });
        reader.takeGroups({"VelmontEnvironment", "ClipboardObjects", "ClipboardObject"},
                          [this](ns_xandril::XMLReadModul& group) { return OneObject(group); });
        reader.takeGroups({"VelmontEnvironment", "ClipboardObjects"}, [this](ns_xandril::XMLReadModul&) {
            ClipboardLine();
            return m_load.Poll();
        });
    }

    // The line counting the spectra of the file that stand in the tree (one a later spectrum
    // of the same path replaced is gone), once: at the end of their group, or where it would
    // stand when the file has none.
    void SpectraLine()
    {
        if (m_spectraLogged)
            return;
        m_spectraLogged = true;
        Log(m_document, kHintColour, "... %i Spektren", Standing(*m_host.GetSpectrumTree(), m_spectraBefore));
    }
    void ClipboardLine()
    {
        SpectraLine();
        if (m_clipboardLogged)
            return;
        m_clipboardLogged = true;
        Log(m_document, kHintColour, "... %i Clipboard-/Numerikdaten",
            Standing(*m_host.GetClipboardTree(), m_objectsBefore));
    }

    // The name of the module to select again (the last module's leaf), empty without one.
    const std::string& ModuleToSelect() const { return m_moduleToSelect; }

private:
    template <class Tree>
    static int Standing(Tree& tree, std::size_t before)
    {
        return std::max(0, static_cast<int>(tree.GetInserters().size()) - static_cast<int>(before));
    }

    // The first group "Modules": every module's parameters and the last module used.
    bool Modules(ns_xandril::XMLReadModul& reader)
    {
        if (m_modulesRead)
            return m_load.Poll();
        m_modulesRead = true;
        const int count = ReadModules(reader, *m_host.GetModuleTree(), m_document);
        Log(m_document, kHintColour, "... %i Module und Modulparameter", count);
        std::string& lastModule = m_document.LastModule();
        reader.readString("LastModule", lastModule);
        const std::size_t colon = lastModule.rfind(':');
        m_moduleToSelect = colon == std::string::npos ? lastModule : lastModule.substr(colon + 1);
        lastModule = WithoutMarks(std::move(lastModule));
        return m_load.Poll();
    }

    // One group "Spectrum" into the spectrum tree. Nothing of the file goes without a line: a
    // spectrum the tree does not take is named, so are points left out of one it took.
    bool OneSpectrum(ns_xandril::XMLReadModul& reader)
    {
        SpectrumTree& tree = *m_host.GetSpectrumTree();
        if (m_spectra++ == 0)
            m_spectraBefore = tree.GetInserters().size();
        std::string stored;
        reader.readString("SpecName", stored);
        const std::string name = ns_tree::NormalizePath(stored);
        CheckTreeDepth(name, m_load.Path());
        tree.PrefetchPlace(name);
        const StoredSpectrum fields(reader);
        const double bytes = static_cast<double>(fields.HeapBytes(name));
        if (!m_load.Take(bytes))
            return false;
        auto spectrum = std::make_unique<Spectrum>();
        spectrum->SetName(name);
        const SpectrumReadLoss loss = spectrum->readFromXML(fields, [this](double) { return m_load.Poll(); });
        if (loss.stopped || !m_load.Poll())
            return false;
        if (!tree.AddInserter(spectrum.get())) {
            m_load.Give(bytes);
            LogRefusedSpectrum(m_document, *spectrum, stored, m_spectra);
        } else {
            const Spectrum& placed = *spectrum.release(); // the tree owns it now
            if (loss.Lost())
                Log(m_document, kErrorColour, "%s", loss.Message(placed.GetName()).c_str());
        }
        return m_load.Poll();
    }

    // One group "ClipboardObject" into the clipboard tree; an object the tree does not take is
    // named, so are values left out of one it took.
    bool OneObject(ns_xandril::XMLReadModul& reader)
    {
        SpectraLine();
        ClipboardTree& tree = *m_host.GetClipboardTree();
        if (m_objects++ == 0)
            m_objectsBefore = tree.GetInserters().size();
        std::string comment, stored;
        reader.readString("ObjectName", comment, stored);
        const std::string name = ns_tree::NormalizePath(stored);
        CheckTreeDepth(name, m_load.Path());
        tree.PrefetchPlace(name);
        auto object = std::make_unique<ClipboardObject>();
        object->SetName(name);
        ns_param::ParameterReadLoss loss;
        object->GetParameters().getFromXML(reader, &loss);
        // Counted at what it holds once made (its group, as large, is counted with the reader).
        const double bytes = static_cast<double>(ClipboardObjectHeapBytes(*object));
        if (!m_load.Take(bytes) || !m_load.Poll())
            return false;
        if (!tree.AddInserter(object.get())) {
            m_load.Give(bytes);
            LogRefusedObject(m_document, *object, stored, m_objects);
        } else {
            const ClipboardObject& placed = *object.release(); // the tree owns it now
            LogLostParameters(m_document, loss, "des Clipboard-Eintrags '" + placed.GetName() + "'");
        }
        return m_load.Poll();
    }

    ProjectDocument& m_document;
    calc::LoadStream& m_load;
    ModuleInterface& m_host;
    std::string m_moduleToSelect;
    bool m_modulesRead = false;
    bool m_spectraLogged = false;
    bool m_clipboardLogged = false;
    int m_spectra = 0; // groups met so far
    int m_objects = 0;
    std::size_t m_spectraBefore = 0; // objects in the tree before the first of the file
    std::size_t m_objectsBefore = 0;
};

// The error line and the message of a file that cannot be read as a project.
void ReportUnreadable(ProjectDocument& document, const std::string& message, WaitCursor& wait)
{
    document.Host().AddLogColorMessage(kErrorColour, "%s", message.c_str());
    wait.End();
    document.ShowMessage(QStringLiteral("Fehler"), QString::fromStdString(message), platform::PromptIcon::Warning);
}


// The workspace settings; a group that does not fit them ends the wait cursor. The lines of
// settings left out follow.
void ReadWorkspace(ns_xandril::XMLReadModul& reader, ProjectDocument& document, WaitCursor& wait)
{
    ns_param::ParameterReadLoss workspaceLoss;
    try {
        document.WorkspaceParams().updateFromXML(reader, &workspaceLoss);
    } catch (const std::exception&) {
        wait.End();
    }
    LogLostParameters(document, workspaceLoss, "der Arbeitsumgebung");
}

// The project description of the "Comments" group, where the file has one.
void ReadComment(ns_xandril::XMLReadModul& reader, ProjectDocument& document)
{
    if (reader.enterGroup("Comments")) {
        if (reader.enterGroup("Comment")) {
            std::string comment;
            reader.readString("ComDescr", comment);
            reader.leaveGroup();
            document.SetProjectDescription(UnescapeCommentText(comment));
        }
        reader.leaveGroup();
    }
}

// The lines that end an open: the module last worked in and the project description.
void LogLastModuleAndDescription(ProjectDocument& document)
{
    if (!document.LastModule().empty())
        Log(document, ProjectDocument::kBlue,
            "Das zuletzt verwendete Modul war %s. Wenn Sie möchten, arbeiten Sie dort weiter.",
            LastModuleText(document.LastModule()).c_str());

    const std::string description = document.GetProjectDescription();
    if (!description.empty()) {
        const std::vector<std::string> lines = SplitLines(description);
        if (!lines.empty()) {
            Log(document, ProjectDocument::kBlack, "Projektbeschreibung: %s", "");
            for (const std::string& line : lines)
                Log(document, ProjectDocument::kGrey, "%s", line.c_str());
        }
    }
}

} // namespace

std::string EscapeCommentText(const std::string& text)
{
    return ApplyPasses(text, {{{"&", "&amp;"}, {"\r\n", "[BR]"}, {"\"", "&quot;"}, {"'", "&apos;"}}});
}

std::string UnescapeCommentText(const std::string& text)
{
    return ApplyPasses(text, {{{"&amp;", "&"}, {"[BR]", "\r\n"}, {"&quot;", "\""}, {"&apos;", "'"}}});
}

std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        const std::size_t next = end == std::string::npos ? text.size() : end + 1;
        if (end == std::string::npos)
            end = text.size();
        if (end > start && text[end - 1] == '\r')
            --end;
        lines.push_back(text.substr(start, end - start));
        start = next;
    }
    return lines;
}

std::string ProjectSavePath(const std::string& path)
{
    return FileNameOf(path).find('.') == std::string::npos ? path + ".pxml" : path;
}

bool HasForeignExtension(const std::string& path)
{
    const std::string name = FileNameOf(path);
    const std::size_t dot = name.rfind('.');
    return dot != std::string::npos && name.compare(dot + 1, std::string::npos, "pxml") != 0;
}

std::string LastModuleText(const std::string& lastModule)
{
    const std::size_t colon = lastModule.rfind(':');
    std::string text = "'" + lastModule.substr(colon == std::string::npos ? 0 : colon + 1) + "' im Ordner '";
    // Without a ":" nothing is cut and the leaf is named again as its folder.
    std::string rest = colon == std::string::npos ? lastModule : lastModule.substr(0, colon);
    for (std::size_t pos = rest.rfind(':'); pos != std::string::npos; pos = rest.rfind(':')) {
        text += rest.substr(pos + 1) + "' > '";
        rest.erase(pos);
    }
    return text + rest + "'";
}

ProjectDocument::~ProjectDocument() = default;

void ProjectDocument::StartOpen()
{
    Host().StartCalculation();
}

void ProjectDocument::EndOpen()
{
    Host().EndCalculation();
}

void ProjectDocument::RunWrite(const std::function<void(const std::function<void()>& between)>& write)
{
    write({});
}

std::optional<std::string> SaveProject(ProjectDocument& document, const std::string& path)
{
    // What the user sees in the open form is what is saved.
    document.StoreOpenForm();
    const std::string comment = EscapeCommentText(document.GetProjectDescription());
    document.SetStatusState(QStringLiteral("Speichere"));
    WaitCursor wait;

    const std::string target = ProjectSavePath(path);
    Log(document, kHintColour, "Speichere die Orvanta-Projekt-Datei .../%s", FileNameOf(target).c_str());

    // Only a file that was there can stay unchanged; the message says so only then.
    std::error_code noThrow;
    const bool hadOldFile = std::filesystem::is_regular_file(target, noThrow);
    bool written = false;
    int error = 0;
    if (std::filesystem::is_directory(target, noThrow)) {
        error = EISDIR;
    } else {
        // The document goes to its temporary file in blocks as it is built; where that file
        // cannot be made, nothing is built.
        ns_xandril::XMLWriteModul writer;
        // A project of a million spectra takes seconds to write: the window stays alive.
        document.RunWrite([&](const std::function<void()>& between) {
            if (writer.streamToFile(target)) {
                WriteProject(writer, document, comment, between);
                written = writer.writeToFile(target);
            }
        });
        error = writer.lastError();
    }
    if (!written) {
        const std::string kept = hadOldFile ? " Die bisherige Datei bleibt unverändert." : "";
        const std::string message =
            Log(document, kErrorColour, "Fehler: Die Orvanta-Projekt-Datei '%s' konnte nicht gespeichert werden!%s %s",
                target.c_str(), kept.c_str(), calc::SaveFailureReason(error, target).c_str());
        wait.End();
        document.SetStatusState(QStringLiteral("Bereit"));
        document.ShowMessage(QStringLiteral("Fehler"), QString::fromStdString(message), platform::PromptIcon::Error);
        return std::nullopt;
    }
    Log(document, kHintColour, "Orvanta-Projekt-Datei '%s' gespeichert", target.c_str());
    wait.End();
    document.SetStatusState(QStringLiteral("Bereit"));
    return target;
}

OpenResult OpenProject(ProjectDocument& document, const std::string& path)
{
    document.SetStatusState(QStringLiteral("Lade"));
    WaitCursor wait;
    const std::string fileName = FileNameOf(path);

    Log(document, kHintColour, "Lade die Orvanta-Projekt-Datei .../%s", fileName.c_str());
    if (HasForeignExtension(fileName))
        Log(document, kErrorColour,
            "Fehler: Datei '%s' scheint keine Orvanta-Projekt-Datei zu sein! Ich versuche dennoch zu laden. ",
            fileName.c_str());
    if (!document.OpenFileStep(path)) {
        wait.End();
        document.SetStatusState(QStringLiteral("Bereit"));
        return OpenResult::Failed;
    }
    // The load is a run of the document, but no calculation: the window stays usable, the bar
    // shows how far it has come and the abort button answers; everything else waits until it
    // ends.
    const RunBracket run(&document, &ProjectDocument::StartOpen, &ProjectDocument::EndOpen);
    document.SetStatusState(QStringLiteral("Lade"));
    document.ResetProject();
    // The last module belongs to the project being replaced: only the file read may name one.
    document.LastModule().clear();

    // The load is made before what it reads: after a refused or aborted load its end gives the
    // memory back.
    calc::LoadStream load(&document.Host(), path, "Projektdaten");
    ns_xandril::XMLReadModul reader;
    calc::XmlLoadSource source(load);
    ProjectRead read(document, load);
    read.TakeGroups(reader);
    bool damaged = false;
    calc::XmlRead outcome = calc::XmlRead::ReadFailed;
    try {
        if (load.Open() || load.Stopped() != calc::LoadStream::Stop::None)
            outcome = calc::ReadXml(reader, load, source);
    } catch (const std::exception&) {
        ReportUnreadable(document,
                         platform::Format("Fehler: Die Datei '%s' scheint keine korrekte XML-Datei zu sein! Laden "
                                          "wird abgebrochen.",
                                          path.c_str()),
                         wait);
        damaged = true;
    }
    if (!damaged && outcome == calc::XmlRead::ReadFailed) {
        ReportUnreadable(document,
                         platform::Format("Fehler: Die Orvanta-Projekt-Datei '%s' konnte nicht gelesen werden! Laden "
                                          "wird abgebrochen. %s",
                                          path.c_str(), load.FailureReason().c_str()),
                         wait);
        damaged = true;
    }
    const bool stopped = !damaged && outcome == calc::XmlRead::Stopped;
    std::string moduleToSelect = read.ModuleToSelect();
    if (damaged || (!stopped && !reader.enterGroup("VelmontEnvironment"))) {
        Log(document, kErrorColour, "Fehler: Fehler beim Laden der Orvanta-Projekt-Datei '%s'", path.c_str());
        damaged = true;
    }

    if (damaged || stopped) {
        // Nothing of a damaged, refused or aborted file stays (the load's line says why it
        // stopped): the project is empty, as after a damaged file.
        document.ResetProject();
        document.LastModule().clear();
        moduleToSelect.clear();
        damaged = true;
    } else {
        read.SpectraLine();
        read.ClipboardLine();
        ReadComment(reader, document);

        ReadWorkspace(reader, document, wait);
        load.Done();
        Log(document, kHintColour, "Orvanta-Projekt-Datei '%s' geladen", path.c_str());
    }

    LogLastModuleAndDescription(document);

    if (!moduleToSelect.empty())
        document.SelectModule(moduleToSelect);

    wait.End();
    document.SetStatusState(QStringLiteral("Bereit"));
    return damaged ? OpenResult::Damaged : OpenResult::Loaded;
}
