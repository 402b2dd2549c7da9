/*
 * Keeps a spectrum's points in a vector beside cached facts about them: whether they are sorted,
 * whether they are equidistant, the first step, and the first and last x. Appending, clearing and
 * sorting go through SpecChanged, which marks those facts dirty, and IsSorted and IsEquiDistant
 * recompute them only when asked. SpectrumList asks the same questions across a selection of
 * spectra. writeToXML stores a spectrum under fixed keys, and readFromXML rebuilds it from those
 * keys through StoredSpectrum, returning in a SpectrumReadLoss whatever it had to leave out.
 * SpectrumHeapBytes estimates a spectrum's heap use for a loader before it builds the spectrum.
 */
#include "core/spectrum.h"

#include "platform/random.h"
#include "platform/vformat.h"

#include <xandril/xandril.h>

#include <algorithm>
#include <cmath>
#include <random>

// Explicit instantiation that matches the extern template declaration in the header, so the tree's
// code is compiled here once.
template class ns_tree::Tree<Spectrum, SpectrumTreeData>;

// The Inserter base is default-constructed rather than copied, so the copy starts outside any
// tree.
Spectrum::Spectrum(const Spectrum& other) : Inserter()
{
    InitFrom(other);
}

Spectrum& Spectrum::operator=(const Spectrum& other)
{
    if (this != &other)
        InitFrom(other);
    return *this;
}

Spectrum::~Spectrum() = default;

// The cached facts are copied as they stand. A cached first x, last x or first step of 0 is then
// treated as unset and refilled from the points.
void Spectrum::InitFrom(const Spectrum& other)
{
    SetName(ns_tree::NormalizePath(other.GetName()));
    m_points = other.m_points;
    m_color = other.m_color;
    m_sortedDirty = other.m_sortedDirty;
    m_equiDirty = other.m_equiDirty;
    m_equiDistant = other.m_equiDistant;
    m_sorted = other.m_sorted;
    m_firstStep = other.m_firstStep;
    m_minX = other.m_minX;
    m_maxX = other.m_maxX;
    SetComment(other.GetComment());
    if (!m_points.empty()) {
        if (m_minX == 0)
            m_minX = m_points.front().x;
        if (m_maxX == 0)
            m_maxX = m_points.back().x;
    }
    if (m_firstStep == 0 && m_points.size() >= 2)
        m_firstStep = m_points[1].x - m_points[0].x;
}

const std::string& Spectrum::NoComment()
{
    static const std::string none;
    return none;
}

// An empty comment frees its storage, and GetComment then returns the shared empty string from
// NoComment.
void Spectrum::SetComment(const std::string& comment)
{
    if (comment.empty())
        m_comment.reset();
    else if (m_comment)
        *m_comment = comment;
    else
        m_comment = std::make_unique<std::string>(comment);
}

void Spectrum::SetPoint(int i, double x, double y)
{
    if (i < 0 || i >= GetPointCount())
        return;
    m_points[static_cast<std::size_t>(i)] = SPoint(x, y);
}

void Spectrum::AddPoint(const SPoint& point)
{
    m_points.push_back(point);
    SpecChanged();
}

void Spectrum::AddPoints(const SPoint* points, std::size_t count)
{
    if (count == 0)
        return;
    m_points.insert(m_points.end(), points, points + count);
    SpecChanged();
}

// Clearing the moved-from vector leaves the caller's vector in a known empty state.
void Spectrum::TakePoints(std::vector<SPoint>&& points)
{
    m_points = std::move(points);
    points.clear();
    SpecChanged();
}

void Spectrum::ReservePoints(int count)
{
    if (count > 0)
        m_points.reserve(static_cast<std::size_t>(count));
}

void Spectrum::ClearPoints()
{
    m_points.clear();
    SpecChanged();
}

// minX and maxX take the x of the first and last point, which are the smallest and largest only
// after sorting. With no points, both keep their previous values. The first step is filled only
// while it is 0.
void Spectrum::SpecChanged()
{
    m_sortedDirty = true;
    m_equiDirty = true;
    if (!m_points.empty()) {
        m_minX = m_points.front().x;
        m_maxX = m_points.back().x;
    }
    if (m_firstStep == 0 && m_points.size() >= 2)
        m_firstStep = m_points[1].x - m_points[0].x;
}

