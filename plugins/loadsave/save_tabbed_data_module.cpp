/*
 * Turns a selection of spectra or clipboard objects into one text block and writes it as a file,
 * adding ".txt" to a name without a dot. SaveSpectra and SaveClipboardObjects read the
 * "Trennzeichen", "SaveNames", "CompactFile" and "NoNames" parameters and the decimal mark, and
 * hand them to the pure layout functions SpectraText or ClipboardText. They then pass the finished
 * text to WriteOrReport. The layout functions build the whole text in memory, and a Steps counter
 * lets window events through every 256 steps while they do. Numbers go through NumberMark, so a
 * decimal mark that also separates fields is swapped for the other one.
 */
#include "save_tabbed_data_module.h"

#include "messages.h"
#include "module_support.h"

#include "core/clipboard_object.h"
#include "core/point_poll.h"
#include "core/spectrum.h"

#include <QLocale>

#include <cstdio>
#include <vector>

using namespace loadsave;

namespace {

// The mark the numbers get: the user's, or the other one when the separator holds it.
char NumberMark(char userMark, const std::string& fieldSeparator)
{
    // Example: user mark ',' with separator ";," gives '.', and with separator ";" it stays ','.
    // Any mark other than ',' that the separator holds becomes ','.
    if (fieldSeparator.find(userMark) == std::string::npos)
        return userMark;
    return userMark == ',' ? '.' : ',';
}

// "%16.8f" in the C locale, its "." then turned into mark.
void AppendFixed(std::string& out, double value, char mark)
{
    char buffer[400]; // the largest double takes 318 characters
    // Width 16 pads short numbers with leading blanks, and 8 decimals are always printed: 1.5
    // gives six blanks then "1.50000000", or "1,50000000" after the loop with mark ','.
    const int n = std::snprintf(buffer, sizeof buffer, "%16.8f", value);
    if (n <= 0)
        return;
    // snprintf returns the length it would have needed, so the minimum keeps the copy inside what
    // was actually stored in the buffer.
    const std::size_t length = std::min(static_cast<std::size_t>(n), sizeof buffer - 1);
    for (std::size_t i = 0; i < length; ++i) {
        if (buffer[i] == '.')
            buffer[i] = mark;
    }
    out.append(buffer, length);
}

// The text after the last ':', e.g. "G:sub:Name" gives "Name"; a name without ':' is returned
// whole.
std::string LastLevel(const std::string& name)
{
    const std::size_t colon = name.rfind(':');
    return colon == std::string::npos ? name : name.substr(colon + 1);
}

// A value text in the compact form: its blank-separated pieces joined by the separator and a
// blank (the piece after the last blank only when there is one); unchanged without separator.
void AppendCompactValue(std::string& out, const std::string& text, const std::string& separator)
{
    if (separator.empty()) {
        out += text;
        return;
    }
    // Trace with separator ";": "1 2 3" gives "1; 2; 3", and "1 2 " gives "1; 2" because the empty
    // piece after a trailing blank is dropped. Each blank splits, so "1  2" gives "1; ; 2". An
    // empty text appends nothing.
    std::size_t pos = 0;
    for (bool first = true;; first = false) {
        const std::size_t blank = text.find(' ', pos);
        const std::string piece = text.substr(pos, blank == std::string::npos ? blank : blank - pos);
        if (blank == std::string::npos && piece.empty() && !first)
            return;
        if (!first)
            out += separator + " ";
        out += piece;
        if (blank == std::string::npos)
            return;
        pos = blank + 1;
    }
}

// The parameters a compact line holds: every one after the first, once; a second one whose
// name holds "Parametervektor(en)" is passed over unless it is the last.
std::vector<const ns_param::BaseParameterType*> CompactParameters(const ns_param::Paramora& parameters)
{
    // Collects the parameters in the container's iteration order. Index 0 is never written, so an
    // object with one parameter gives an empty list.
    std::vector<const ns_param::BaseParameterType*> all;
    for (auto it = parameters.getFirstParameter(); it != parameters.getLastParameter(); ++it)
        all.push_back(it->second.get());
    std::vector<const ns_param::BaseParameterType*> written;
    for (std::size_t i = 1; i < all.size(); ++i) {
        // Example: names a, "Parametervektor(en) x", b give just b. With only a and the
        // vector-named one, that one is kept because it is last.
        if (i == 1 && i + 1 < all.size() && all[i]->getName().find("Parametervektor(en)") != std::string::npos)
            continue;
        written.push_back(all[i]);
    }
    return written;
}

} // namespace

