#pragma once
// The abort question of a run inside its loops over points and between its results, shared
// by the plug-ins' runs: asked every block of points and where the run asks it itself.
#include "core/module_interface.h"

#include <cstddef>
#include <functional>
#include <utility>

namespace calc {

// The hint of a run the user stopped with "Abbrechen".
inline constexpr char kAborted[] = "Hinweis: Berechnung durch den Benutzer abgebrochen.";

// A step that lets the window's events through (the host decides when) for work that is not
// stopped halfway, such as a save or a run emptying its target group: the abort answer is
// not read. Empty for a null host.
inline std::function<void()> PassEvents(ModuleInterface* host)
{
    if (!host)
        return {};
    return [host] { static_cast<void>(host->UserWantsAbort()); };
}

// The abort question of a run inside its loops over points: asked at the last point of every
// block of kPoints points (At) and where the run asks it itself (Now), so that a run over
// millions of points answers the abort within a fraction of a second, also inside one
// spectrum. Once answered yes it stays stopped and is not asked again.
class PointPoll {
public:
    // Points between two questions: well under a millisecond of work in the slowest loops. The
    // host lets events through only every few questions (it reads its clock every eighth), so
    // what passes between two passes of events is several blocks, not one.
    static constexpr std::size_t kPoints = std::size_t(1) << 15;

    explicit PointPoll(std::function<bool()> stop)
        : m_stop(std::move(stop))
    {
    }
    // The host's UserWantsAbort (a null host never stops).
    explicit PointPoll(ModuleInterface* host)
        : PointPoll(host ? std::function<bool()>([host] { return host->UserWantsAbort(); }) : std::function<bool()>())
    {
    }

    // Asks at the last point of each block; true once stopped.
    bool At(std::size_t point) { return point % kPoints == kPoints - 1 ? Now() : m_stopped; }
    // Asks now; true once stopped.
    bool Now()
    {
        if (!m_stopped && m_stop)
            m_stopped = m_stop();
        return m_stopped;
    }
    // Counts work done in points (a point of a wide window counts as its width, a whole
    // curve as its length) and asks each time kPoints more were counted; true once stopped.
    bool Step(std::size_t points)
    {
        m_counted += points;
        if (m_counted < kPoints)
            return m_stopped;
        m_counted = 0;
        return Now();
    }
    bool Stopped() const { return m_stopped; }

private:
    std::function<bool()> m_stop;
    std::size_t m_counted = 0;
    bool m_stopped = false;
};

// The work of points counted on a poll that may be null (a run without a host, a pure
// function called alone); true once it answered the abort.
inline bool StepStopped(PointPoll* poll, std::size_t points)
{
    return poll && poll->Step(points);
}

} // namespace calc
