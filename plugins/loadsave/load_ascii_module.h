#pragma once
// Spectra from a column text: an optional name line, then lines of a wavelength and one value
// per spectrum. Every value column becomes one spectrum under the group taken from the file
// name or from "PreName". The file is read in blocks of its load; nothing is filed before the
// whole file has been read.
#include "column_text.h"
#include "load_module_base.h"

#include <string_view>

class LoadASCIIModule : public LoadModuleBase {
public:
    LoadASCIIModule();
    ~LoadASCIIModule() override;

    void GetFileDescription(std::string& extensions, std::string& description, bool* separatorUsed,
                            bool* baseNameUsed, bool* namesFromFileOffered) override;
    // Loads the file. The target group is not used: "PreName" is.
    bool LoadFile(const std::string& fileName, const std::string& targetGroup) override;
    // Loads the bytes of a file as LoadFile loads the file; fileName gives the group when
    // "PreName" is empty.
    bool LoadText(std::string_view text, const std::string& fileName);

private:
    // The separator (refused after its error line), the numbers, checked in range, and the
    // names: under "PreName" or the file's group, "ObjBaseName" for generated names.
    std::optional<loadsave::ColumnSettings> ReadSettings(const std::string& fileName);
    // Reads the spectra of the file (or of text, when given), logs why a file is refused or
    // the hint of missing values, and files them.
    bool ReadFrom(const std::string& fileName, const std::string_view* text);
};
