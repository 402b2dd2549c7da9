/*
 * Fits LED models and per-target drive values to target spectra by least squares. Setup collects
 * the models, the targets and the weight spectra on the current grid. It lays out the parameter
 * vector p: first every model's fit parameters, then, for each target, one entry per channel whose
 * square is that channel's drive. ComputeResiduals and ComputeJacobian are reached through static
 * callbacks with the fitter as context. They write q into the models, prepare drives, temperatures
 * and samples per target, and shape the model-minus-target difference by the chosen function. Fit
 * needs Setup first; it runs the optimiser and can follow with a second pass over
 * observer-weighted target spectra.
 */
#include "engine/led_fitter.h"

#include "engine/engine_log.h"
#include "engine/grid.h"
#include "engine/led_array.h"
#include "engine/led_model.h"
#include "platform/random.h"

#include <simd/vectors.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Copies src's spectra into dst, which is cleared first.
void CopySpectra(SpectraSet& dst, const SpectraSet& src)
{
    dst.Clear();
    for (int i = 0; i < src.GetCount(); ++i)
        dst.AddSpectrum(src.GetName(i), src.GetSpectrum(i));
}

using simd::Pair;

// exp(-((λ - 0.55)/a)²), with the limit 1 at λ = 0.55 for a = 0.
double CentreWeight(double wavelength, double a)
{
    // For a = 0, z is 0/0 = NaN only at 0.55, which gives 1. Elsewhere z is ±inf and the weight
    // exp(-inf) is 0.
    const double z = (wavelength - 0.55) / a;
    return std::isnan(z) ? 1.0 : std::exp(-z * z);
}

} // namespace

// The spectra are copied into this object's own sets, which are cleared first.
void LEDFitterSettings::Assign(const LEDFitterSettings& other)
{
    if (&other == this)
        return;
    FunctionParam = other.FunctionParam;
    OptimizationFunction = other.OptimizationFunction;
    Options = other.Options;
    CopySpectra(TargetSpecs, other.TargetSpecs);
    CopySpectra(ObserverSpecs, other.ObserverSpecs);
    AddTargetDrivenOptimization = other.AddTargetDrivenOptimization;
}

// By default the fitter points at its own thermal model and settings.
LEDFitter::LEDFitter() : thermal(&ownThermal), settings(&ownSettings) {}

LEDFitter::~LEDFitter() = default;

void LEDFitter::Setup(LEDArray* array, const SpectraSet* targetSet, const SpectraSet* weightSet)
{
    // Everything is cleared first. With no LEDs the fitter ends up with no models; with no targets
    // it keeps the models but allocates nothing, and Fit refuses.
    models.clear();
    targets.clear();
    weights.clear();
    channelModel.clear();
    channelIndex.clear();
    channelCount = fitCount = pointCount = 0;
    p.reset();
    r.reset();

    if (!array || array->GetCount() == 0)
        return;
    for (int i = 0; i < array->GetCount(); ++i)
        models.push_back(array->GetLED(i));
    if (!targetSet || targetSet->GetCount() == 0)
        return;

    const int points = GridPointCount();
    const bool weighted = weightSet && weightSet->GetCount() > 0;
    // Targets and weights must have the grid's point count. The log shows the count of the first
    // set that differs.
    if (targetSet->PointCount != points || (weighted && weightSet->PointCount != points)) {
        EngineLog("Ziel- oder Gewichtungsspektren passen nicht zum Wellenlängenraster (%d statt %d Punkte)",
                  targetSet->PointCount != points ? targetSet->PointCount : weightSet->PointCount, points);
        return;
    }
    for (int i = 0; i < targetSet->GetCount(); ++i)
        targets.push_back(targetSet->GetSpectrum(i));
    if (weighted)
        for (int i = 0; i < weightSet->GetCount(); ++i)
            weights.push_back(weightSet->GetSpectrum(i));

    // The grid is stored so that PrepareTarget can tell whether the global grid has since changed
    // and the models' cached samples no longer fit.
    gridStart = XStart;
    gridEnd = XEnd;
    gridStep = XStep;
    pointCount = points;
    for (LEDModel* model : models) {
        fitCount += model->GetFitParameterCount();
        for (int j = 0; j < model->GetChannelCount(); ++j) {
            channelModel.push_back(model);
            channelIndex.push_back(j);
        }
    }
    channelCount = static_cast<int>(channelModel.size());
    const int T = GetTargetCount();
    const int N = pointCount * T;
    // For 2 LEDs with 3 fit parameters each, 4 channels in all and 2 targets of 401 points: m = 6
    // + 8 = 14 and N = 802.
    const int m = fitCount + channelCount * T;

    p.reset(MatAlloc(m, 1));
    ReadModelParameters();
    // Drive entries start at sqrt(0.5), so every initial drive is 0.5.
    for (int i = fitCount; i < m; ++i)
        p[i] = std::sqrt(0.5);

    r.reset(MatAlloc(N, 1));
    omega.reset(MatAlloc(pointCount, 1));
    // omega is the sum of the weight spectra, or all ones when there are no weights.
    MatFill(omega, weights.empty() ? 1.0 : 0.0);
    for (LSMatrix w : weights)
        MatAdd(omega, omega, w);
    spectrum.reset(MatAlloc(pointCount, 1));
    residual0.reset(MatAlloc(N, 1));
    jacobian0.reset(); // allocated by the second pass, the only one that needs it
    jacobian1.reset();
    dSdT.clear();
    samples.assign(static_cast<std::size_t>(channelCount), nullptr);
    ownSamples.clear();
    drives.assign(static_cast<std::size_t>(channelCount), 0.0);
    temperatures.assign(static_cast<std::size_t>(channelCount), 298.15);
    dTdd.assign(static_cast<std::size_t>(channelCount) * channelCount, 0.0);
    tdResidual.reset();
}

