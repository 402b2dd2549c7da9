#pragma once
// What the modules and forms of the calculation plug-in share: path and point helpers, the
// rule that an enumeration's Sel number wins over the enumeration and log texts; the module
// and form base with its log colours comes from Corvane.
#include "core/calc_form.h"
#include "core/spectrum.h"
#include "core/tree.h"
#include "platform/vformat.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace ns_xandril {
class XMLEnumClass;
}

namespace calc {

inline constexpr char kParameterError[] = "Fehler: Das Funktionsmodul wurde nicht korrekt parametriert. ";
// The hint of a run the user stopped with "Abbrechen".
inline constexpr char kAborted[] = "Hinweis: Berechnung durch den Benutzer abgebrochen.";

// The abort question of a run inside its loops over points: asked at the last point of every
// block of kPoints points (At) and where the run asks it itself (Now), so that a run over
// millions of points answers the abort within a fraction of a second, also inside one
// spectrum. Once answered yes it stays stopped and is not asked again.
class PointPoll {
public:
    // Points between two questions: a few milliseconds of work in the slowest loops.
    static constexpr std::size_t kPoints = std::size_t(1) << 18;

    explicit PointPoll(std::function<bool()> stop)
        : m_stop(std::move(stop))
    {
    }
    // The host's UserWantsAbort (a null host never stops).
    explicit PointPoll(ModuleInterface* host);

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

// An output group or result name tidied in place by the tree's path rule (ns_tree::NormalizePath).
inline void CleanGroupPath(std::string& path)
{
    path = ns_tree::NormalizePath(std::move(path));
}

// A point whose wavelength is set to 0 when it is negative; the value is taken as given.
SPoint ClampedPoint(double x, double y);

// The text behind the last ":" (all of it without ":").
std::string ShortName(const std::string& path);

// The short name trimmed of blanks, tabs and line ends.
std::string TrimmedShortName(const std::string& path);

// The spectra a dropped ";"-list resolves to in the tree, as their trimmed short names
// joined by ";" (the name-template drop of the selection edits).
std::string DroppedShortNames(SpectrumTree& tree, const std::string& names);

// Keeps the enumeration parameter `name` in step with the int parameter `name` + "Sel":
// the number wins and is written into the enumeration. Returns the number, or -1 (nothing
// changed) when it is no index of the enumeration or either parameter is missing.
int SyncEnumFromSel(ns_param::Paramora& parameters, const std::string& name);

// Hands a new spectrum to the tree; a spectrum the tree refused is deleted. True when the
// tree took it.
bool FileSpectrum(SpectrumTree& tree, std::unique_ptr<Spectrum> spectrum);

} // namespace calc