// Example: x values {NaN, 3, 1} sort to {1, 3, NaN}; two NaNs compare as equivalent.
void Spectrum::SortPoints()
{
    // NaN sorts after every number, which keeps the order strict and weak.
    std::sort(m_points.begin(), m_points.end(), [](const SPoint& a, const SPoint& b) {
        return a.x < b.x || (!std::isnan(a.x) && std::isnan(b.x));
    });
    // SpecChanged has to run before the two flags are set, because it would otherwise mark the
    // sort dirty again.
    SpecChanged();
    m_sorted = true;
    m_sortedDirty = false;
}

// The test is strict, so x values {1, 2, 2} are not sorted. A NaN x also fails, because every
// comparison with it is false.
bool Spectrum::IsSorted()
{
    if (!m_sortedDirty)
        return m_sorted;
    if (m_points.empty())
        return true;
    bool sorted = true;
    for (std::size_t i = 1; i < m_points.size() && sorted; ++i)
        sorted = m_points[i].x > m_points[i - 1].x;
    m_sorted = sorted;
    m_sortedDirty = false;
    return sorted;
}

// When the points are not sorted, the step and the first and last x are not recomputed, so the
// outputs get the previous cached values.
bool Spectrum::IsEquiDistant(double* step, double* minX, double* maxX)
{
    if (m_equiDirty) {
        bool equi = false;
        if (!IsSorted()) {
            equi = false;
        } else if (m_points.size() >= 2) {
            // Example: with a first step of 0.5 the bounds are 0.4999995 and 0.5000005. A step of
            // 0.5000004 passes; 0.501 fails.
            const double f = m_points[1].x - m_points[0].x;
            const double lo = 0.999999 * f;
            const double hi = 1.000001 * f;
            equi = true;
            for (std::size_t i = 2; i < m_points.size() && equi; ++i) {
                const double g = m_points[i].x - m_points[i - 1].x;
                // A step that compares unordered with the bounds passes.
                equi = !(g < lo || g > hi);
            }
            m_firstStep = f;
            m_minX = m_points.front().x;
            m_maxX = m_points.back().x;
        } else if (m_points.size() == 1) {
            equi = true;
            m_firstStep = 0;
            m_minX = m_maxX = m_points.front().x;
        } else {
            equi = true;
            m_firstStep = 0;
            m_minX = 1e99;
            m_maxX = -1e99;
        }
        m_equiDistant = equi;
        m_equiDirty = false;
    }
    if (step)
        *step = m_firstStep;
    if (minX)
        *minX = m_minX;
    if (maxX)
        *maxX = m_maxX;
    return m_equiDistant;
}

namespace {
// Copies one coordinate of every point; false only for a null out with points to copy.
bool CopyCoordinate(const std::vector<SPoint>& points, double SPoint::*coordinate, double* out)
{
    if (points.empty())
        return true;
    if (!out)
        return false;
    for (const SPoint& p : points)
        *out++ = p.*coordinate;
    return true;
}
} // namespace

// out must have room for GetPointCount() values, because nothing here checks its size.
bool Spectrum::getXPointsAsArray(double* out) const
{
    return CopyCoordinate(m_points, &SPoint::x, out);
}

bool Spectrum::getYPointsAsArray(double* out) const
{
    return CopyCoordinate(m_points, &SPoint::y, out);
}

// The node's payload points at this spectrum, and the node's own name is only the last level of
// the spectrum's ":"-path.
void Spectrum::Insert(SpectrumTreeBase::TreeNode* node)
{
    node->EmplaceData(this);
    node->SetName(LastLevel(GetName()));
}

SpectrumList& SpectrumList::operator=(const std::list<Spectrum*>& spectra)
{
    assign(spectra.begin(), spectra.end());
    return *this;
}

// Each IsSorted call may compute and store that spectrum's cached answer.
bool SpectrumList::SpecsSorted() const
{
    return std::all_of(begin(), end(), [](Spectrum* s) { return s->IsSorted(); });
}