double LEDFitter::GetDriveValue(int channel, int target) const
{
    if (!p || channel < 0 || channel >= channelCount || target < 0 || target >= GetTargetCount())
        return 0.0;
    // The drive is x², so it is never negative, whatever the optimiser writes into p.
    const double x = p[fitCount + target * channelCount + channel];
    return x * x;
}

void LEDFitter::GetDriveValues(int target, std::vector<double>& out) const
{
    out.clear();
    for (int a = 0; a < channelCount; ++a)
        out.push_back(GetDriveValue(a, target));
}

void LEDFitter::WriteModelParameters(LSMatrix q)
{
    if (fitCount == 0)
        return;
    int k = 0;
    for (LEDModel* model : models)
        for (int i = 0; i < model->GetFitParameterCount(); ++i)
            model->SetFitParameter(i, q[k++]);
}

void LEDFitter::ReadModelParameters()
{
    int k = 0;
    for (LEDModel* model : models)
        for (int i = 0; i < model->GetFitParameterCount(); ++i)
            p[k++] = model->GetFitParameter(i);
}

void LEDFitter::PrepareTarget(int t, LSMatrix q)
{
    const double* d = q + fitCount + t * channelCount;
    for (int a = 0; a < channelCount; ++a)
        drives[static_cast<std::size_t>(a)] = d[a] * d[a];
    // Cached grid samples are used only while the grid is the one stored at Setup. Otherwise, or
    // when no cache is available, the channel is sampled into ownSamples, which is allocated once
    // for all channels.
    const bool globalGrid = gridStart == XStart && gridEnd == XEnd && gridStep == XStep;
    for (int a = 0; a < channelCount; ++a) {
        const std::size_t aa = static_cast<std::size_t>(a);
        // All drives are set before this loop because a channel's temperature can depend on every
        // drive.
        const double T = thermal->GetTemperature(a, drives.data());
        temperatures[aa] = T;
        LEDModel* model = channelModel[aa];
        samples[aa] = globalGrid ? model->GetGridSamples(T, channelIndex[aa]) : nullptr;
        if (samples[aa])
            continue;
        if (ownSamples.size() != samples.size()) {
            ownSamples.clear();
            for (int c = 0; c < channelCount; ++c)
                ownSamples.emplace_back(pointCount, 1);
        }
        model->SampleChannel(ownSamples[aa], gridStart, gridEnd, gridStep, T, channelIndex[aa]);
        samples[aa] = ownSamples[aa];
    }
}

