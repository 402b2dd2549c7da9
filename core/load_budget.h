#pragma once
// The one memory budget of every reader: what a load will hold is counted against it before
// it is allocated, so a file of any size is refused before it fills the machine.
#include <cstddef>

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

// Sets the budget of every load for a scope (tests), and gives the run budget back after it.
class LoadBudgetScope {
public:
    explicit LoadBudgetScope(double bytes) { SetLoadBudget(bytes); }
    ~LoadBudgetScope() { SetLoadBudget(0.0); }
    LoadBudgetScope(const LoadBudgetScope&) = delete;
    LoadBudgetScope& operator=(const LoadBudgetScope&) = delete;
};

} // namespace calc
