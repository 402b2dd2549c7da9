#pragma once
// Clipboard data from a text: numeric records with a separator or with blanks, one per line
// (a name, then the values), or a Meta block of named values of mixed kinds. Every record
// becomes one clipboard object, made as the file is read in blocks of its load and filed once
// the whole file is read.
#include "load_module_base.h"

#include <string_view>

namespace loadsave {
class ClipboardRecords;
class LineReader;
}

class LoadClipASCIIModule : public LoadModuleBase {
public:
    LoadClipASCIIModule();
    ~LoadClipASCIIModule() override;

    void GetFileDescription(std::string& extensions, std::string& description, bool* separatorUsed,
                            bool* baseNameUsed, bool* namesFromFileOffered) override;
    // Loads the file. The target group is not used: "PreName" is.
    bool LoadFile(const std::string& fileName, const std::string& targetGroup) override;
    // Loads the bytes of a file as LoadFile loads the file; fileName gives the group when
    // "PreName" is empty.
    bool LoadText(std::string_view text, const std::string& fileName);

private:
    class RecordNames;
    // Reads the records of the file (or of text, when given) and files them.
    bool ReadFrom(const std::string& fileName, const std::string_view* text);
    // The layout with a separator, one numeric record per line (line is the first).
    bool LoadSeparated(loadsave::LineReader& lines, std::string_view line, const std::string& separator,
                       RecordNames& names, loadsave::ClipboardRecords& records);
    // The blank-separated numeric and the Meta layouts (meta), with an optional header line
    // naming the group.
    bool LoadBlankSeparated(loadsave::LineReader& lines, std::string_view line, bool meta, RecordNames& names,
                            loadsave::ClipboardRecords& records);
};
