/*
 * Counts matrix buffers against a per-thread memory budget and implements the matrix value, error
 * record, function registry and buffer pool. tCurrentBudget points at the shared_ptr given to the
 * innermost BudgetScope on this thread. countedBuffer charges that budget before allocating, and
 * the buffer's CountedDelete gives the bytes back when the last holder drops it. CMCVariable keeps
 * a 1x1 value inline and larger matrices in a shared buffer that is copied on the first write
 * while shared. BufferPool holds large unshared buffers between runs outside any budget and
 * charges them again when taken.
 */
#include "formulux/mc_compiler.h"
#include "formulux/mc_function.h"
#include "formulux/mc_variable.h"
#include "formulux/messages.h"
#include "formulux/runtime.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>

// ---- buffers and the memory budget

namespace formulux {

namespace {

// Initial-exec: the library is loaded with a plug-in at run time, and its thread-local block then
// sits in the static TLS reserve instead of a dynamic block that outlives the plug-in's unloading.
[[gnu::tls_model("initial-exec")]] thread_local const std::shared_ptr<MemoryBudget>* tCurrentBudget = nullptr;

// Frees a buffer and gives its bytes back to the budget they were counted against.
struct CountedDelete {
    // Null when no budget was in scope at allocation; the deleter then only deletes.
    std::shared_ptr<MemoryBudget> budget;
    std::size_t bytes = 0;

    void operator()(std::vector<double>* buffer) const
    {
        if (budget)
            budget->release(bytes);
        delete buffer;
    }
    // Counts the buffer against the current budget from now on (a buffer taken from the pool).
    void attach(std::size_t size)
    {
        // With no budget in scope the buffer is not counted, and budget stays null so nothing is
        // released later.
        if (!tCurrentBudget || !*tCurrentBudget)
            return;
        (*tCurrentBudget)->charge(size * sizeof(double));
        // Recorded only after charge succeeded, so a refused charge (std::bad_alloc) leaves
        // nothing to release.
        budget = *tCurrentBudget;
        bytes = size * sizeof(double);
    }
    // Stops counting it (a buffer kept in the pool between runs).
    void detach()
    {
        if (budget)
            budget->release(bytes);
        budget.reset();
        bytes = 0;
    }
};

// A new buffer of size elements made by make(), counted against the current budget.
template <class Make>
std::shared_ptr<std::vector<double>> countedBuffer(std::size_t size, Make make)
{
    // The charge comes before make(), so an exceeded budget throws before any memory is taken; if
    // make() throws, detach returns the charged bytes.
    CountedDelete counted;
    counted.attach(size);
    std::unique_ptr<std::vector<double>> buffer;
    try {
        buffer.reset(make());
    } catch (...) {
        counted.detach();
        throw;
    }
    // The counter becomes the shared_ptr's deleter, so the release happens when the last copy of
    // the buffer is dropped.
    return std::shared_ptr<std::vector<double>>(buffer.release(), std::move(counted));
}

} // namespace

// Lock-free add. used > limit - bytes is tested instead of used + bytes > limit so the sum cannot
// wrap; e.g. limit 100, used 60, bytes 50: 60 > 50 throws. A failed compare_exchange_weak reloads
// used and the test runs again.
void MemoryBudget::charge(std::size_t bytes)
{
    const std::size_t limit = m_limit.load(std::memory_order_relaxed);
    std::size_t used = m_used.load(std::memory_order_relaxed);
    do {
        if (bytes > limit || used > limit - bytes)
            throw std::bad_alloc();
    } while (!m_used.compare_exchange_weak(used, used + bytes, std::memory_order_relaxed));
}

// Only the address of the caller's shared_ptr is kept, so it must outlive the scope; scopes nest,
// and the destructor restores the outer one.
BudgetScope::BudgetScope(const std::shared_ptr<MemoryBudget>& budget) : m_previous(tCurrentBudget)
{
    tCurrentBudget = &budget;
}

BudgetScope::~BudgetScope() { tCurrentBudget = m_previous; }

} // namespace formulux

// ---- CMCVariable

CMCVariable::CMCVariable(int rows, int cols) : m_rows(std::max(rows, 0)), m_cols(std::max(cols, 0))
{
    // A 1x1 value lives in m_scalar with no buffer; every other size, 0 included, gets a zeroed
    // counted buffer.
    if (numel() != 1) {
        const std::size_t n = numel();
        m_buf = formulux::countedBuffer(n, [n] { return new std::vector<double>(n, 0.0); });
    }
}

CMCVariable CMCVariable::fromText(std::string_view text)
{
    // Characters are stored as signed codes, so a byte 0xE9 becomes -23.
    CMCVariable v(1, int(text.size()));
    double* d = v.mutableData();
    for (std::size_t i = 0; i < text.size(); ++i)
        d[i] = static_cast<signed char>(text[i]);
    v.m_text = true;
    return v;
}

std::string CMCVariable::toText() const
{
    std::string out;
    out.reserve(numel());
    const double* d = data();
    for (std::size_t i = 0; i < numel(); ++i) {
        const double x = d[i];
        // A non-finite value or one beyond the range of long long becomes code 0; the low 8 bits
        // are kept, so -23 gives 0xE9 again and 321 gives 65.
        const long long code = std::isfinite(x) && std::fabs(x) < 9.2e18 ? static_cast<long long>(x) : 0;
        out += static_cast<char>(static_cast<unsigned long long>(code) & 0xFF);
    }
    return out;
}

