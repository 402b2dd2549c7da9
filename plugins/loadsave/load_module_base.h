#pragma once
// The base of every module that brings data from a file into the project: the parameters all
// loaders share, the command "load", the editor form, and the two operations each loader
// supplies (what its files look like, and the loading itself).
#include "core/load_budget.h"
#include "core/load_filing.h"
#include "core/load_progress.h"
#include "core/load_stream.h"
#include "core/module.h"
#include "platform/file_contents.h"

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
    // One load of a text: what the objects it makes will hold, counted against the load budget
    // before they are made, and how far the text is read, shown in the host's bar while the
    // abort button is asked. Either refusal is logged once, naming the file; the loader then
    // drops what it made and files nothing.
    class LoadWatch {
    public:
        // what names the objects in the refusal line ("Spektren", "Clipboard-Daten").
        LoadWatch(LoadModuleBase& module, const std::string& fileName, std::string_view text, const char* what);

        // Counts bytes more; false, after the refusal line, when they pass the budget.
        bool Take(double bytes);
        // The text is read up to bytesRead; false, after the abort line, once the user aborted.
        bool At(std::uint64_t bytesRead);
        // True once the load was refused or aborted.
        bool Stopped() const { return m_stopped; }
        // The bar at its end.
        void Done() { m_progress.Done(); }

    private:
        LoadModuleBase& m_module;
        std::string m_fileName;
        const char* m_what;
        calc::LoadHolding m_holding;
        calc::LoadProgress m_progress;
        bool m_stopped = false;
    };

    // What the XML loader counts for what it makes (generous, measured with the loads): a
    // spectrum with its name and its place in the tree, each of its points (its vector may
    // grow to twice the points).
    static constexpr double kSpectrumBytes = 640.0;
    static constexpr double kPointBytes = 2.0 * 16.0;

    // The field separator of the text loaders ("Trennzeichen" cleaned); nothing, after the
    // error line, when it is "." or ",".
    std::optional<std::string> TextSeparator();
    // The group of loaded objects: "PreName" trimmed, or else the group of the file name.
    std::string TargetGroup(const std::string& fileName);
    // Every byte of the file; a file that cannot be read gives no bytes. Nothing, after the
    // error line, for a file beyond platform::FileBytes::kMaxBytes (1 GiB) and for a folder,
    // pipe or device (refused at once, never waited on).
    std::optional<platform::FileBytes> ReadText(const std::string& fileName);
    // Inserts into the host's tree, which then owns the object; an object the tree does not
    // take (its handler refused to replace) is deleted. False then, or without a host.
    bool InsertSpectrum(Spectrum* spectrum);
    // Called for each object filed after a whole file is read: every few hundred, the host's bar
    // is set to its end again, which lets events through (the window repaints while many
    // objects go into the trees).
    void Filed(std::size_t count);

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
        calc::LoadFiling<TreeT, T> filing(load, tree);
        for (std::unique_ptr<T>& object : objects) {
            if (!filing.File(std::move(object)) && load.Stopped() != calc::LoadStream::Stop::None)
                break;
        }
        objects.clear();
        return filing.Finish();
    }
};
