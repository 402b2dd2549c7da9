#include "engine/optimizer.h"

#include "engine/engine_log.h"

#include <algorithm>
#include <cmath>

namespace {

// trial = p + step * d, over p's elements.
void StepFrom(LSMatrix trial, LSMatrix p, double step, LSMatrix d, int m)
{
    for (int i = 0; i < m; ++i)
        trial[i] = p[i] + step * d[i];
}

// A = JᵀJ (m x m, symmetric: the upper half is summed, then mirrored) and g = -Jᵀr, with J
// read row by row. Zero elements of J (other targets' columns) are skipped.
void NormalEquations(LSMatrix A, LSMatrix g, LSMatrix J, LSMatrix r, int n, int m)
{
    double* __restrict a = A;
    double* __restrict gg = g;
    std::fill_n(a, static_cast<std::size_t>(m) * m, 0.0);
    std::fill_n(gg, m, 0.0);
    for (int k = 0; k < n; ++k) {
        const double* __restrict row = J + static_cast<std::size_t>(k) * m;
        const double rk = r[k];
        for (int i = 0; i < m; ++i) {
            const double x = row[i];
            if (x == 0.0)
                continue;
            gg[i] -= x * rk;
            double* __restrict ai = a + static_cast<std::size_t>(i) * m;
            for (int j = i; j < m; ++j)
                ai[j] += x * row[j];
        }
    }
    for (int i = 0; i < m; ++i)
        for (int j = 0; j < i; ++j)
            a[static_cast<std::size_t>(i) * m + j] = a[static_cast<std::size_t>(j) * m + i];
}

bool SameVector(LSMatrix a, LSMatrix b, int m)
{
    for (int i = 0; i < m; ++i)
        if (a[i] != b[i])
            return false;
    return true;
}

// One run: the problem, its work matrices and what carries over from one iteration to the
// next (the damping k, the search's step length, the sums of squares of the progress test).
class Run {
public:
    Run(ResidualFunction residualFn, JacobianFunction jacobianFn, LSMatrix p, LSMatrix r, void* context,
        const OptimizerOptions& o)
        : m_residualFn(residualFn), m_jacobianFn(jacobianFn), m_p(p), m_r(r), m_context(context), m_o(o),
          m_m(MatRows(p)), m_n(MatRows(r)), m_J(m_n, m_m), m_A(m_m, m_m), m_L(m_m, m_m), m_d(m_m, 1),
          m_y(m_m, 1), m_g(m_m, 1), m_trialP(m_m, 1), m_trialR(m_n, 1)
    {
    }

    // The stopping test before each iteration, on the previous one's relative decrease: true
    // after ConvergenceSteps in a row below MinConvergence. The first iteration counts as
    // progress, a non-finite decrease as none.
    bool Converged()
    {
        const double rel = m_first ? 1.0 : (m_prevSS > 0.0 ? (m_prevSS - m_lastSS) / m_prevSS : 0.0);
        m_first = false;
        if (!(rel >= m_o.MinConvergence))
            return ++m_noProgress >= m_o.ConvergenceSteps;
        m_noProgress = 0;
        return false;
    }

    // r and J at p; returns the sum of squares there.
    double EvaluateAtP()
    {
        m_residualFn(m_r, m_p, m_context);
        m_jacobianFn(m_J, m_p, m_context);
        m_prevSS = MatSumOfSquares(m_r);
        return m_prevSS;
    }

    // d = (JᵀJ + kI)⁻¹(−Jᵀr) through the Cholesky factor. False, with k raised, when the
    // factorisation fails.
    bool SolveDirection()
    {
        NormalEquations(m_A, m_g, m_J, m_r, m_n, m_m);
        MatAddDiagonal(m_A, m_k);
        if (!MatCholesky(m_L, m_A)) {
            m_k += m_o.KUpsizeOffset;
            return false;
        }
        MatSolveLower(m_y, m_L, m_g);
        MatSolveLowerTransposed(m_d, m_L, m_y);
        return true;
    }

    // One step along d from p, whose sum of squares is S: a Gauss-Newton step while k is at 0,
    // otherwise a search, after which k falls. False: the run ends.
    bool Step(double S)
    {
        if (m_k <= 1e-6) {
            GaussNewtonStep(S);
            return true;
        }
        if (!Search(S))
            return false;
        m_k -= m_o.KDownsizeOffset;
        if (m_k < 0.0)
            m_k = 0.0;
        return true;
    }

private:
    // Sum of squares of the residuals at trialP (into trialR).
    double Evaluate()
    {
        m_residualFn(m_trialR, m_trialP, m_context);
        return MatSumOfSquares(m_trialR);
    }

