#include "engine/rope/ChainSolve.h"

#include <algorithm>

#include "engine/rope/VectorLoops.h"

namespace engine {

namespace {

// A straight rope held at both ends makes the system nearly singular; a floor on the
// pivots keeps it finite.
inline float Pivot(float p, float diag) { return std::max(p, 1e-4f * diag); }

// One halving: the odd rows of level (S, B, R, F) are eliminated into the even rows, which
// form the next level (S2, B2, R2); Q gets the reciprocals of the eliminated pivots, Q[k]
// for row 2k - 1 (Q[0] for the guard row before row 0). Arrays are indexed row + 1.
ZK_ROPE_LOOP void Reciprocals(int n, const float* __restrict B, const float* __restrict F,
                              float* __restrict Q) {
    const int half = (n + 1) / 2;
    for (int k = 0; k <= half; ++k) Q[k] = 1.0f / Pivot(B[2 * k], F[2 * k]);
}

// Q as Reciprocals leaves it.
ZK_ROPE_LOOP void Halve(int n, const float* __restrict S, const float* __restrict B,
                        const float* __restrict R, const float* __restrict Q,
                        float* __restrict S2, float* __restrict B2, float* __restrict R2) {
    const int half = (n + 1) / 2;
    for (int i = 0; i < half; ++i) {
        const float a = -S[2 * i + 1] * Q[i];
        const float g = -S[2 * i + 2] * Q[i + 1];
        S2[i + 1] = a * S[2 * i];
        B2[i + 1] = B[2 * i + 1] + a * S[2 * i + 1] + g * S[2 * i + 2];
        R2[i + 1] = R[2 * i + 1] + a * R[2 * i] + g * R[2 * i + 2];
    }
    S2[0] = S2[half + 1] = 0;
    B2[0] = B2[half + 1] = 1;
    R2[0] = R2[half + 1] = 0;
}

// The reverse: rows of the level from the next level's solution X2 (guards 0).
ZK_ROPE_LOOP void Refill(int n, const float* __restrict S, const float* __restrict R,
                         const float* __restrict Q, const float* __restrict X2,
                         float* __restrict X) {
    for (int k = 0; k < n / 2; ++k) {
        const float kept = X2[k + 1];
        X[2 * k + 1] = kept;
        X[2 * k + 2] = (R[2 * k + 2] - S[2 * k + 2] * kept - S[2 * k + 3] * X2[k + 2]) * Q[k + 1];
    }
    if (n % 2) X[n] = X2[(n + 1) / 2];
    X[0] = X[n + 1] = 0;
}

}  // namespace

void SolveTridiagonal(int m, const float* __restrict diag, const float* __restrict sub,
                      const float* __restrict rhs, float* __restrict cp, float* __restrict ep,
                      float* __restrict x) {
    // Rows 0..p-1 from the top, rows m-1..p+1 from the bottom, then row p, then back
    // outwards.
    const int p = (m - 1) / 2;
    const int q = m - 1 - p;  // rows below p: p or p + 1
    float cPrev = 0, yPrev = 0, eNext = 0, zNext = 0;
    auto bottom = [&](int u) {
        const float bu = u + 1 < m ? sub[u + 1] : 0.0f;
        const float iu = 1.0f / Pivot(diag[u] - bu * eNext, diag[u]);
        eNext = ep[u] = sub[u] * iu;
        zNext = x[u] = (rhs[u] - bu * zNext) * iu;
    };
    for (int i = 0; i < p; ++i) {
        const float it = 1.0f / Pivot(diag[i] - sub[i] * cPrev, diag[i]);
        cPrev = cp[i] = sub[i + 1] * it;
        yPrev = x[i] = (rhs[i] - sub[i] * yPrev) * it;
        bottom(m - 1 - i);
    }
    if (q > p) bottom(p + 1);
    const float bp = p + 1 < m ? sub[p + 1] : 0.0f;
    const float d = Pivot(diag[p] - sub[p] * cPrev - bp * eNext, diag[p]);
    float xt = x[p] = (rhs[p] - sub[p] * yPrev - bp * zNext) / d;
    float xu = xt;
    for (int i = 1; i <= p; ++i) {
        xt = x[p - i] -= cp[p - i] * xt;
        xu = x[p + i] -= ep[p + i] * xu;
    }
    if (q > p) x[m - 1] -= ep[m - 1] * xu;
}

void OddEvenChainSolver::Prepare(int m, const float* diag) {
    if (levels_.empty() || levels_[0].n != m) {
        levels_.clear();
        size_t at = 0;
        for (int n = m;; n = (n + 1) / 2) {
            levels_.push_back({n, at});
            at += static_cast<size_t>(n) + 2;
            if (n < kCoarsest) break;
        }
        for (auto* a : {&sub_, &diag_, &rhs_, &floor_, &inv_, &x_}) a->assign(at, 0.0f);
        cp_.assign(static_cast<size_t>(m), 0.0f);
        ep_.assign(static_cast<size_t>(m), 0.0f);
    }
    float* F = floor_.data();
    float* B = diag_.data();
    F[0] = F[m + 1] = B[0] = B[m + 1] = 1;
    // The guard rows of the first level: nothing couples to them (the rest is filled in
    // before each Solve).
    sub_[0] = sub_[static_cast<size_t>(m) + 1] = 0;
    rhs_[0] = rhs_[static_cast<size_t>(m) + 1] = 0;
    for (int k = 0; k < m; ++k) F[k + 1] = B[k + 1] = diag[k];
    for (size_t l = 1; l < levels_.size(); ++l) {
        const float* F1 = floor_.data() + levels_[l - 1].at;
        float* F2 = floor_.data() + levels_[l].at;
        const int n2 = levels_[l].n;
        for (int i = 0; i < n2; ++i) F2[i + 1] = F1[2 * i + 1];
        F2[0] = F2[n2 + 1] = 1;
    }
    // The first level's diagonal holds until the next Prepare, and so do its pivots.
    Reciprocals(m, B, F, inv_.data());
}

void OddEvenChainSolver::Solve(const float* sub, const float* rhs, float* x) {
    const int m = levels_[0].n;
    std::copy(sub, sub + m, this->sub());
    std::copy(rhs, rhs + m, this->rhs());
    this->sub()[0] = 0;  // row 0 couples to nothing before it
    Solve();
    std::copy(solution(), solution() + m, x);
}

void OddEvenChainSolver::Solve() {
    const size_t last = levels_.size() - 1;
    for (size_t l = 0; l < last; ++l) {
        const size_t a = levels_[l].at, b = levels_[l + 1].at;
        if (l > 0) Reciprocals(levels_[l].n, diag_.data() + a, floor_.data() + a, inv_.data() + a);
        Halve(levels_[l].n, sub_.data() + a, diag_.data() + a, rhs_.data() + a, inv_.data() + a,
              sub_.data() + b, diag_.data() + b, rhs_.data() + b);
    }
    const Level& top = levels_[last];
    float* X = x_.data() + top.at;
    SolveTridiagonal(top.n, diag_.data() + top.at + 1, sub_.data() + top.at + 1,
                     rhs_.data() + top.at + 1, cp_.data(), ep_.data(), X + 1);
    X[0] = X[top.n + 1] = 0;
    for (size_t l = last; l-- > 0;) {
        const size_t a = levels_[l].at, b = levels_[l + 1].at;
        Refill(levels_[l].n, sub_.data() + a, rhs_.data() + a, inv_.data() + a, x_.data() + b,
               x_.data() + a);
    }
}

}  // namespace engine
