#pragma once
// What the benchmarks of readers and writers share: a host with the two trees, files in the
// temporary folder (unique per process, removed at exit), and the process's memory figures.
#include "core/clipboard_object.h"
#include "core/module_interface.h"
#include "core/spectrum.h"

#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace bench_files {

// A module host with the trees modules load into and save from, and nothing else: progress,
// status and log calls cost what the base class's empty ones cost.
class BenchHost : public ModuleInterface {
public:
    SpectrumTree* GetSpectrumTree() override { return &spectra; }
    ClipboardTree* GetClipboardTree() override { return &clipboard; }
    SpectrumTree spectra;
    ClipboardTree clipboard;
};

// A file name in the temporary folder, unique per process.
inline std::string TempPath(const std::string& stem)
{
    return (std::filesystem::temp_directory_path() / (stem + "_" + std::to_string(getpid()))).string();
}

// Files written once per name (by fill) and removed at exit.
class Files {
public:
    ~Files()
    {
        for (const auto& [name, path] : m_paths)
            std::filesystem::remove(path);
    }
    template <class Fill>
    const std::string& Get(const std::string& name, Fill fill)
    {
        auto it = m_paths.find(name);
        if (it != m_paths.end())
            return it->second;
        const std::string path = TempPath("bench_" + name);
        std::ofstream out(path, std::ios::binary);
        fill(out);
        return m_paths.emplace(name, path).first->second;
    }

private:
    std::map<std::string, std::string> m_paths;
};

inline Files& TheFiles()
{
    static Files files;
    return files;
}

// The process's peak resident size so far, in MB.
inline double PeakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// A figure of /proc/self/status ("VmRSS", "VmHWM", given in KiB) in decimal MB.
inline double StatusMegabytes(const std::string& field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field + ":", 0) == 0)
            return std::stod(line.substr(field.size() + 1)) * 1024.0 / 1e6;
    return 0;
}

// The peak resident size one operation adds to what the process holds before it.
class OperationPeak {
public:
    OperationPeak()
    {
        std::ofstream("/proc/self/clear_refs") << "5"; // resets the high-water mark
        m_before = StatusMegabytes("VmRSS");
    }
    double Megabytes() const { return StatusMegabytes("VmHWM") - m_before; }

private:
    double m_before = 0;
};

} // namespace bench_files