double* CMCVariable::mutableData()
{
    if (!m_buf)
        return &m_scalar;
    // Copy on write: a buffer shared with another value is copied into a new counted buffer before
    // the caller may write to it.
    if (m_buf.use_count() > 1) {
        const std::vector<double>& shared = *m_buf;
        m_buf = formulux::countedBuffer(shared.size(), [&shared] { return new std::vector<double>(shared); });
    }
    return m_buf->data();
}

// Storage is column-major (element i of column j at j * rows + i); the overlapping top-left block
// is kept and new elements are 0.
void CMCVariable::resizeVar(int rows, int cols)
{
    rows = std::max(rows, 0);
    cols = std::max(cols, 0);
    if (rows == m_rows && cols == m_cols)
        return;
    CMCVariable n(rows, cols);
    double* dst = n.mutableData();
    const double* src = data();
    const int r = std::min(rows, m_rows);
    const int c = std::min(cols, m_cols);
    for (int j = 0; j < c; ++j)
        std::copy(src + std::size_t(j) * m_rows, src + std::size_t(j) * m_rows + r, dst + std::size_t(j) * rows);
    m_rows = rows;
    m_cols = cols;
    // When the new size is 1x1, the copied value sits in n.m_scalar.
    m_scalar = n.m_scalar;
    m_buf = std::move(n.m_buf);
}

// ---- functions and their managers

void CMCError::setException(std::string text, int line, int col, std::string extra)
{
    m_set = true;
    m_text = std::move(text);
    m_line = line;
    m_col = col;
    m_extra = std::move(extra);
}

void CMCError::clear() { *this = CMCError(); }

void CMCSharedParameter::write(std::string_view text) const
{
    if (output) {
        output(text);
    } else {
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::fflush(stdout);
    }
}

CMCFunction::CMCFunction(std::string name, CMCSharedParameter* shared) : m_name(std::move(name)), m_shared(shared) {}

CMCFunction::~CMCFunction() = default;

CMCFuncManager::CMCFuncManager() = default;
CMCFuncManager::~CMCFuncManager() = default;

// Takes ownership even when refusing: a function whose name is already registered is deleted; null
// returns false.
bool CMCFuncManager::addFunc(CMCFunction* function)
{
    std::unique_ptr<CMCFunction> owned(function);
    if (!owned || m_funcs.count(owned->getName()))
        return false;
    // The name is copied before owned is moved into the map.
    const std::string name = owned->getName();
    m_funcs.emplace(name, std::move(owned));
    return true;
}

CMCFunction* CMCFuncManager::getFunc(std::string_view name) const
{
    const auto it = m_funcs.find(name);
    return it == m_funcs.end() ? nullptr : it->second.get();
}

void CMCFuncManager::clear() { m_funcs.clear(); }

// ---- run-time context

namespace formulux {

void Context::checkSize(double rows, double cols) const
{
    // The negated test also fails NaN; each side is limited to the int range and the product to
    // maxElements, all in double so nothing overflows.
    if (!(rows >= 0 && cols >= 0) || rows > 2147483647.0 || cols > 2147483647.0 || rows * cols > double(maxElements))
        fail(msg::kTooLarge);
}

namespace {
// At most this many buffers are kept (next line).
constexpr std::size_t kMinPooled = 4096; // smaller buffers come cheaply from malloc
constexpr std::size_t kMaxPooled = 16;
} // namespace

void BufferPool::give(CMCVariable& scratch)
{
    // Only large buffers held by this value alone are kept; any other buffer is simply dropped by
    // the reset below.
    if (m_spare.size() < kMaxPooled && scratch.m_buf && scratch.m_buf.use_count() == 1
        && scratch.m_buf->size() >= kMinPooled) {
        // A kept buffer is nobody's value: it leaves the budget until it is taken again.
        if (CountedDelete* counted = std::get_deleter<CountedDelete>(scratch.m_buf))
            counted->detach();
        m_spare.push_back(std::move(scratch.m_buf));
    }
    scratch = CMCVariable();
}

void BufferPool::recycle(std::vector<CMCVariable>& values)
{
    for (CMCVariable& v : values)
        give(v);
}

CMCVariable BufferPool::take(int rows, int cols, bool zero)
{
    // A spare is reused only for exactly the same element count.
    const std::size_t n = std::size_t(std::max(rows, 0)) * std::size_t(std::max(cols, 0));
    for (auto it = m_spare.begin(); it != m_spare.end(); ++it) {
        if ((*it)->size() != n)
            continue;
        if (CountedDelete* counted = std::get_deleter<CountedDelete>(*it))
            counted->attach(n);
        CMCVariable v;
        v.m_rows = rows;
        v.m_cols = cols;
        v.m_buf = std::move(*it);
        m_spare.erase(it);
        // With zero false the previous contents remain, and the caller must overwrite every
        // element.
        if (zero)
            std::fill(v.m_buf->begin(), v.m_buf->end(), 0.0);
        return v;
    }
    // No spare of this size: a new zeroed, counted buffer.
    return CMCVariable(rows, cols);
}

void Context::write(std::string_view text) const
{
    if (shared)
        shared->write(text);
}

} // namespace formulux
