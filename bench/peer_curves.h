#pragma once
// The 10,000 curves from 380 nm that the point-arithmetic, filter and resampling benchmarks
// and their peer scripts compute on, in the same formula as the peers: 401 points in 1 nm
// unless a benchmark asks for another grid.
#include <cmath>
#include <cstddef>
#include <vector>

namespace peer_curves {

constexpr int kSpectra = 10000;
constexpr int kPoints = 401;

struct Data {
    std::vector<double> x;
    std::vector<std::vector<double>> y;

    explicit Data(int points = kPoints, double step = 1.0)
    {
        for (int j = 0; j < points; ++j)
            x.push_back(380 + step * j);
        y.resize(kSpectra);
        for (int k = 0; k < kSpectra; ++k) {
            y[k].reserve(static_cast<std::size_t>(points));
            for (double xj : x)
                y[k].push_back(1 + 0.5 * std::sin(0.02 * xj + 0.001 * k) +
                               0.25 * std::cos(0.05 * xj * (1 + (k % 10) / 10.0)));
        }
    }
    // B of the pairwise operations: A of the next index.
    const std::vector<double>& B(int k) const { return y[(k + 1) % kSpectra]; }
};

// Made once per process.
inline const Data& Curves()
{
    static const Data data;
    return data;
}

} // namespace peer_curves