namespace loadsave {

std::string WithTxtExtension(const std::string& path)
{
    // Any dot counts, also one in a folder name: "out.d/data" stays unchanged, while "data"
    // becomes "data.txt".
    return path.find('.') == std::string::npos ? path + ".txt" : path;
}

namespace {

// Calls between after every kStep calls of itself.
class Steps {
public:
    // Holds only a reference, so the function passed in must outlive the counter, as the
    // parameters of SpectraText and ClipboardText do.
    explicit Steps(const std::function<void()>& between) : m_between(between) {}
    void operator()()
    {
        // The count grows only when a function is set, and between runs on the 256th, 512th, ...
        // call.
        if (m_between && ++m_count % kStep == 0)
            m_between();
    }

private:
    static constexpr std::size_t kStep = 256;
    const std::function<void()>& m_between;
    std::size_t m_count = 0;
};

} // namespace

std::string SpectraText(const SpectrumList& spectra, const std::string& separator, bool saveNames, char mark,
                        const std::function<void()>& between)
{
    Steps step(between);
    std::string out;
    if (spectra.empty())
        return out;
    // An empty or single-blank separator selects tab mode, where a tab and a blank separate
    // fields. That field text never holds '.' or ',', so the user's mark is kept.
    const bool tabMode = separator.empty() || separator == " ";
    const std::string field = tabMode ? "\t " : separator;
    const char numberMark = NumberMark(mark, field);
    if (saveNames) {
        // The name row opens with one separator over the x column, then each last-level name
        // followed by a tab, or by the separator and a blank. With ";" and names A, B this gives
        // ";A; B; " then CR LF.
        out += tabMode ? "\t " : separator;
        for (const Spectrum* spectrum : spectra) {
            out += LastLevel(spectrum->GetName()) + (tabMode ? "\t" : separator + " ");
            step();
        }
        out += "\r\n";
    }
    // The row count and the x values come from the first spectrum, and every spectrum is indexed
    // up to that count. SaveSpectra checks SpecsSameXVals before calling.
    const int count = spectra.front()->GetPointCount();
    for (int i = 0; i < count; ++i) {
        AppendFixed(out, (*spectra.front())[i].x, numberMark);
        for (const Spectrum* spectrum : spectra) {
            out += field;
            AppendFixed(out, (*spectrum)[i].y, numberMark);
            step();
        }
        out += "\r\n";
    }
    return out;
}

std::string ClipboardText(const std::list<ClipboardObject*>& objects, const std::string& separator, bool compact,
                          bool noNames, char mark, const std::function<void()>& between)
{
    Steps step(between);
    std::string out;
    if (objects.empty())
        return out;
    if (compact) {
        // In compact form the mark is checked against the separator itself; the plain form below
        // writes the user's mark as given.
        const char numberMark = NumberMark(mark, separator);
        for (const ClipboardObject* object : objects) {
            // With an empty separator the name is followed by a single blank.
            if (!noNames)
                out += LastLevel(object->GetName()) + separator + " ";
            bool first = true;
            for (const ns_param::BaseParameterType* parameter : CompactParameters(object->GetParameters())) {
                // Values are joined by the separator and a blank, or, without a separator, by one
                // blank unless the text already ends in one. With ";" and value texts 1 and 2 this
                // gives "Obj; 1; 2 " then CR LF.
                if (!first && !separator.empty())
                    out += separator + " ";
                else if (!first && !out.empty() && out.back() != ' ')
                    out += ' ';
                first = false;
                AppendCompactValue(out, parameter->getValueText(numberMark), separator);
            }
            out += " \r\n";
            step();
        }
        return out;
    }

    // Plain form: a header naming the first object's group, and the Meta form when the first
    // object's first parameter name holds any of the characters of "ClpRefs".
    bool metaForm = false;
    const ClipboardObject& first = *objects.front();
    // A header is written only when the first object's name holds ':'. Its group is everything
    // before the last ':', e.g. "G:sub:Obj" gives "G:sub"; without ':' metaForm stays false.
    const std::size_t colon = first.GetName().rfind(':');
    if (colon != std::string::npos) {
        const ns_param::Paramora& parameters = first.GetParameters();
        metaForm = parameters.getFirstParameter() != parameters.getLastParameter()
            && parameters.getFirstParameter()->first.find_first_of("ClpRefs") != std::string::npos;
        out += metaForm ? "Meta-Parametervektor(en) aus Gruppe" : "Parametervektor(en) aus Gruppe";
        out += " \"" + first.GetName().substr(0, colon) + "\"\r\n";
    }
    for (const ClipboardObject* object : objects) {
        out += LastLevel(object->GetName()) + ": ";
        const ns_param::Paramora& parameters = object->GetParameters();
        for (auto it = parameters.getFirstParameter(); it != parameters.getLastParameter(); ++it) {
            if (it != parameters.getFirstParameter())
                out += ' ';
            // Each pair is name, ':' and value, or name, '=' and value in the Meta form, with
            // pairs split by one blank: "Obj: a:1 b:2 " then CR LF. The form chosen from the first
            // object holds for every record.
            out += it->first + (metaForm ? "=" : ":") + it->second->getValueText(mark);
        }
        out += " \r\n";
        step();
    }
    return out;
}

} // namespace loadsave

