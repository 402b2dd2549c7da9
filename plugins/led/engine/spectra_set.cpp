#include "engine/spectra_set.h"

#include "core/calc_form.h"
#include "core/char_stream.h"
#include "core/load_stream.h"
#include "core/module_interface.h"
#include "core/number_text.h"
#include "engine/engine_log.h"
#include "engine/grid.h"
#include "platform/file_contents.h"
#include "platform/heap_bytes.h"
#include "platform/huge_pages.h"

#include <sanitizer/asan_interface.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string_view>

namespace {

// The line of a file whose table cannot be read: a plain line of the loader, or in the error
// colour for a file the user chose; reason, when known, follows it ("Grund: ...").
void LogLoadFailure(const std::string& fileName, bool asError, const std::string& reason = {})
{
    std::string text = "Spektren in Datei '" + fileName + "' konnten nicht geladen werden !!!";
    if (!reason.empty())
        text += " " + reason;
    if (asError)
        EngineLogColor(kErrorColour, "%s", text.c_str());
    else
        EngineLog("%s", text.c_str());
}

// The engine's host for its log only: shared tables load once per process, maybe while a
// window paints or on a worker, so their loads move no bar, let no events through and
// cannot be aborted.
class LogOnlyHost : public ModuleInterface {
public:
    void AddLogMessageV(const char* format, va_list args) override
    {
        if (ModuleInterface* host = CurrentHost.load())
            host->AddLogMessageV(format, args);
    }
    void AddLogColorMessageV(COLORREF colour, const char* format, va_list args) override
    {
        if (ModuleInterface* host = CurrentHost.load())
            host->AddLogColorMessageV(colour, format, args);
    }
};

// Longest name written to a file, in bytes.
constexpr std::size_t kMaxNameBytes = 1020;
// Tolerance in micrometres for a grid point that lies on a file grid point or range end.
constexpr double kGridTolerance = 1e-9;
// Width of a field in the file.
constexpr std::size_t kFieldWidth = 16;
// Longest token and name line the reader takes: the widest value written ("%.7f" of the
// largest double) has 318 characters, the longest name line 1022; anything longer is no
// "Speks:" file, and reading it whole could take any amount of memory.
constexpr std::size_t kMaxTokenBytes = 64 * 1024;
// Longest value text a log line shows.
constexpr std::size_t kShownValueBytes = 40;

// What a spectrum the set keeps holds beyond its slots in the two lists: its vector in a block
// and its name.
std::size_t SpectrumBytes(int points, const std::string& name)
{
    return SpectrumBlocks::VectorBytes(points) + platform::HeapBytesOfCopy(name);
}

// Under AddressSanitizer a vector is followed by a poisoned gap, so that a read or write
// beyond it is caught as it would be beyond a block of its own.
#if defined(__SANITIZE_ADDRESS__)
constexpr std::size_t kRedZone = 16;
#else
constexpr std::size_t kRedZone = 0;
#endif

std::size_t Stride(int rows)
{
    return MatAllocBytes(rows, 1) + kRedZone;
}

// name cut to at most kMaxNameBytes without splitting a UTF-8 sequence.
std::string CutName(const std::string& name)
{
    if (name.size() <= kMaxNameBytes)
        return name;
    std::size_t cut = kMaxNameBytes;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
        --cut;
    return name.substr(0, cut);
}

// The reader skips white space before a name line and ends it at CR or LF, so such names
// would not come back as written (an empty name would end the load).
bool NameReadsBack(const std::string& name)
{
    if (name.empty() || name[0] == ' ' || name[0] == '\t')
        return false;
    return name.find_first_of("\r\n") == std::string::npos;
}

// text right-aligned in a field of kFieldWidth characters; a text that fills the field or
// is wider gets one blank before it, so that it never runs into the field before.
void AppendField(std::string& out, std::string_view text)
{
    out.append(text.size() < kFieldWidth ? kFieldWidth - text.size() : 1, ' ');
    out += text;
}

// A value as "%16.7f" (C locale), wider where it needs to be.
void AppendValueField(std::string& out, double value)
{
    char buf[number_text::kFormatFixedSize];
    AppendField(out, std::string_view(buf, number_text::FormatFixed(value, 7, buf) - buf));
}

// A grid field in nm: whole numbers (within 1e-6) as "%16d" so that whole-nm files keep
// their form, anything else with ten significant digits.
void AppendGridField(std::string& out, double micrometres)
{
    const double nm = micrometres * 1000.0;
    const double whole = std::round(nm);
    char buf[64]; // "%d" and "%.10g" take at most 17 characters
    if (std::fabs(nm - whole) <= 1e-6 && std::fabs(whole) < 2e9)
        std::snprintf(buf, sizeof buf, "%d", static_cast<int>(whole));
    else
        std::snprintf(buf, sizeof buf, "%.10g", nm);
    AppendField(out, buf);
}

// The rest of the line, up to CR or LF, which is consumed (one character; the white space
// skipped after the name line takes the rest of a CR LF). False for a line longer than
// kMaxTokenBytes.
bool ReadWholeLine(CCharStream& in, std::string& line)
{
    line.clear();
    while (!in.IsEOF()) {
        const char c = in.Peek();
        if (c == '\r' || c == '\n') {
            in.Get();
            break;
        }
        if (line.size() == kMaxTokenBytes)
            return false;
        line += in.Get();
    }
    return true;
}

// The next white-space delimited token into token (its room kept) and as a number into value
// by the number rule of every text reader (number_text::ReadField, "." as the mark): cause
// tells why a token is no number. The white space behind it is skipped. False for a token
// longer than kMaxTokenBytes.
bool ReadNumber(CCharStream& in, std::string& token, double& value, number_text::FieldCause& cause)
{
    in.SkipWhitespace();
    token.clear();
    while (!in.IsEOF() && !CCharStream::IsOneOf(in.Peek(), "", 0, true)) {
        if (token.size() == kMaxTokenBytes)
            return false;
        token += in.Get();
    }
    in.SkipWhitespace();
    const number_text::FieldValue read = number_text::ReadField(token, '.');
    value = read.value;
    cause = read.cause;
    return true;
}

// The header line of a "Speks:" file, with the file's grid in micrometres. count is the
// spectrum count as written, which may be wrong.
struct SpeksHeader {
    double count = 0.0;
    int points = 0;
    double start = 0.0;
    double end = 0.0;
    double step = 0.0;
};

// The keyword and the header line: count, point count, start, end, step (nm). False for a
// file that is no "Speks:" file or whose header describes no grid.
bool ReadHeader(CCharStream& in, SpeksHeader& header)
{
    in.SkipWhitespace();
    char keyword[1025];
    in.ReadToken(keyword, sizeof keyword, "", 0, true);
    if (std::string(keyword) != "Speks:")
        return false;

    double fields[5];
    std::string token;
    number_text::FieldCause cause{};
    for (double& f : fields)
        if (!ReadNumber(in, token, f, cause) || cause != number_text::FieldCause::None)
            return false;
    header.start = fields[2] / 1000.0;
    header.end = fields[3] / 1000.0;
    header.step = fields[4] / 1000.0;
    // A step of 0 or below, or an end before the start, describes no grid: the point count
    // would divide by 0, and no point of the set's grid lies within a descending one (every
    // value would read as 0).
    if (!(header.step > 0.0) || header.end < header.start)
        return false;
    header.points = GridPointCount(header.start, header.end, header.step);
    if (header.points <= 0 || static_cast<double>(header.points) != std::trunc(fields[1]))
        return false;
    header.count = std::trunc(fields[0]);
    return true;
}

// How reading one spectrum's block ended.
enum class BlockRead {
    kRead,
    kNoNameLine,   // not "<name> :"
    kDamaged,      // a name line or value too long
    kRefusedValue, // a value the number rule refuses (no number, or beyond the doubles)
    kStopped,      // the load was refused (its values would pass the budget) or aborted
    kReadError,    // a read of the file failed
};

// One spectrum's block: its name line "<name> :" (read through line), logged, then up to
// points values into values (their room kept from block to block, counted against the load
// as it grows). Values missing at the end of the file read as 0 later; only those present
// are kept. A value the number rule refuses is left in badValue with its cause.
BlockRead ReadBlock(CCharStream& in, calc::LoadStream& load, int points, std::string& line, std::string& name,
                    std::vector<double>& values, std::string& badValue, number_text::FieldCause& cause)
{
    const auto ended = [&](BlockRead otherwise) {
        if (in.ReadFailed())
            return BlockRead::kReadError;
        return load.Stopped() != calc::LoadStream::Stop::None ? BlockRead::kStopped : otherwise;
    };
    const bool lineRead = ReadWholeLine(in, line);
    if (in.ReadFailed() || load.Stopped() != calc::LoadStream::Stop::None)
        return ended(BlockRead::kRead);
    if (!lineRead)
        return BlockRead::kDamaged;
    if (line.size() < 2 || line.compare(line.size() - 2, 2, " :") != 0)
        return BlockRead::kNoNameLine;
    name = line.substr(0, line.size() - 2);
    EngineLog("Lade...%s", name.c_str());
    in.SkipWhitespace();

    values.clear();
    std::string token;
    for (int i = 0; i < points && !in.IsEOF() && load.Poll(); ++i) {
        double x = 0.0;
        if (!ReadNumber(in, token, x, cause))
            return ended(BlockRead::kDamaged);
        if (cause != number_text::FieldCause::None) {
            badValue = token;
            return ended(BlockRead::kRefusedValue);
        }
        // Room grows as values come, to at most the file's point count.
        if (values.size() == values.capacity() &&
            !calc::Reserve(load, values,
                           std::min(std::max<std::size_t>(16, 2 * values.capacity()), static_cast<std::size_t>(points))))
            return BlockRead::kStopped;
        values.push_back(x);
    }
    return ended(BlockRead::kRead);
}

} // namespace

