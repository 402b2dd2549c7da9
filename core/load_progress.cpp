/*
 * LoadProgress turns bytes read into a bar position in tenths of a percent, reaches the host only
 * when that position changes, and asks about an abort on every 64th call. An abort, once answered,
 * holds for every later call.
 */
#include "core/load_progress.h"

#include "core/module_interface.h"

namespace calc {

namespace {

// Calls between two abort questions; the host itself lets events through at most every 50 ms.
constexpr std::uint32_t kCallsPerQuestion = 64;

} // namespace

LoadProgress::LoadProgress(ModuleInterface* host, std::uint64_t totalBytes)
    : m_host(host)
    , m_total(totalBytes)
{
}

bool LoadProgress::At(std::uint64_t bytesRead)
{
    if (m_aborted)
        return false;
    if (!m_host)
        return true;
    if (m_total > 0) {
        const std::uint64_t read = bytesRead < m_total ? bytesRead : m_total;
        // Reads past the total are clamped first, so the position stays within 0..1000: 250 of
        // 1000 bytes gives 250, shown as 25.0.
        const int position = static_cast<int>(static_cast<double>(read) * 1000.0 / static_cast<double>(m_total));
        if (position != m_shown) {
            m_shown = position;
            m_host->SetProgressBarPercentage(position / 10.0);
        }
    }
    // The counter restarts after each question, so the host is asked on calls 64, 128 and so on.
    if (++m_calls >= kCallsPerQuestion) {
        m_calls = 0;
        m_aborted = m_host->UserWantsAbort();
    }
    return !m_aborted;
}

void LoadProgress::Done()
{
    if (m_host && m_total > 0 && m_shown != 1000) {
        m_shown = 1000;
        m_host->SetProgressBarPercentage(100.0);
    }
}

} // namespace calc