// The first spectrum's x values are copied once and then compared exactly. A NaN x never equals
// itself, so it makes the result false.
bool SpectrumList::SpecsSameXVals() const
{
    if (empty())
        return true;
    const Spectrum& first = *front();
    const int count = first.GetPointCount();
    std::vector<double> xs(static_cast<std::size_t>(count));
    first.getXPointsAsArray(xs.data());
    for (std::size_t s = 1; s < size(); ++s) {
        const Spectrum& other = *(*this)[s];
        if (other.GetPointCount() != count)
            return false;
        for (int i = 0; i < count; ++i) {
            if (!(other[i].x == xs[static_cast<std::size_t>(i)]))
                return false;
        }
    }
    return true;
}

// The loop stops at the first mismatch. The outputs always come from the first spectrum, even when
// the result is false.
bool SpectrumList::SpecsSameEquiDistant(double* step, double* minX, double* maxX) const
{
    double firstStep = 0, firstMin = 0, firstMax = 0;
    bool result = true;
    if (!empty()) {
        result = front()->IsEquiDistant(&firstStep, &firstMin, &firstMax);
        for (std::size_t s = 1; s < size() && result; ++s) {
            double st = 0, mn = 0, mx = 0;
            const bool equi = (*this)[s]->IsEquiDistant(&st, &mn, &mx);
            result = st == firstStep && mn == firstMin && mx == firstMax && equi;
        }
    }
    if (step)
        *step = firstStep;
    if (minX)
        *minX = firstMin;
    if (maxX)
        *maxX = firstMax;
    return result;
}

namespace {
// A number 10000..19999 from a Mersenne Twister seeded afresh from the clock.
int NewSpecId()
{
    // u lies in [0, 1). The min keeps the result at 9999 or below should u * 10000 ever round up
    // to 10000.
    std::mt19937 generator(platform::ClockSeed());
    const double u = std::uniform_real_distribution<double>(0.0, 1.0)(generator);
    return 10000 + std::min(9999, static_cast<int>(std::floor(u * 10000)));
}
} // namespace

// The colour is written with the range 0 to 0xFFFFFF. A new random SpecID is drawn on every write.
void Spectrum::writeToXML(ns_xandril::XMLWriteModul& writer) const
{
    const int count = GetPointCount();
    std::vector<double> xs(m_points.size()), ys(m_points.size());
    getXPointsAsArray(xs.data());
    getYPointsAsArray(ys.data());
    writer.writeString("SpecName", "", GetName());
    writer.writeString("SpecComment", "", GetComment());
    writer.writeInt("SpecColor", "", static_cast<int>(m_color), 0, 0xFFFFFF);
    writer.write1DDoubleArray("XVals", "", xs.data(), count);
    writer.write1DDoubleArray("YVals", "", ys.data(), count);
    writer.writeInt("SpecID", "", NewSpecId());
}

// xs and ys view the reader's own arrays instead of copying them.
StoredSpectrum::StoredSpectrum(ns_xandril::XMLReadModul& reader)
{
    hasComment = reader.readString("SpecComment", comment);
    std::string unused;
    int minColor = 0, maxColor = 0;
    hasColor = reader.readInt("SpecColor", unused, color, minColor, maxColor);
    reader.viewArrayFields("XVals", xs);
    reader.viewArrayFields("YVals", ys);
}

// The name is set only when the key is present. The empty ReadStep lets the fast path run whenever
// all numbers are finite.
SpectrumReadLoss Spectrum::readFromXML(ns_xandril::XMLReadModul& reader)
{
    std::string text;
    if (reader.readString("SpecName", text))
        SetName(ns_tree::NormalizePath(text));
    return readFromXML(StoredSpectrum(reader), ReadStep());
}