SpectrumBlocks::~SpectrumBlocks()
{
    Clear();
}

std::size_t SpectrumBlocks::VectorBytes(int rows)
{
    return Stride(rows);
}

std::size_t SpectrumBlocks::NextBlockCount(int rows) const
{
    const std::size_t stride = Stride(rows);
    const std::size_t last = m_blocks.empty() ? 0 : m_blocks.back().bytes / stride;
    return std::max<std::size_t>(1, std::min(2 * last, kBlockBytes / stride));
}

bool SpectrumBlocks::HasRoom(int rows) const
{
    return !m_blocks.empty() && m_blocks.back().used + Stride(rows) <= m_blocks.back().bytes;
}

bool SpectrumBlocks::AddBlock(int rows, std::size_t count)
{
    const std::size_t stride = Stride(rows);
    std::size_t bytes = count * stride;
    const bool mapped = bytes >= kMappedBytes;
    if (mapped)
        bytes = platform::RoundUpTo(bytes, platform::kHugePageBytes);
    m_blocks.reserve(m_blocks.size() + 1);
    char* memory = mapped ? platform::MapHugePages(bytes) : static_cast<char*>(std::malloc(bytes));
    if (!memory)
        return false;
    ASAN_POISON_MEMORY_REGION(memory, bytes);
    m_blocks.push_back({memory, bytes, 0, 0, stride, mapped});
    return true;
}

