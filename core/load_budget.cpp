#include "core/load_budget.h"

#include "core/calc_form.h"

#include <atomic>

namespace calc {

namespace {

// The budget SetLoadBudget gave; 0: the run budget.
std::atomic<double> g_loadBudget{0.0};

} // namespace

double LoadBudget()
{
    const double bytes = g_loadBudget.load();
    return bytes > 0.0 ? bytes : RunMemoryBudget();
}

void SetLoadBudget(double bytes)
{
    g_loadBudget.store(bytes > 0.0 ? bytes : 0.0);
}

} // namespace calc