void LEDFitter::ComputeModelSpectrum(LSMatrix s, int target, LSMatrix q)
{
    if (!q)
        q = p;
    // A null q means p, and s needs at least pointCount rows.
    if (!q || target < 0 || target >= GetTargetCount() || MatRows(s) < pointCount)
        return;
    // The parameters are written into the models before sampling because the samples depend on
    // them.
    WriteModelParameters(q);
    PrepareTarget(target, q);
    // s[j] = (0 + d0 x0[j] + d1 x1[j] + ...) x omega[j], channel by channel; eight rows at a
    // time stay in registers while the channels are added.
    int j = 0;
    // Four pairs hold eight rows. The loads and stores go through memcpy, so the sample, omega and
    // output pointers need no special alignment.
    for (; j + 8 <= pointCount; j += 8) {
        Pair sum[4] = {};
        for (int a = 0; a < channelCount; ++a) {
            const double* x = samples[static_cast<std::size_t>(a)] + j;
            const double d = drives[static_cast<std::size_t>(a)];
            for (int l = 0; l < 4; ++l) {
                Pair v;
                __builtin_memcpy(&v, x + 2 * l, sizeof v);
                sum[l] += d * v;
            }
        }
        for (int l = 0; l < 4; ++l) {
            Pair w;
            __builtin_memcpy(&w, omega.get() + j + 2 * l, sizeof w);
            sum[l] *= w;
            __builtin_memcpy(s + j + 2 * l, &sum[l], sizeof sum[l]);
        }
    }
    for (; j < pointCount; ++j) {
        double sum = 0.0;
        for (int a = 0; a < channelCount; ++a)
            sum += drives[static_cast<std::size_t>(a)] * samples[static_cast<std::size_t>(a)][j];
        s[j] = sum * omega[j];
    }
}

void LEDFitter::TargetResidual(int t, LSMatrix q, double* r0)
{
    // The model spectrum carries the weight omega but the target does not, so the residual is
    // omega * model - target.
    ComputeModelSpectrum(spectrum, t, q);
    const double* target = targets[static_cast<std::size_t>(t)];
    for (int j = 0; j < pointCount; ++j)
        r0[j] = spectrum[j] - target[j];
}

void LEDFitter::TargetJacobian(int t, LSMatrix q, LSMatrix J)
{
    const int m = MatRows(p);
    WriteModelParameters(q);
    PrepareTarget(t, q);
    // Rows for target t start at t * pointCount * m and are zeroed first. Only the fit columns and
    // target t's drive columns are set, so the drive columns of other targets stay 0.
    double* rows = J + static_cast<std::size_t>(t) * pointCount * m;
    std::fill_n(rows, static_cast<std::size_t>(pointCount) * m, 0.0);

    // Model fit parameters: the channels of their LED at their drives and temperatures.
    int col = 0;
    int firstChannel = 0;
    for (LEDModel* model : models) {
        // Fit parameter i touches only its own LED's channels. col advances in the same order in
        // which WriteModelParameters reads q.
        for (int i = 0; i < model->GetFitParameterCount(); ++i, ++col) {
            for (int c = 0; c < model->GetChannelCount(); ++c) {
                const std::size_t a = static_cast<std::size_t>(firstChannel + c);
                for (int j = 0; j < pointCount; ++j) {
                    const double lambda = gridStart + j * gridStep;
                    rows[static_cast<std::size_t>(j) * m + col] +=
                        omega[j] * drives[a] * model->GetFitDerivative(i, lambda, temperatures[a], c);
                }
            }
        }
        firstChannel += model->GetChannelCount();
    }

    // Temperature term: only when some channel's temperature depends on a drive value.
    bool thermalTerm = false;
    for (int h = 0; h < channelCount; ++h)
        for (int k = 0; k < channelCount; ++k) {
            // dTdd[h][k] = dT_h/dd_k. When every entry is 0, the temperature term is skipped.
            const double v = thermal->GetTemperatureDerivative(h, k, drives.data());
            dTdd[static_cast<std::size_t>(h) * channelCount + k] = v;
            thermalTerm = thermalTerm || v != 0.0;
        }
    if (thermalTerm) {
        if (dSdT.size() != samples.size()) {
            dSdT.clear();
            for (int a = 0; a < channelCount; ++a)
                dSdT.emplace_back(pointCount, 1);
        }
        for (int h = 0; h < channelCount; ++h) {
            const std::size_t hh = static_cast<std::size_t>(h);
            // dSdT[h] holds channel h's derivative from GetDerivative, asked with index -1 at its
            // temperature, times its drive.
            for (int j = 0; j < pointCount; ++j)
                dSdT[hh][j] = drives[hh] * channelModel[hh]->GetDerivative(-1, gridStart + j * gridStep, temperatures[hh],
                                                                           channelIndex[hh]);
        }
    }

    // Drive parameters of target t.
    const double* d = q + fitCount + t * channelCount;
    // By the chain rule with d_k = x_k², the column for drive k is omega * 2x_k * (S_k + sum over
    // h of dSdT_h * dT_h/dd_k).
    for (int k = 0; k < channelCount; ++k) {
        const int column = fitCount + t * channelCount + k;
        const double* sample = samples[static_cast<std::size_t>(k)];
        for (int j = 0; j < pointCount; ++j) {
            double value = sample[j];
            if (thermalTerm)
                for (int h = 0; h < channelCount; ++h)
                    value += dSdT[static_cast<std::size_t>(h)][j] * dTdd[static_cast<std::size_t>(h) * channelCount + k];
            rows[static_cast<std::size_t>(j) * m + column] = omega[j] * 2.0 * d[k] * value;
        }
    }
}