LSMatrix SpectrumBlocks::Place(int rows)
{
    Block& block = m_blocks.back();
    char* at = block.memory + block.used;
    ASAN_UNPOISON_MEMORY_REGION(at, MatAllocBytes(rows, 1));
    block.used += Stride(rows);
    ++block.count;
    return MatPlace(at, rows, 1);
}

void SpectrumBlocks::Trim(std::vector<LSMatrix>& vectors)
{
    if (m_blocks.empty())
        return;
    Block& block = m_blocks.back();
    if (block.mapped && block.used > 0) {
        const std::size_t keep = platform::RoundUpTo(block.used, platform::kPageBytes);
        if (keep < block.bytes) {
            ASAN_UNPOISON_MEMORY_REGION(block.memory + keep, block.bytes - keep);
            platform::UnmapPages(block.memory + keep, block.bytes - keep);
            block.bytes = keep;
        }
        return;
    }
    if (block.used == 0) {
        FreeLast();
        return;
    }
    if (block.used == block.bytes)
        return;
    ASAN_UNPOISON_MEMORY_REGION(block.memory, block.bytes);
    char* moved = static_cast<char*>(std::realloc(block.memory, block.used));
    if (moved && moved != block.memory) {
        // The block's vectors are the set's last ones, at the same offsets in the new block.
        for (std::size_t i = vectors.size() - block.count; i < vectors.size(); ++i)
            vectors[i] = reinterpret_cast<LSMatrix>(moved + (reinterpret_cast<char*>(vectors[i]) - block.memory));
    }
    if (moved) {
        block.memory = moved;
        block.bytes = block.used;
    }
    ASAN_POISON_MEMORY_REGION(block.memory, block.bytes);
    for (std::size_t i = 0; i < block.count; ++i)
        ASAN_UNPOISON_MEMORY_REGION(block.memory + i * block.stride, block.stride - kRedZone);
}

