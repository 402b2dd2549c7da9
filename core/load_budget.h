#pragma once
// The one memory budget of every reader: what a load will hold is counted against it before
// it is allocated, so a file of any size is refused before it fills the machine.
#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace calc {

// The lines of a load the budget refuses (format: what the file holds, plural, the file, the
// budget in MB) and of a load the user aborted (format: the file); both keep nothing.
inline constexpr char kOverBudgetLine[] =
    "Fehler: %s in Datei '%s' brauchen mehr als %.0f MB Speicher - nichts geladen.";
inline constexpr char kLoadAbortedLine[] =
    "Hinweis: Laden der Datei '%s' durch den Benutzer abgebrochen - nichts geladen.";
// The same lines of a load that keeps what it read before, which they end with instead (the
// last argument).
inline constexpr char kOverBudgetKeptLine[] = "Fehler: %s in Datei '%s' brauchen mehr als %.0f MB Speicher - %s";
inline constexpr char kLoadAbortedKeptLine[] = "Hinweis: Laden der Datei '%s' durch den Benutzer abgebrochen - %s";

// The memory one load may hold: the run budget (calc::RunMemoryBudget), unless a test set a
// smaller one with SetLoadBudget.
double LoadBudget();
// bytes > 0 sets the budget of every load; 0 or less gives the run budget back.
void SetLoadBudget(double bytes);

// What a load holds so far, counted against a budget fixed when the load starts.
class LoadHolding {
public:
    LoadHolding()
        : LoadHolding(LoadBudget())
    {
    }
    explicit LoadHolding(double budget)
        : m_budget(budget)
    {
    }

    double Budget() const { return m_budget; }
    // The budget in MB (2^20 bytes), as the refusal lines give it.
    double BudgetMegabytes() const { return m_budget / (1024.0 * 1024.0); }
    double Held() const { return m_held; }

    // Whether bytes more would still lie within the budget (nothing is counted).
    bool Fits(double bytes) const { return !(m_held + bytes > m_budget); }
    // Counts bytes more; false, counting nothing, when that would pass the budget.
    bool Take(double bytes)
    {
        if (!Fits(bytes))
            return false;
        m_held += bytes;
        return true;
    }
    // Gives back what a load let go of.
    void Give(double bytes) { m_held = bytes < m_held ? m_held - bytes : 0.0; }

private:
    double m_budget;
    double m_held = 0.0;
};

// Tells a load of a large file early that it will not fit its budget, instead of after minutes
// of reading: the file is watched in stretches of a 32nd of its size, and once an eighth of it
// is read, the rest is forecast at the lowest rate of holding per byte of any stretch read so
// far (a rate that falls, as when a reader gives back what it parsed, forecasts nothing more).
// Only a rest that holds less per byte than every stretch before it can make the forecast
// wrong. Files below kMinBytes are never forecast: they are read to their end in moments.
class HoldingForecast {
public:
    static constexpr std::uint64_t kMinBytes = std::uint64_t{64} << 20;
    static constexpr std::uint64_t kStretches = 32;
    static constexpr std::uint64_t kStretchesBeforeForecast = 4;

    // fileBytes: the file's size (0 when unknown: nothing is forecast).
    explicit HoldingForecast(std::uint64_t fileBytes)
        : m_file(fileBytes)
        , m_stretch(fileBytes >= kMinBytes ? fileBytes / kStretches : 0)
    {
    }

    // Told the bytes read and what the load holds now: true when the file read whole would hold
    // more than budget by the forecast.
    bool WillPass(std::uint64_t bytesRead, double held, double budget)
    {
        if (m_stretch == 0 || bytesRead < m_start + m_stretch)
            return false;
        const double rate = (held - m_startHeld) / static_cast<double>(bytesRead - m_start);
        m_lowest = m_stretches == 0 ? rate : std::min(m_lowest, rate);
        ++m_stretches;
        m_start = bytesRead;
        m_startHeld = held;
        if (m_stretches < kStretchesBeforeForecast || !(m_lowest > 0.0) || bytesRead >= m_file)
            return false;
        return held + m_lowest * static_cast<double>(m_file - bytesRead) > budget;
    }

private:
    std::uint64_t m_file;
    std::uint64_t m_stretch;
    std::uint64_t m_start = 0;
    double m_startHeld = 0.0;
    double m_lowest = 0.0;
    std::uint64_t m_stretches = 0;
};

// Sets the budget of every load for a scope (tests), and gives the run budget back after it.
class LoadBudgetScope {
public:
    explicit LoadBudgetScope(double bytes) { SetLoadBudget(bytes); }
    ~LoadBudgetScope() { SetLoadBudget(0.0); }
    LoadBudgetScope(const LoadBudgetScope&) = delete;
    LoadBudgetScope& operator=(const LoadBudgetScope&) = delete;
};

} // namespace calc
