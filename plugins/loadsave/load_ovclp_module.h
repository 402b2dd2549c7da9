#pragma once
// The program's own clipboard text: a header line, then one record per line, its name before
// the first ":" and its numbers after the last ":". Every record with numbers becomes one
// clipboard object, made as the file is read in blocks of its load and filed once the whole
// file is read.
#include "load_module_base.h"

#include <string_view>

class LoadOVClpModule : public LoadModuleBase {
public:
    LoadOVClpModule();
    ~LoadOVClpModule() override;

    void GetFileDescription(std::string& extensions, std::string& description, bool* separatorUsed,
                            bool* baseNameUsed, bool* namesFromFileOffered) override;
    // Loads the file. The target group is not used: "PreName" is.
    bool LoadFile(const std::string& fileName, const std::string& targetGroup) override;
    // Loads the bytes of a file as LoadFile loads the file; fileName gives the group when
    // "PreName" is empty.
    bool LoadText(std::string_view text, const std::string& fileName);

private:
    // Reads the records of the file (or of text, when given) and files them.
    bool ReadFrom(const std::string& fileName, const std::string_view* text);
};
