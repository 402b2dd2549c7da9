#pragma once
// The base of every module that brings data from a file into the project: the parameters all
// loaders share, the command "load", the editor form, and the two operations each loader
// supplies (what its files look like, and the loading itself).
#include "core/load_budget.h"
#include "core/load_progress.h"
#include "core/module.h"
#include "platform/file_contents.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class ClipboardObject;
class Spectrum;

namespace loadsave {
class ClipboardValues;
}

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
        // The text is read up to at; false, after the abort line, once the user aborted.
        bool At(const char* at);
        bool At(std::uint64_t bytesRead);
        // True once the load was refused or aborted.
        bool Stopped() const { return m_stopped; }
        // The bar at its end.
        void Done() { m_progress.Done(); }

    private:
        LoadModuleBase& m_module;
        std::string m_fileName;
        const char* m_begin;
        const char* m_what;
        calc::LoadHolding m_holding;
        calc::LoadProgress m_progress;
        bool m_stopped = false;
    };

    // What the loaders count for what they make (generous, measured with the loads): a
    // spectrum with its name and its place in the tree, each of its points (its vector may
    // grow to twice the points); a clipboard record with its parameters, each of its values
    // (two arrays).
    static constexpr double kSpectrumBytes = 640.0;
    static constexpr double kPointBytes = 2.0 * 16.0;
    static constexpr double kRecordBytes = 1280.0;
    static constexpr double kRecordValueBytes = 2.0 * 2.0 * 8.0;

    // The field separator of the text loaders ("Trennzeichen" cleaned); nothing, after the
    // error line, when it is "." or ",".
    std::optional<std::string> TextSeparator();
    // The group of loaded objects: "PreName" trimmed, or else the group of the file name.
    std::string TargetGroup(const std::string& fileName);
    // Every byte of the file; a file that cannot be read gives no bytes. Nothing, after the
    // error line, for a file beyond platform::FileBytes::kMaxBytes (1 GiB) and for a folder,
    // pipe or device (refused at once, never waited on).
    std::optional<platform::FileBytes> ReadText(const std::string& fileName);
    // ReadText for the loaders with a field separator: a refused separator gives no bytes,
    // reported (TextSeparator) before the file is opened.
    std::optional<platform::FileBytes> ReadSeparatedText(const std::string& fileName);
    // Inserts into the host's tree, which then owns the object; an object the tree does not
    // take (its handler refused to replace) is deleted. False then, or without a host.
    bool InsertSpectrum(Spectrum* spectrum);
    bool InsertClipboardObject(ClipboardObject* object);
    // A new clipboard object at path holding the record's values (if any).
    static std::unique_ptr<ClipboardObject> ClipboardRecord(const std::string& path,
                                                            const loadsave::ClipboardValues& record);
    // Called for each object filed after a whole file is read: every few hundred, the host's bar
    // is set to its end again, which lets events through (the window repaints while many
    // objects go into the trees). Filing is not aborted: it would leave half a file.
    void Filed(std::size_t count);
    // Inserts every object in order (InsertClipboardObject); the list is empty afterwards.
    void InsertClipboardObjects(std::vector<std::unique_ptr<ClipboardObject>>& objects);
};