bool LEDFitter::ComputeResiduals(LSMatrix out, LSMatrix q)
{
    const int fn = settings->OptimizationFunction;
    // Refuses when there are no targets, when the function is not 0 to 4, or when out is shorter
    // than r.
    if (targets.empty() || fn < 0 || fn > 4 || MatRows(out) < MatRows(r))
        return false;
    const double a = settings->FunctionParam;
    // Function 0's residuals are the rows themselves.
    double* rows = fn == 0 ? out : residual0.get();
    for (int t = 0; t < GetTargetCount(); ++t)
        TargetResidual(t, q, rows + static_cast<std::size_t>(t) * pointCount);
    if (fn == 0)
        return true;
    for (int t = 0; t < GetTargetCount(); ++t) {
        const double* target = targets[static_cast<std::size_t>(t)];
        for (int j = 0; j < pointCount; ++j) {
            const int row = t * pointCount + j;
            const double r0 = residual0[row];
            // The target is floored at 1e-6, so zero or negative targets never cause a division by
            // 0.
            const double relative = r0 / std::max(target[j], 1e-6);
            switch (fn) {
            case 0:
                out[row] = r0;
                break;
            case 1:
                out[row] = relative;
                break;
            case 2: {
                const double g = CentreWeight(gridStart + j * gridStep, a);
                double tau = target[j];
                // tau keeps the target's sign but is at least 1e-4 in size: a target of 0 gives
                // tau = 1e-4, and -1e-5 gives -1e-4.
                if (std::fabs(tau) < 1e-4)
                    tau = tau < 0.0 ? -1e-4 : 1e-4;
                // Where g is near 1, near 0.55, the error stays absolute. Farther away it is
                // scaled more and more by 1/tau.
                out[row] = r0 * g * (g + (1.0 - g) / tau);
                break;
            }
            case 3:
                out[row] = a * r0 + (1.0 - a) * relative;
                break;
            case 4:
                // The log drops the sign of r0. Its Jacobian factor puts the sign back.
                out[row] = std::log(a * std::fabs(r0) + 1.0);
                break;
            }
        }
    }
    return true;
}

bool LEDFitter::ComputeJacobian(LSMatrix J, LSMatrix q)
{
    const int fn = settings->OptimizationFunction;
    const int m = MatRows(p);
    if (targets.empty() || fn < 0 || fn > 4 || MatRows(J) != MatRows(r) || MatCols(J) != m)
        return false;
    const double a = settings->FunctionParam;
    for (int t = 0; t < GetTargetCount(); ++t)
        TargetJacobian(t, q, J);
    // The plain Jacobian rows are then scaled by the derivative of the same shaping. Only function
    // 4 depends on r0, so only that function recomputes residual0 at q.
    if (fn == 0)
        return true;
    if (fn == 4)
        for (int t = 0; t < GetTargetCount(); ++t)
            TargetResidual(t, q, residual0 + static_cast<std::size_t>(t) * pointCount);
    for (int t = 0; t < GetTargetCount(); ++t) {
        const double* target = targets[static_cast<std::size_t>(t)];
        for (int j = 0; j < pointCount; ++j) {
            const int row = t * pointCount + j;
            const double relative = 1.0 / std::max(target[j], 1e-6);
            double factor = 1.0;
            switch (fn) {
            case 1:
                factor = relative;
                break;
            case 2: {
                const double g = CentreWeight(gridStart + j * gridStep, a);
                double tau = target[j];
                if (std::fabs(tau) < 1e-4)
                    tau = tau < 0.0 ? -1e-4 : 1e-4;
                factor = g * (g + (1.0 - g) / tau);
                break;
            }
            case 3:
                factor = a + (1.0 - a) * relative;
                break;
            case 4: {
                const double r0 = residual0[row];
                factor = a / (a * std::fabs(r0) + 1.0);
                // The derivative of log(a|r0| + 1) is a / (a|r0| + 1) times the sign of r0. At r0
                // = 0 the positive branch is used.
                if (r0 < 0.0)
                    factor = -factor;
                break;
            }
            }
            double* line = J + static_cast<std::size_t>(row) * m;
            for (int c = 0; c < m; ++c)
                line[c] *= factor;
        }
    }
    return true;
}

