#include "calculation/test_interpolator_core.h"

#include "calculation/calc_common.h"

#include <embrel/apriori_interpolator.h>

#include <algorithm>

namespace tinterp {

namespace {

std::string FirstElement(const std::string& path)
{
    return path.substr(0, path.find(':'));
}

// Each byte of the colour scaled by 1 - d.
COLORREF Darken(COLORREF colour, double d)
{
    COLORREF result = 0;
    for (int byte = 0; byte < 3; ++byte) {
        const double v = ((colour >> (8 * byte)) & 0xFF) * (1.0 - d);
        result |= static_cast<COLORREF>(std::clamp(v, 0.0, 255.0)) << (8 * byte);
    }
    return result;
}

// The rule as the library applies it: the channels in order, the normalisation last.
CSpekContainer RuleSystem(const Pass& pass, int gridPoints)
{
    CSpekContainer system;
    auto add = [&](const Spectrum& rule) {
        CMBTarget y(gridPoints, 0.0);
        for (int j = 0; j < gridPoints; ++j)
            y[j] = rule[j].y;
        system.AddSpek(y, rule.GetName());
    };
    for (const Spectrum* rule : pass.channelRules)
        add(*rule);
    if (pass.normRule)
        add(*pass.normRule);
    return system;
}

// One reconstruction from the responses a of repetition r and item: calibrated, with the
// item's noise, through the rule onto its grid (clamped zeros when the rule cannot apply).
std::unique_ptr<Spectrum> ReconstructOne(const Settings& s, const CSpekContainer& system, const Spectrum& grid,
                                         const Measurement& m, std::vector<double> a, int r, int item)
{
    const int gridPoints = grid.GetPointCount();
    if (m.calib && !m.transform.empty()) {
        CTarget out;
        m.calib->CorrectColors(CTarget(a), out);
        a = out.Values();
    }
    const std::size_t at = (static_cast<std::size_t>(r) * m.items + item) * m.channels;
    if (at + a.size() <= m.noise.size())
        for (std::size_t c = 0; c < a.size(); ++c)
            a[c] += m.noise[at + c] * a[c];
    std::vector<double> values(static_cast<std::size_t>(gridPoints));
    if (!ApplyInterpolSystem(system, a.data(), 1, static_cast<int>(a.size()), s.normed, s.lo, s.hi, values.data()))
        values.assign(values.size(), std::clamp(0.0, s.lo, s.hi));
    auto rec = std::make_unique<Spectrum>();
    for (int j = 0; j < gridPoints; ++j)
        rec->AddPoint(SPoint(grid[j].x, values[static_cast<std::size_t>(j)]));
    return rec;
}

// The name of a reconstruction: under the result group (and the pass's group), numbered
// by repetition when there are several.
std::string ResultName(const Settings& s, const Pass& pass, const Measurement& m, const std::string& leaf, int r)
{
    std::string name = s.grouped ? m.base + ":" + pass.group + ":" + leaf : m.base + ":" + leaf;
    if (s.messCount > 1)
        name += platform::Format("_%d", r + 1);
    calc::CleanGroupPath(name);
    return name;
}

// "GT_" + the first element of the target's name + ":" + its short name.
std::string TruthName(const Spectrum& target)
{
    std::string name = "GT_" + FirstElement(target.GetName()) + ":" + calc::ShortName(target.GetName());
    calc::CleanGroupPath(name);
    return name;
}

// The responses of the simulated channels to a target: per channel the sum over the points
// of channel times target.
std::vector<double> SimulatedResponses(const Measurement& m, const Spectrum& target)
{
    const int N = m.channels;
    const int P = static_cast<int>(m.simulated.empty() ? 0 : m.simulated[0]->GetPointCount());
    std::vector<double> a(static_cast<std::size_t>(N), 0.0);
    for (int c = 0; c < N; ++c)
        for (int i = 0; i < P && i < target.GetPointCount(); ++i)
            a[static_cast<std::size_t>(c)] += (*m.simulated[static_cast<std::size_t>(c)])[i].y * target[i].y;
    return a;
}

// The given responses reconstructed, then copies of the targets beside what stands at their
// names.
void ReconstructGiven(const Settings& s, const Pass& pass, const Measurement& m, const CSpekContainer& system,
                      std::vector<Filing>& out, calc::PointPoll* poll)
{
    const Spectrum& grid = *pass.rules[0];
    // The rule's grid once per channel and once for the result.
    const std::size_t work = static_cast<std::size_t>(grid.GetPointCount()) * (system.GetSpekCount() + 1);
    for (int r = 0; r < s.messCount; ++r)
        for (std::size_t i = 0; i < m.measured.size(); ++i) {
            auto rec = ReconstructOne(s, system, grid, m, m.measured[i].second, r, static_cast<int>(i));
            rec->SetName(ResultName(s, pass, m, m.measured[i].first, r));
            out.push_back({std::move(rec), true});
            if (calc::StepStopped(poll, work))
                return;
        }
    for (const Spectrum* target : m.targets) {
        auto copy = std::make_unique<Spectrum>(*target);
        copy->SetName(TruthName(*target));
        out.push_back({std::move(copy), false});
        if (calc::StepStopped(poll, static_cast<std::size_t>(target->GetPointCount())))
            return;
    }
}

// Each target measured by the simulated channels and reconstructed, followed by its ground
// truth on the rule's grid.
void ReconstructSimulated(const Settings& s, const Pass& pass, const Measurement& m, const CSpekContainer& system,
                          std::vector<Filing>& out, calc::PointPoll* poll)
{
    const Spectrum& grid = *pass.rules[0];
    const int gridPoints = grid.GetPointCount();
    // The measurement over the channels' points, then the rule's grid once per channel, for
    // the result and for the ground truth.
    const std::size_t measuring =
        m.simulated.empty() ? 0 : static_cast<std::size_t>(m.simulated[0]->GetPointCount()) * m.simulated.size();
    const std::size_t work = measuring + static_cast<std::size_t>(gridPoints) * (system.GetSpekCount() + 2);
    for (int r = 0; r < s.messCount; ++r)
        for (std::size_t t = 0; t < m.targets.size(); ++t) {
            const Spectrum& target = *m.targets[t];
            auto rec = ReconstructOne(s, system, grid, m, SimulatedResponses(m, target), r, static_cast<int>(t));
            rec->SetName(ResultName(s, pass, m, calc::ShortName(target.GetName()), r));
            rec->SetColor(Darken(target.GetColor(), m.darkening));
            auto truth = std::make_unique<Spectrum>();
            truth->SetName(TruthName(target));
            truth->SetColor(Darken(target.GetColor(), m.darkening));
            for (int j = 0; j < gridPoints; ++j)
                truth->AddPoint(SPoint(grid[j].x, target[j].y));
            out.push_back({std::move(rec), true});
            out.push_back({std::move(truth), true});
            if (calc::StepStopped(poll, work))
                return;
        }
}

} // namespace

std::vector<Filing> Reconstruct(const Settings& s, const Pass& pass, const Measurement& m, calc::PointPoll* poll)
{
    const CSpekContainer system = RuleSystem(pass, pass.rules[0]->GetPointCount());
    std::vector<Filing> out;
    if (calc::StepStopped(poll, static_cast<std::size_t>(pass.rules[0]->GetPointCount()) * system.GetSpekCount()))
        return out;
    if (m.responseMode)
        ReconstructGiven(s, pass, m, system, out, poll);
    else
        ReconstructSimulated(s, pass, m, system, out, poll);
    return out;
}

} // namespace tinterp