SaveTabbedDataModule::SaveTabbedDataModule()
    : SaveModuleBase("TabbedData")
{
}

SaveTabbedDataModule::~SaveTabbedDataModule() = default;

void SaveTabbedDataModule::GetFileDescription(std::string& extensions, std::string& description,
                                              bool* separatorUsed, bool* flag2, bool* flag3, bool* flag4)
{
    extensions = "*.txt, *.csv, *.*";
    if (IsClipboardModule()) {
        description =
            "von Clipboard-Daten, Datenblock aus n Datensätzen mit jeweils k Dateneinträgen in ASCII-Datei\r\n"
            "\r\n"
            "Syntax:\r\n"
            "Initialzeile: Parametervektor(en) aus Gruppe \"<optionaler Gruppename>\"\r\n"
            "zeilenweise <Datensatzname n>:<Leerzeichen><Parametername 1>:<numerischer Einzelwert 1> oder "
            "<numerische Vektorkoeffizient(en) 1> ...  <Leerzeichen><Parametername k>:<numerischer Einzelwert "
            "k><Leerzeichen>\r\n"
            "\r\n"
            "[optional KOMPAKT]\r\n"
            "zeilenweise <Datensatzname n><Trennzeichen><numerischer Einzelwert 1><Trennzeichen>...<numerischer "
            "Einzelwert k><Leerzeichen>\r\n"
            "Bitte geben Sie im Fall KOMPAKT ein Trennzeichen an. Alternativ wird ein LEERZEICHEN genutzt.\r\n"
            "\r\n"
            "BEI Clipboard-Metadatenblock aus n Datensätzen mit jeweils k numerischen und nicht numerischen "
            "Dateneinträgen\r\n"
            "\r\n"
            "Initialzeile: Meta-Parametervektor(en) aus Gruppe \"<optionaler Gruppename>\"\r\n"
            "zeilenweise <Datensatzname n>:<Leerzeichen><Variablenname 1>=<Variablenwert 1> "
            "...<Leerzeichen><Variablenname k>=<Variablenwert k><Leerzeichen>\r\n"
            "\r\n";
    } else {
        description = "eines Spektrenblocks aus n Spektren mit k Wellenlängen, optionaler Namenszeile in "
                      "ASCII-Datei\r\n"
                      "\r\n"
                      "Syntax:\r\n"
                      "<OPTIONAL><Trennzeichen><Spektrumname 1><Trennzeichen>...<Spektrumname n>\r\n"
                      "zeilenweise <Wellenlänge><Trennzeichen><Wert Spektrum 1><Trennzeichen>...<Wert Spektrum "
                      "n>\r\n"
                      "\r\n"
                      "Bitte geben Sie ein Trennzeichen an. Alternativ wird ein LEERZEICHEN genutzt.\r\n"
                      "\r\n";
    }
    // All four flags are set, so all four pointers must be valid.
    for (bool* flag : {separatorUsed, flag2, flag3, flag4})
        *flag = true;
}

void SaveTabbedDataModule::GetObjectKind(std::string& kind)
{
    kind = IsClipboardModule() ? "Clipboardobjekte" : "Spektrenobjekte";
}

char SaveTabbedDataModule::GetDecimalMark() const
{
    if (m_decimalMark)
        return *m_decimalMark;
    // Without a set mark the system locale decides: a decimal point of "," gives ',', any other
    // gives '.'.
    return QLocale::system().decimalPoint() == QStringLiteral(",") ? ',' : '.';
}

bool SaveTabbedDataModule::SaveSpectra(const std::string& fileName, const SpectrumList& spectra)
{
    // An empty selection fails with no log entry and no file.
    if (spectra.empty())
        return false;
    if (!spectra.SpecsSameXVals()) {
        LogError(*this, msg::kDifferentGrids);
        return false;
    }
    // The whole text is built in memory before anything is written to the file.
    const std::string text = SpectraText(spectra, StringParameter(*this, "Trennzeichen"),
                                         BoolParameter(*this, "SaveNames"), GetDecimalMark(), calc::PassEvents(GetModuleInterface()));
    return WriteOrReport(*this, WithTxtExtension(fileName), text);
}

bool SaveTabbedDataModule::SaveClipboardObjects(const std::string& fileName,
                                                const std::list<ClipboardObject*>& objects)
{
    if (objects.empty())
        return false;
    // NoNames only affects the compact form.
    const std::string text = ClipboardText(objects, StringParameter(*this, "Trennzeichen"),
                                           BoolParameter(*this, "CompactFile"), BoolParameter(*this, "NoNames"),
                                           GetDecimalMark(), calc::PassEvents(GetModuleInterface()));
    return WriteOrReport(*this, WithTxtExtension(fileName), text);
}