int LEDFitter::TargetDrivenRowCount() const
{
    const SpectraSet& T = settings->TargetSpecs;
    const SpectraSet& O = settings->ObserverSpecs;
    if (T.GetCount() == 0 || O.GetCount() == 0 || targets.empty())
        return 0;
    if (T.PointCount != pointCount || O.PointCount != pointCount) {
        EngineLog("Zielvorgaben oder Beobachter passen nicht zum Wellenlängenraster - zielgetriebene Optimierung entfällt");
        return 0;
    }
    // 3 target-driven spectra, 3 observers and 2 targets give 18 rows. A count of 0 turns the
    // second pass off.
    return T.GetCount() * O.GetCount() * GetTargetCount();
}

bool LEDFitter::ComputeTargetDrivenResiduals(LSMatrix out, LSMatrix q)
{
    const int K = TargetDrivenRowCount();
    if (K == 0 || MatRows(out) < K)
        return false;
    const SpectraSet& T = settings->TargetSpecs;
    const SpectraSet& O = settings->ObserverSpecs;
    const int nT = T.GetCount();
    const int nO = O.GetCount();
    for (int t = 0; t < GetTargetCount(); ++t) {
        ComputeModelSpectrum(spectrum, t, q);
        // Each row compares MatDot3 of the model spectrum, which carries omega, with MatDot3 of
        // the unweighted target, both taken with T_j and O_k.
        for (int j = 0; j < nT; ++j)
            for (int k = 0; k < nO; ++k)
                out[(t * nT + j) * nO + k] =
                    MatDot3(spectrum, T.GetSpectrum(j), O.GetSpectrum(k)) -
                    MatDot3(targets[static_cast<std::size_t>(t)], T.GetSpectrum(j), O.GetSpectrum(k));
    }
    return true;
}

bool LEDFitter::ComputeTargetDrivenJacobian(LSMatrix J, LSMatrix q)
{
    const int K = TargetDrivenRowCount();
    const int m = MatRows(p);
    if (K == 0 || MatRows(J) != K || MatCols(J) != m)
        return false;
    const SpectraSet& T = settings->TargetSpecs;
    const SpectraSet& O = settings->ObserverSpecs;
    const int nT = T.GetCount();
    const int nO = O.GetCount();
    // jacobian0 holds the plain Jacobian. It is allocated on first use and again whenever r or p
    // change size.
    if (jacobian0.rows() != MatRows(r) || jacobian0.cols() != m)
        jacobian0.reset(MatAlloc(MatRows(r), m));
    if (!jacobian0)
        return false;
    for (int t = 0; t < GetTargetCount(); ++t)
        TargetJacobian(t, q, jacobian0);
    for (int t = 0; t < GetTargetCount(); ++t)
        for (int j = 0; j < nT; ++j)
            for (int k = 0; k < nO; ++k) {
                const LSMatrix Tj = T.GetSpectrum(j);
                const LSMatrix Ok = O.GetSpectrum(k);
                double* line = J + static_cast<std::size_t>((t * nT + j) * nO + k) * m;
                std::fill_n(line, m, 0.0);
                for (int l = 0; l < pointCount; ++l) {
                    // Row (t, j, k) is the sum over points l of T_j[l] * O_k[l] times the plain
                    // Jacobian row of that point.
                    const double w = Tj[l] * Ok[l];
                    const double* source = jacobian0 + static_cast<std::size_t>(t * pointCount + l) * m;
                    for (int c = 0; c < m; ++c)
                        line[c] += w * source[c];
                }
            }
    return true;
}

void LEDFitter::ResidualCallback(LSMatrix out, LSMatrix q, void* context)
{
    // The bool result is dropped, so on a refused call out keeps its previous contents.
    static_cast<LEDFitter*>(context)->ComputeResiduals(out, q);
}

void LEDFitter::JacobianCallback(LSMatrix J, LSMatrix q, void* context)
{
    static_cast<LEDFitter*>(context)->ComputeJacobian(J, q);
}

void LEDFitter::TargetDrivenResidualCallback(LSMatrix out, LSMatrix q, void* context)
{
    static_cast<LEDFitter*>(context)->ComputeTargetDrivenResiduals(out, q);
}

