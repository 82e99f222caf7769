// The rope's chain solves against an elimination in double precision, on systems shaped
// like the rope's: every length class the odd-even halving meets (even and odd at each
// level), a folded rope, and a straight one held at both ends (nearly singular).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/rope/ChainSolve.h"

namespace engine {
namespace {

struct Chain {
    std::vector<float> diag, sub, rhs;
};

// Rows of J W J^T + alpha for a rope of m elements: inverse masses w (0 at held ends),
// element directions turning by `bend` radians per element (0: straight).
Chain RopeSystem(int m, float bend, bool heldBothEnds, uint32_t seed) {
    Chain c;
    std::vector<float> w(static_cast<size_t>(m) + 1, 100.0f);
    w[0] = 0;
    if (heldBothEnds) w[static_cast<size_t>(m)] = 0;
    const float alpha = 0.05f;
    for (int k = 0; k < m; ++k) {
        c.diag.push_back(w[static_cast<size_t>(k)] + w[static_cast<size_t>(k) + 1] + alpha);
        c.sub.push_back(k == 0 ? 0.0f : -w[static_cast<size_t>(k)] * std::cos(bend * static_cast<float>((k * 7) % 5)));
        seed = seed * 1664525u + 1013904223u;
        c.rhs.push_back(static_cast<float>(seed >> 8) / 16777216.0f - 0.5f);
    }
    return c;
}

std::vector<double> Reference(const Chain& c) {
    const size_t m = c.diag.size();
    std::vector<double> cp(m), x(m);
    double prevC = 0, prevX = 0;
    for (size_t i = 0; i < m; ++i) {
        const double a = i ? c.sub[i] : 0.0, up = i + 1 < m ? c.sub[i + 1] : 0.0;
        const double d = c.diag[i] - a * prevC;
        prevC = cp[i] = up / d;
        prevX = x[i] = (c.rhs[i] - a * prevX) / d;
    }
    for (size_t i = m - 1; i-- > 0;) x[i] -= cp[i] * x[i + 1];
    return x;
}

// Largest error against the reference, relative to the solution's largest entry.
double Error(const std::vector<float>& x, const std::vector<double>& ref) {
    double worst = 0, scale = 0;
    for (size_t i = 0; i < ref.size(); ++i) {
        worst = std::max(worst, std::fabs(x[i] - ref[i]));
        scale = std::max(scale, std::fabs(ref[i]));
    }
    return worst / scale;
}

TEST(ChainSolveTest, OddEvenHalvingMatchesTheEliminationAtEveryLength) {
    struct Case {
        float bend;
        bool heldBothEnds;
        double tolerance;
    };
    // The straight rope held at both ends is the worst conditioned (about m^2); its
    // tolerance grows with it, as the plain elimination's does (short chains round to about
    // 5e-5 either way).
    const Case cases[] = {{0.4f, false, 2e-5}, {1.3f, false, 2e-5}, {0.0f, true, 0}};
    for (int m : {16, 17, 31, 32, 33, 59, 64, 65, 95, 119, 127, 128, 129, 479, 959, 1919, 2047}) {
        for (const Case& k : cases) {
            SCOPED_TRACE(testing::Message() << "rows " << m << " bend " << k.bend);
            Chain c = RopeSystem(m, k.bend, k.heldBothEnds, static_cast<uint32_t>(m));
            const std::vector<double> ref = Reference(c);
            const double tolerance = k.tolerance > 0 ? k.tolerance : std::max(1e-4, 1e-7 * m * m);
            OddEvenChainSolver solver;
            solver.Prepare(m, c.diag.data());
            std::vector<float> x(static_cast<size_t>(m), NAN);
            solver.Solve(c.sub.data(), c.rhs.data(), x.data());
            EXPECT_LT(Error(x, ref), tolerance);
            // The plain elimination on the same system, as the yardstick.
            std::vector<float> cp(static_cast<size_t>(m)), ep(static_cast<size_t>(m)), y(static_cast<size_t>(m));
            SolveTridiagonal(m, c.diag.data(), c.sub.data(), c.rhs.data(), cp.data(), ep.data(), y.data());
            EXPECT_LT(Error(y, ref), tolerance);
            // A second solve on a new right-hand side reuses the layout.
            for (float& r : c.rhs) r = -2 * r;
            solver.Solve(c.sub.data(), c.rhs.data(), x.data());
            EXPECT_LT(Error(x, Reference(c)), tolerance);
        }
    }
}

TEST(ChainSolveTest, OddEvenHalvingFollowsALengthChange) {
    OddEvenChainSolver solver;
    for (int m : {300, 97, 300, 1500}) {
        Chain c = RopeSystem(m, 0.7f, false, 9);
        solver.Prepare(m, c.diag.data());
        std::vector<float> x(static_cast<size_t>(m));
        solver.Solve(c.sub.data(), c.rhs.data(), x.data());
        EXPECT_LT(Error(x, Reference(c)), 2e-5) << m;
    }
}

}  // namespace
}  // namespace engine