// Unpaired arrays return before any point is taken, leaving the spectrum empty.
SpectrumReadLoss Spectrum::readFromXML(const StoredSpectrum& stored, const ReadStep& step)
{
    // Through ClearPoints, so that no cached answer of the old points survives.
    ClearPoints();
    if (stored.hasComment)
        SetComment(stored.comment);
    if (stored.hasColor)
        m_color = static_cast<COLORREF>(stored.color);
    const std::span<const double> xs = stored.xs;
    const std::span<const double> ys = stored.ys;
    SpectrumReadLoss loss;
    if (xs.size() != ys.size()) {
        loss.unpaired = true;
        loss.xCount = xs.size();
        loss.yCount = ys.size();
        return loss;
    }
    // The step is told every kStepPoints points.
    constexpr std::size_t kStepPoints = 1 << 16;
    // Arrays shorter than a step's stretch (or read without a step) whose numbers are all
    // finite, as in the usual files, go into the points without a check of each point.
    if (xs.size() < kStepPoints || !step) {
        const std::size_t count = xs.size();
        bool finite = true;
        for (std::size_t i = 0; i < count; ++i)
            finite &= (xs[i] - xs[i] == 0.0) & (ys[i] - ys[i] == 0.0);
        if (finite) {
            m_points.reserve(count);
            for (std::size_t i = 0; i < count; ++i)
                m_points.emplace_back(xs[i], ys[i]);
            SpecChanged();
            return loss;
        }
    }
    m_points.reserve(xs.size());
    for (std::size_t i = 0; i < xs.size(); ++i) {
        // Example: with 200,000 points, step is asked at i = 65535, 131071 and 196607, with shares
        // of about 0.33, 0.66 and 0.98.
        if (step && i % kStepPoints == kStepPoints - 1 && !step(static_cast<double>(i) / static_cast<double>(xs.size()))) {
            ClearPoints();
            // shrink_to_fit releases the reserved room. The loss is reset so that it reports only
            // the stop.
            m_points.shrink_to_fit();
            loss = SpectrumReadLoss();
            loss.stopped = true;
            return loss;
        }
        // Judged before SPoint turns a negative x, -inf included, into 0.
        if (std::isfinite(xs[i]) && std::isfinite(ys[i])) {
            m_points.emplace_back(xs[i], ys[i]);
        } else {
            // Only the first kShownPositions positions are kept, while nonFinite counts every
            // point left out.
            if (loss.positions.size() < SpectrumReadLoss::kShownPositions)
                loss.positions.push_back(i);
            ++loss.nonFinite;
        }
    }
    SpecChanged();
    return loss;
}

std::size_t SpectrumHeapBytes(std::string_view path, std::size_t commentLength, std::size_t points)
{
    using platform::HeapBytes;
    using platform::HeapBytesOfCopy;
    // A comment takes its string object on the heap, and its characters when they do not fit in it.
    const std::size_t comment = commentLength == 0 ? 0 : HeapBytes(sizeof(std::string)) + HeapBytesOfCopy(commentLength);
    // Adds the object, the copied path, the comment (nothing when the comment is empty, as
    // SetComment stores none), the point array and the tree entry.
    return HeapBytes(sizeof(Spectrum)) + HeapBytesOfCopy(path) + comment +
           (points == 0 ? 0 : HeapBytes(points * sizeof(SPoint))) + SpectrumTree::EntryBytes(path);
}

std::size_t StoredSpectrum::HeapBytes(std::string_view path) const
{
    // Unpaired arrays count as no points, as readFromXML takes none of them.
    return SpectrumHeapBytes(path, comment.size(), xs.size() == ys.size() ? xs.size() : 0);
}

std::string SpectrumReadLoss::Message(const std::string& spectrumName) const
{
    // Unpaired arrays take precedence over any count of non-finite points.
    if (unpaired)
        return platform::Format("Fehler: Im Spektrum '%s' passen Wellenlängen und Werte nicht zusammen (XVals: %zu, "
                                "YVals: %zu Einträge); es wurde ohne Punkte geladen.",
                                spectrumName.c_str(), xCount, yCount);
    if (nonFinite == 0)
        return {};
    // Positions as the user counts them, from 1.
    std::string shown;
    for (std::size_t position : positions)
        shown += (shown.empty() ? "" : ", ") + platform::Format("%zu", position + 1);
    // Example: 12 points left out, with the first 10 positions kept, yield ten 1-based numbers
    // followed by ", ...".
    if (nonFinite > positions.size())
        shown += ", ...";
    if (nonFinite == 1)
        return platform::Format(
            "Fehler: Im Spektrum '%s' wurde 1 Punkt ohne endliche Zahlenwerte ausgelassen (Punkt %s).",
            spectrumName.c_str(), shown.c_str());
    return platform::Format(
        "Fehler: Im Spektrum '%s' wurden %zu Punkte ohne endliche Zahlenwerte ausgelassen (Punkte %s).",
        spectrumName.c_str(), nonFinite, shown.c_str());
}
