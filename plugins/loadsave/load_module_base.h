#pragma once
// The base of every module that brings data from a file into the project: the parameters all
// loaders share, the command "load", the editor form, and the two operations each loader
// supplies (what its files look like, and the loading itself).
#include "core/load_budget.h"
#include "core/load_filing.h"
#include "core/load_stream.h"
#include "core/module.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class Spectrum;

class LoadModuleBase : public Module {
public:
    // The module's type name is "Load_" + typeText.
    explicit LoadModuleBase(const std::string& typeText);
    ~LoadModuleBase() override;

    const CRuntimeClass* GetEditorClass() override;
    // One command: "load" runs RunLoad.
    std::vector<SAutomationPtrList> GetAutomationPtr() override;

    // The file kind: its extensions ("*.txt, *.csv, *.*"), its description (title, empty line,
    // "Syntax" and the layout, lines ended by CR LF) and which of the form's fields it uses.
    // Each flag is written only through a pointer that is not null.
    virtual void GetFileDescription(std::string& extensions, std::string& description, bool* separatorUsed,
                                    bool* baseNameUsed, bool* namesFromFileOffered);
    // Loads one file into the host's trees; the base loads nothing and fails.
    virtual bool LoadFile(const std::string& fileName, const std::string& targetGroup);

    // LoadFile, but a file there is no memory for is refused with an error line.
    bool Load(const std::string& fileName, const std::string& targetGroup);
    // "load": Load with "FileName" and "PreName", without a dialog.
    bool RunLoad();

protected:
    // The field separator of the text loaders ("Trennzeichen" cleaned); nothing, after the
    // error line, when it is "." or ",".
    std::optional<std::string> TextSeparator();
    // The group of loaded objects: "PreName" trimmed, or else the group of the file name.
    std::string TargetGroup(const std::string& fileName);
    // Logs the loader's line for a file its load could not open or read (text, or the
    // loaders' common start when the loader has none), with the reason behind it.
    void LogUnreadable(const calc::LoadStream& load, const char* text);
    // True when the load goes on after reading to where it stands: not stopped, and no read
    // error (which is logged as LogUnreadable logs it with unreadable).
    bool ReadSoFar(const calc::LoadStream& load, const char* unreadable);
    // Opens the load: a reader of text when it is given, else of the file. False when the file
    // cannot be opened (after the line LogUnreadable gives with unreadable) or the load
    // stopped at once.
    bool OpenLoad(calc::LoadStream& load, const std::string_view* text, const char* unreadable);
    // Files what a load made, in order, once the whole file is read (calc::LoadFiling: the
    // events pass and the abort answers between objects); the list is empty afterwards. False
    // when the load stopped meanwhile: the tree then stands as before.
    template <class TreeT, class T>
    static bool FileAll(calc::LoadStream& load, TreeT* tree, std::vector<std::unique_ptr<T>>& objects)
    {
        // The filing lists what it filed: a list of pointers that may grow to twice the objects.
        const std::size_t list = objects.size() * sizeof(T*);
        if (!load.Take(static_cast<double>(calc::HeapBytes(2 * list) + calc::HeapBytes(list))))
            return false;
        calc::LoadFiling<TreeT, T> filing(load, tree, objects.size());
        // The slot of each name is fetched a few objects ahead of its filing (Tree::PrefetchPlace).
        constexpr std::size_t kAhead = 8;
        for (std::size_t i = 0; i < objects.size(); ++i) {
            if (tree && i + kAhead < objects.size() && objects[i + kAhead])
                tree->PrefetchPlace(objects[i + kAhead]->GetName());
            if (!filing.File(std::move(objects[i])) && load.Stopped() != calc::LoadStream::Stop::None)
                break;
        }
        calc::FreeWithEvents(load, objects);
        return filing.Finish();
    }
};