void LEDFitter::TargetDrivenJacobianCallback(LSMatrix J, LSMatrix q, void* context)
{
    static_cast<LEDFitter*>(context)->ComputeTargetDrivenJacobian(J, q);
}

void LEDFitter::IterationCallback(void* context, int flag)
{
    auto* fitter = static_cast<LEDFitter*>(context);
    if (!fitter->eventHandler)
        return;
    // The current p is written into the models before each report so the handler sees the latest
    // parameters.
    fitter->WriteModelParameters(fitter->p);
    fitter->eventHandler->OnProgress(fitter, flag);
}

// Returns -1 for a refused or non-finite fit. Otherwise it returns the sum of squared residuals of
// the last pass that ran.
double LEDFitter::Fit()
{
    if (models.empty()) {
        EngineLog("Es wurden keine LEDs angegeben - Fitting wird abgebrochen !!!");
        return -1.0;
    }
    if (targets.empty()) {
        EngineLog("Es wurden keine Zielspektren angegeben - Fitting wird abgebrochen !!!");
        return -1.0;
    }
    // Reading the parameters again lets the fit start from any model changes made since Setup.
    ReadModelParameters();
    const int fn = settings->OptimizationFunction;
    if (fn < 0 || fn > 4) {
        EngineLog("Optimierungsziel Nr. %d nicht bekannt!", fn);
        return -1.0;
    }
    OptimizeLeastSquares(&ResidualCallback, &JacobianCallback, p, r, this, &settings->Options, &IterationCallback);
    WriteModelParameters(p);
    double result = MatSumOfSquares(r);

    if (settings->AddTargetDrivenOptimization) {
        const int K = TargetDrivenRowCount();
        if (K > 0) {
            if (tdResidual.rows() != K)
                tdResidual.reset(MatAlloc(K, 1));
            // The second pass starts from the first pass's p and shares the same optimiser options
            // and progress callback.
            OptimizeLeastSquares(&TargetDrivenResidualCallback, &TargetDrivenJacobianCallback, p, tdResidual, this,
                                 &settings->Options, &IterationCallback);
            WriteModelParameters(p);
            result = MatSumOfSquares(tdResidual);
        }
    }
    return std::isfinite(result) ? result : -1.0;
}

void GenerateRandomSpectra(LSMatrix target, LEDArray& leds, SpectraSet& out, int count, const std::string& baseName)
{
    SpectraSet targetSet;
    targetSet.AddSpectrum(baseName, target);
    LEDFitter fitter;
    fitter.Setup(&leds, &targetSet, nullptr);
    fitter.Fit();
    std::vector<double> d;
    // The fitted drives of target 0 in channel order. Every entry is 0 when Setup allocated no
    // parameters.
    for (int a = 0; a < leds.GetChannelCount(); ++a)
        d.push_back(fitter.GetDriveValue(a, 0));

    EngineLog("Erzeuge Zufalls-Spektren...");
    // With count <= 0 the function returns after the fit and leaves out untouched.
    if (count <= 0)
        return;
    ConstantThermalModel thermal;
    LSMatrixHandle work(GridPointCount(), 1);
    out.Clear();
    const auto scaled = [&d](double f) {
        std::vector<double> v = d;
        for (double& x : v)
            x *= f;
        return v;
    };

    EngineLog("Erzeuge Minimal-Spektrum");
    // The minimum and maximum spectra use no thermal model, so every channel is sampled at 298.15.
    leds.ComputeSpectrum(work, scaled(0.5), nullptr);
    out.AddSpectrum(baseName + "_MinSpec", work);
    EngineLog("Erzeuge Maximal-Spektrum");
    leds.ComputeSpectrum(work, scaled(1.2), nullptr);
    out.AddSpectrum(baseName + "_MaxSpec", work);
    for (int f = 0; f < count; ++f) {
        EngineLog("Spektrum %d von %d", f + 1, count);
        // One temperature is drawn for all channels of each spectrum: 298.15 plus 80 times
        // RandUnit.
        thermal.SetTemperature(platform::RandUnit() * 80.0 + 298.15);
        std::vector<double> v = d;
        for (double& x : v)
            x *= platform::RandUnit() * 0.7 + 0.5;
        leds.ComputeSpectrum(work, v, &thermal);
        char suffix[32];
        std::snprintf(suffix, sizeof suffix, "_RandomSpec_%04d", f);
        out.AddSpectrum(baseName + suffix, work);
    }
}
