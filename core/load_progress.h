#pragma once
// The progress of a load by bytes read, and its abort: every reader that can take longer than
// a moment reports the bytes it has read through one of these. The host's bar shows the share
// read and the host's abort question lets pending events through (the window repaints and the
// abort button answers).
#include <cstdint>

class ModuleInterface;

namespace calc {

class LoadProgress {
public:
    // A load of totalBytes (0 when not known: no bar, the abort still answers) for host (null:
    // nothing is shown and nothing aborts).
    LoadProgress(ModuleInterface* host, std::uint64_t totalBytes);

    // Reports that bytesRead of the file are read; false once the user asked to abort, and
    // from then on. Cheap enough for a call per line or per value: the host is reached only
    // when the bar moves by a step or every few calls.
    bool At(std::uint64_t bytesRead);
    // Asks the host only when due; true once the user asked to abort.
    bool Aborted() const { return m_aborted; }
    // The bar at its end (a finished load).
    void Done();

private:
    ModuleInterface* m_host;
    std::uint64_t m_total;
    int m_shown = -1;     // the last position shown, in tenths of a percent
    std::uint32_t m_calls = 0;
    bool m_aborted = false;
};

} // namespace calc