bool SpectrumBlocks::FreeLast()
{
    if (m_blocks.empty())
        return false;
    const Block& block = m_blocks.back();
    ASAN_UNPOISON_MEMORY_REGION(block.memory, block.bytes);
    if (block.mapped)
        platform::UnmapPages(block.memory, block.bytes);
    else
        std::free(block.memory);
    m_blocks.pop_back();
    return true;
}

namespace {

// The wavelength of point i of n from start to end.
double GridPoint(int i, int n, double start, double end)
{
    return n > 1 ? i * (end - start) / (n - 1) + start : start;
}

// ResampleSpectrum with the wavelength of point i given by xAt(i).
template <class X>
void ResampleAt(const double* v, int m, int valueCount, double fileStart, double fileEnd, double* out, int n, X xAt)
{
    auto value = [&](int k) { return k < valueCount ? v[k] : 0.0; };
    for (int i = 0; i < n; ++i) {
        const double x = xAt(i);
        double y = 0.0;
        if (m == 1) {
            if (std::fabs(x - fileStart) <= kGridTolerance)
                y = value(0);
        } else if (m > 1 && x >= fileStart - kGridTolerance && x <= fileEnd + kGridTolerance) {
            double h = (x - fileStart) / (fileEnd - fileStart) * (m - 1);
            h = std::min(std::max(h, 0.0), static_cast<double>(m - 1));
            const double nearest = std::round(h);
            if (std::fabs(h - nearest) < 1e-9) {
                y = value(static_cast<int>(nearest));
            } else {
                const int o = static_cast<int>(h);
                const double t = h - o;
                y = o >= m - 1 ? value(o) : value(o) * (1.0 - t) + value(o + 1) * t;
            }
        }
        out[i] = y;
    }
}

} // namespace

void ResampleSpectrum(const double* v, int m, int valueCount, double fileStart, double fileEnd,
                      double* out, int n, double start, double end)
{
    ResampleAt(v, m, valueCount, fileStart, fileEnd, out, n, [&](int i) { return GridPoint(i, n, start, end); });
}

SpectraSet::SpectraSet()
{
    TakeGlobalGrid();
}

SpectraSet::SpectraSet(const std::string& fileName)
    : SpectraSet()
{
    LoadFromFile(fileName);
}

SpectraSet::~SpectraSet() = default;

void SpectraSet::TakeGlobalGrid()
{
    XStart = ::XStart;
    XEnd = ::XEnd;
    XStep = ::XStep;
    PointCount = GridPointCount(XStart, XEnd, XStep);
}