    // p + d, taken when it lowers the sum of squares; otherwise k rises.
    void GaussNewtonStep(double S)
    {
        StepFrom(m_trialP, m_p, 1.0, m_d, m_m);
        m_lastSS = Evaluate();
        if (m_lastSS < S) {
            MatCopy(m_p, m_trialP);
            m_k = 0.0;
        } else {
            m_k += m_o.KUpsizeOffset;
        }
    }

    // Search along the damped direction, scaled to length 1, with the step length carried
    // over. A zero or non-finite direction ends the run.
    bool Search(double S)
    {
        const double dd = MatSumOfSquares(m_d);
        if (dd < m_o.MinGradient || !(dd > 0.0) || !std::isfinite(dd))
            return false;
        MatScale(m_d, m_d, 1.0 / std::sqrt(dd));

        StepFrom(m_trialP, m_p, m_step, m_d, m_m);
        m_lastSS = Evaluate();
        if (m_lastSS < S) {
            Grow(S);
            return true;
        }
        return Shrink(S);
    }

    // The trial lowered S: accept it and try a longer step from the new point, as long as
    // that lowers the sum again.
    void Grow(double S)
    {
        double len = m_step;
        do {
            MatCopy(m_p, m_trialP);
            m_step = len;
            S = m_lastSS;
            len *= m_o.StepUpsizeFactor;
            StepFrom(m_trialP, m_p, len, m_d, m_m);
            m_lastSS = Evaluate();
        } while (m_step <= m_o.MaxStep && m_lastSS < S);
        m_lastSS = S;
    }

    // Shrinking from the unchanged p until a step lowers S, which is taken. False: the run
    // ends, as the step fell below MinStep, stopped shrinking, reached 0 or no longer moves p.
    bool Shrink(double S)
    {
        do {
            const double shorter = m_step * m_o.StepDownsizeFactor;
            const bool stuck = !(shorter < m_step) || !(shorter > 0.0);
            m_step = shorter;
            StepFrom(m_trialP, m_p, m_step, m_d, m_m);
            if (stuck || m_step < m_o.MinStep || SameVector(m_trialP, m_p, m_m))
                return false;
            m_lastSS = Evaluate();
        } while (!(m_lastSS < S));
        MatCopy(m_p, m_trialP);
        return true;
    }

    const ResidualFunction m_residualFn;
    const JacobianFunction m_jacobianFn;
    const LSMatrix m_p;
    const LSMatrix m_r;
    void* const m_context;
    const OptimizerOptions& m_o;
    const int m_m;
    const int m_n;
    LSMatrixHandle m_J, m_A, m_L, m_d, m_y, m_g, m_trialP, m_trialR;

    double m_k = 0.0;
    double m_step = 0.01;
    double m_lastSS = 0.0;
    double m_prevSS = 1.0;
    int m_noProgress = 0;
    bool m_first = true;
};

} // namespace

void OptimizeLeastSquares(ResidualFunction residualFn, JacobianFunction jacobianFn, LSMatrix p, LSMatrix r,
                          void* context, const OptimizerOptions* options, IterationFunction iterationFn)
{
    const OptimizerOptions defaults;
    const OptimizerOptions& o = options ? *options : defaults;

    EngineLog("Berechne...");
    EngineLog("Initialisiere...");

    const int m = MatRows(p);
    const int n = MatRows(r);
    const auto callIteration = [&](int flag) {
        if (iterationFn)
            iterationFn(context, flag);
    };
    if (!residualFn || !jacobianFn || m <= 0 || n <= 0 || MatCols(p) != 1 || MatCols(r) != 1) {
        callIteration(0);
        callIteration(1);
        return;
    }

    Run run(residualFn, jacobianFn, p, r, context, o);
    residualFn(r, p, context);
    callIteration(0);

    int iteration = 0;
    while (iteration < o.MaxIterations) {
        if (run.Converged())
            break;

        const double S = run.EvaluateAtP();
        ++iteration;
        EngineLog("Iteration %d von %d - Wert %g", iteration, o.MaxIterations, S);
        callIteration(0);

        if (EngineUserWantsAbort()) {
            EngineLog("Abbruch durch Benutzer...");
            break;
        }
        if (!std::isfinite(S) || S < o.MinValue)
            break;

        if (!run.SolveDirection())
            continue;
        if (!run.Step(S))
            break;
    }

    callIteration(1);
}
