/*
 * Decides whether a spectrum is kept for the algebraic selection or set aside, using figures of
 * its inner points and keywords in its name. ScreenInner leaves out five points at each end and
 * measures the maximum, then the count, mean and variance of the points above 1% of that maximum.
 * KeywordMarks matches ';'-separated keywords against the name. The ScreenSpectrum overloads
 * return true to keep a spectrum, or file a renamed copy into an unused group of the tree and
 * return false. PassesScreening tests a ScreeningRule without touching a tree.
 */
#include "calculation/spectrum_screening.h"

#include "calculation/calc_common.h"
#include "core/plain_text.h"

#include <algorithm>
#include <cfloat>
#include <memory>
#include <vector>

namespace calc {

namespace {

// Copies the y values into a vector sized to the point count; an empty spectrum gives an empty
// vector without its points being asked for.
std::vector<double> ValuesOf(const Spectrum& spectrum)
{
    std::vector<double> y(static_cast<std::size_t>(spectrum.GetPointCount()));
    if (!y.empty())
        spectrum.getYPointsAsArray(y.data());
    return y;
}

} // namespace

bool KeywordMarks(const std::string& keywords, const std::string& name)
{
    // Empty keywords, or the kNoKeywords marker, mark no name.
    if (keywords.empty() || keywords == kNoKeywords)
        return false;
    std::size_t start = 0;
    for (;;) {
        // find gives npos when no ';' follows, so min turns the last piece's end into the text's
        // size. Example: "ab;cd" with name "xcdx": piece "ab" misses, then "cd" matches.
        const std::size_t end = std::min(keywords.find(';', start), keywords.size());
        const std::string piece = trim(keywords.substr(start, end - start), kBlanks);
        // Pieces that are blank after trimming, as between ";;", are skipped so they cannot match
        // every name.
        if (!piece.empty() && name.find(piece) != std::string::npos)
            return true;
        if (end == keywords.size())
            return false;
        start = end + 1;
    }
}

InnerStatistics ScreenInner(std::span<const double> y)
{
    InnerStatistics s;
    // Signed size, so that n - 6 stays negative for short spectra instead of wrapping round.
    const auto n = static_cast<std::ptrdiff_t>(y.size());
    s.maximum = -DBL_MAX;
    // Five points at each end are left out: for n = 20 only indices 5 to 14 count.
    for (std::ptrdiff_t j = 5; j <= n - 6; ++j)
        s.maximum = y[j] > s.maximum ? y[j] : s.maximum;
    // With 10 points or fewer the inner range is empty, the maximum stays -DBL_MAX and no point is
    // counted.
    if (n - 5 <= 5)
        return s;
    double sum = 0, squares = 0;
    for (std::ptrdiff_t j = 5; j <= n - 6; ++j) {
        // Only points above 1% of the inner maximum enter the figures: with a maximum of 200, a
        // point must exceed 2.
        if (y[j] > 0.01 * s.maximum) {
            ++s.count;
            sum += y[j];
            squares += y[j] * y[j];
        }
    }
    if (s.count > 0) {
        s.mean = sum / s.count;
        // Population variance as the mean of squares minus the squared mean: values 2 and 4 give
        // 10 - 9 = 1.
        s.variance = squares / s.count - s.mean * s.mean;
    }
    return s;
}

bool ScreenSpectrum(SpectrumTree& tree, const Spectrum& spectrum, double threshold, const std::string& keywords,
                    const std::string& unusedGroup)
{
    // A spectrum is kept only when no keyword marks it and its variance exceeds the threshold;
    // this overload looks at neither the maximum nor the count.
    if (!KeywordMarks(keywords, spectrum.GetName()) && threshold < ScreenInner(ValuesOf(spectrum)).variance)
        return true;
    auto copy = std::make_unique<Spectrum>(spectrum);
    // The copy goes to unusedGroup with a ':' added before the full name, and the cleaned name is
    // the one set on the copy.
    std::string name = unusedGroup + ":" + spectrum.GetName();
    CleanGroupPath(name);
    copy->SetName(name);
    FileSpectrum(tree, std::move(copy));
    return false;
}

ScreeningFigures MeasureForScreening(const Spectrum& spectrum, const std::string& keywords)
{
    const InnerStatistics inner = ScreenInner(ValuesOf(spectrum));
    ScreeningFigures figures;
    figures.maximum = inner.maximum;
    figures.variance = inner.variance;
    figures.count = inner.count;
    figures.marked = KeywordMarks(keywords, spectrum.GetName());
    return figures;
}

bool PassesScreening(const Spectrum& spectrum, const ScreeningRule& rule)
{
    const ScreeningFigures f = MeasureForScreening(spectrum, rule.keywords);
    // A spectrum with no counted inner point fails at once, whatever the limits.
    return f.count > 0 && f.maximum > rule.maxLimit && f.variance > rule.varianceLimit && !f.marked;
}

bool ScreenSpectrum(SpectrumTree& tree, const Spectrum& spectrum, const ScreeningRule& rule)
{
    if (PassesScreening(spectrum, rule))
        return true;
    auto copy = std::make_unique<Spectrum>(spectrum);
    // The group is joined without a separator here, so rule.unusedGroup carries its own ':';
    // fullName picks the full or the shortened name.
    std::string name = rule.unusedGroup + (rule.fullName ? spectrum.GetName() : ShortName(spectrum.GetName()));
    CleanGroupPath(name);
    copy->SetName(name);
    // Whatever already stands at that name is removed first, so the filed copy takes its place.
    tree.DeleteInserters(name);
    FileSpectrum(tree, std::move(copy));
    return false;
}

} // namespace calc