void SpectraSet::TakeGrid(double start, double end, double step, int points)
{
    XStart = start;
    XEnd = end;
    XStep = step;
    PointCount = points;
}

void SpectraSet::Clear()
{
    m_names.clear();
    m_spectra.clear();
    m_blocks.Clear();
}

void SpectraSet::AddSpectrum(const std::string& name, const LSMatrix vector)
{
    if (m_spectra.empty())
        TakeGlobalGrid();
    if (PointCount <= 0 || MatCols(vector) != 1 || MatRows(vector) != PointCount)
        return;
    if (!m_blocks.HasRoom(PointCount) && !m_blocks.AddBlock(PointCount, m_blocks.NextBlockCount(PointCount)))
        return;
    // Room in both lists first, as they would grow, so that the two stay parallel.
    if (m_names.size() == m_names.capacity())
        m_names.reserve(std::max<std::size_t>(1, 2 * m_names.capacity()));
    if (m_spectra.size() == m_spectra.capacity())
        m_spectra.reserve(std::max<std::size_t>(1, 2 * m_spectra.capacity()));
    const LSMatrix copy = m_blocks.Place(PointCount);
    MatCopy(copy, vector);
    m_names.push_back(name);
    m_spectra.push_back(copy);
}

std::string SpectraSet::GetName(int index) const
{
    if (index < 0 || index >= GetCount())
        return {};
    return m_names[static_cast<std::size_t>(index)];
}

LSMatrix SpectraSet::GetSpectrum(int index) const
{
    if (index < 0 || index >= GetCount())
        return nullptr;
    return m_spectra[static_cast<std::size_t>(index)];
}

LSMatrix SpectraSet::FindSpectrum(const std::string& name) const
{
    for (std::size_t i = 0; i < m_names.size(); ++i)
        if (m_names[i] == name)
            return m_spectra[i];
    return nullptr;
}

void SpectraSet::Normalize()
{
    double largest = -1e99;
    for (const LSMatrix s : m_spectra)
        for (int r = 0; r < MatRows(s); ++r)
            if (largest < s[r])
                largest = s[r];
    if (largest == 0.0 || !std::isfinite(largest))
        return;
    // Below about 5.6e-309 the reciprocal is infinite: such a set is divided instead.
    const double factor = 1.0 / largest;
    const auto scaled = [&](double v) { return std::isfinite(factor) ? v * factor : v / largest; };
    // A finite value the scaling would take beyond the doubles (a large negative value beside a
    // tiny largest one) leaves the whole set as it is.
    for (const LSMatrix s : m_spectra)
        for (int r = 0; r < MatRows(s); ++r)
            if (std::isfinite(s[r]) && !std::isfinite(scaled(s[r])))
                return;
    for (const LSMatrix s : m_spectra)
        for (int r = 0; r < MatRows(s); ++r)
            s[r] = scaled(s[r]);
}

bool SpectraSet::SaveToFile(const std::string& fileName) const
{
    EngineLog("Speichere Spektren...");

    std::string text = "Speks:";
    AppendField(text, std::to_string(GetCount()));
    AppendField(text, std::to_string(PointCount));
    AppendGridField(text, XStart);
    AppendGridField(text, XEnd);
    AppendGridField(text, XStep);
    text += "\r\n";

    for (std::size_t s = 0; s < m_spectra.size(); ++s) {
        const std::string& name = m_names[s];
        EngineLog("Speichere...%s", name.c_str());
        const LSMatrix v = m_spectra[s];
        if (MatRows(v) != PointCount)
            return false;
        bool valid = NameReadsBack(name);
        for (int i = 0; valid && i < PointCount; ++i)
            valid = std::isfinite(v[i]);
        if (!valid) {
            EngineLog("Fehler: Ungültiger Eintrag '%s' - Datei nicht gespeichert.", name.c_str());
            return false;
        }
        text += CutName(name);
        text += " :\r\n";
        for (int i = 0; i < PointCount; ++i) {
            AppendValueField(text, v[i]);
            if (i % 8 == 7 || i == PointCount - 1)
                text += "\r\n";
        }
    }
    return platform::ReplaceFileContents(fileName, text);
}

bool SpectraSet::LoadFromFile(const std::string& fileName)
{
    Outcome outcome;
    return Load(fileName, false, CurrentHost.load(), outcome);
}

bool SpectraSet::LoadFromFileOnFileGrid(const std::string& fileName)
{
    LogOnlyHost host;
    Outcome outcome;
    return Load(fileName, true, &host, outcome);
}

bool SpectraSet::LoadChosenFile(const std::string& fileName)
{
    Outcome outcome;
    if (Load(fileName, false, CurrentHost.load(), outcome))
        return true;
    // An aborted load has its hint only.
    if (!outcome.failureLogged && !outcome.aborted)
        LogLoadFailure(fileName, true, outcome.reason);
    return false;
}

double SpectraSet::LoadBudget()
{
    return calc::LoadBudget();
}

void SpectraSet::SetLoadBudget(double bytes)
{
    calc::SetLoadBudget(bytes);
}

bool SpectraSet::Load(const std::string& fileName, bool onFileGrid, ModuleInterface* host, Outcome& outcome)
{
    bool loaded = false;
    try {
        loaded = Read(fileName, onFileGrid, host, outcome);
    } catch (const std::bad_alloc&) {
        LogLoadFailure(fileName, false);
        outcome.failureLogged = true;
    }
    // The set holds what it read, and no room for more.
    m_blocks.Trim(m_spectra);
    return loaded;
}

void SpectraSet::EmptyForLoad(calc::LoadStream& load)
{
    // One by one, letting the window's events through: millions of spectra take seconds.
    while (!m_names.empty()) {
        m_names.pop_back();
        load.Pump();
    }
    m_spectra.clear();
    while (m_blocks.FreeLast())
        load.Pump();
    Clear();
    TakeGlobalGrid();
}

SpectraSet::Kept SpectraSet::Keep(calc::LoadStream& load, std::string& name, const std::vector<double>& values,
                                  int filePoints, double fileStart, double fileEnd, const std::vector<double>& gridX)
{
    if (!calc::ReserveOneMore(load, m_names) || !calc::ReserveOneMore(load, m_spectra) ||
        !load.Take(static_cast<double>(SpectrumBytes(PointCount, name))))
        return Kept::kNoRoom;
    if (!m_blocks.HasRoom(PointCount)) {
        // Near the budget a new block has room only for the vectors that may still come.
        const std::size_t vector = SpectrumBlocks::VectorBytes(PointCount);
        std::size_t count = m_blocks.NextBlockCount(PointCount);
        while (count > 1 && !load.Fits(static_cast<double>((count - 1) * vector)))
            count /= 2;
        if (!m_blocks.AddBlock(PointCount, count))
            return Kept::kNoMatrix;
    }
    const LSMatrix resampled = m_blocks.Place(PointCount);
    ResampleAt(values.data(), filePoints, static_cast<int>(values.size()), fileStart, fileEnd, resampled, PointCount,
               [&gridX](int i) { return gridX[static_cast<std::size_t>(i)]; });
    m_names.push_back(std::move(name));
    m_spectra.push_back(resampled);
    return Kept::kKept;
}

namespace {

// What a stopped load keeps, for the end of its stop line.
std::string KeptText(int kept)
{
    if (kept == 0)
        return "nichts geladen.";
    if (kept == 1)
        return "das vorher gelesene Spektrum bleibt erhalten.";
    return "die " + std::to_string(kept) + " vorher gelesenen Spektren bleiben erhalten.";
}

// The line of a value the number rule refuses, the value cut where it is too long to show.
void LogRefusedValue(const std::string& value, const std::string& spectrum, number_text::FieldCause cause)
{
    // The whole token with control characters (a NUL, a tab) as blanks, so the line neither
    // stops at a NUL nor holds a raw control character.
    std::string shown = number_text::ShownField(value);
    if (value.size() > kShownValueBytes)
        shown += "...";
    EngineLog("Fehler: Wert '%s' in Spektrum '%s' %s.", shown.c_str(), spectrum.c_str(), number_text::CauseText(cause));
}

} // namespace

bool SpectraSet::Read(const std::string& fileName, bool onFileGrid, ModuleInterface* host, Outcome& outcome)
{
    EngineLog("Lade Spektren...");
    EngineLog("Öffne Datei...");
    // The load before the values it reads: its end gives the memory of a stopped load back.
    calc::LoadStream load(host, fileName, "Spektren");
    EmptyForLoad(load);

    const auto damaged = [&](const std::string& reason = {}) {
        LogLoadFailure(fileName, false, reason);
        outcome.failureLogged = true;
        return false;
    };
    // A failed read is no end of the file: what was read before it stays, as after any
    // failure, but the load fails.
    const auto readError = [&] { return damaged(load.FailureReason()); };
    // A refused or aborted load keeps the spectra read before it too: its line says what stays.
    load.KeepsWhatItRead();
    const auto stopped = [&] {
        outcome.aborted = load.Aborted();
        load.LogStop(KeptText(GetCount()));
        return false;
    };
    const auto isStopped = [&] { return load.Stopped() != calc::LoadStream::Stop::None; };

    // A file that cannot be opened reads as an empty stream and fails the keyword test.
    if (!load.Open()) {
        if (isStopped())
            return stopped();
        outcome.reason = load.FailureReason();
        return false;
    }
    CCharStream in(1024);
    in.Open(load);
    SpeksHeader file;
    const bool headerRead = ReadHeader(in, file);
    if (in.ReadFailed())
        return readError();
    if (isStopped())
        return stopped();
    if (!headerRead)
        return false;
    if (onFileGrid)
        TakeGrid(file.start, file.end, file.step, file.points);
    if (in.IsEOF())
        return true;
    if (PointCount <= 0)
        return false;

    // A header may announce more spectra than follow: those present load. Only a file of
    // which not one spectrum fits is refused before reading; the spectra read are counted
    // as they come.
    if (!load.Fits(static_cast<double>(SpectrumBytes(PointCount, {})))) {
        load.Refuse();
        return stopped();
    }
    // The set's wavelengths, the same for every spectrum, worked out once. Like the line and
    // token buffers they are the reader's own, not counted against the budget: no more than one
    // spectrum takes, which the budget was just seen to have room for.
    std::vector<double> gridX(static_cast<std::size_t>(PointCount));
    for (int i = 0; i < PointCount; ++i)
        gridX[static_cast<std::size_t>(i)] = GridPoint(i, PointCount, XStart, XEnd);
    std::vector<double> values;
    std::string line;
    for (double k = 0; k < file.count; ++k) {
        std::string name;
        std::string badValue;
        number_text::FieldCause cause{};
        switch (ReadBlock(in, load, file.points, line, name, values, badValue, cause)) {
        case BlockRead::kRead:
            break;
        case BlockRead::kNoNameLine:
            return false;
        case BlockRead::kDamaged:
            return damaged();
        case BlockRead::kRefusedValue:
            LogRefusedValue(badValue, name, cause);
            return damaged();
        case BlockRead::kStopped:
            return stopped();
        case BlockRead::kReadError:
            return readError();
        }
        // A table kept on its own grid must be complete: its point count alone would
        // otherwise decide how much memory a short file takes.
        if (onFileGrid && static_cast<int>(values.size()) < file.points)
            return false;

        const Kept kept = Keep(load, name, values, file.points, file.start, file.end, gridX);
        if (kept != Kept::kKept)
            return kept == Kept::kNoRoom ? stopped() : false;

        in.SkipWhitespace();
        if (in.ReadFailed())
            return readError();
        if (isStopped())
            return stopped();
        if (in.IsEOF())
            return true;
    }
    return true;
}
