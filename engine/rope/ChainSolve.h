#pragma once
// Direct solves of the rope's tridiagonal constraint systems: row k reads
// sub[k] x[k-1] + diag[k] x[k] + sub[k+1] x[k+1] = rhs[k] (sub[0] is not read).
//
// A plain elimination is one long chain of dependent divides, so a long rope waits on
// divide latency however wide the machine is. OddEvenChainSolver eliminates every other row
// at once (each row independent of the others, so the passes run in vector lanes), which
// leaves a tridiagonal system of half the size on the rows kept; it repeats that until the
// system is short, eliminates that plainly, and fills the removed rows back in level by
// level. The same system solved exactly, in the odd-even order, which is as stable as the
// plain one for these positive definite systems; rounding differs from the plain
// elimination, never between machines (no fused multiply-add, no reassociation).
#include <cstddef>
#include <vector>

namespace engine {

// Eliminates from both ends at once (two independent recurrences overlap in the
// pipeline); cp and ep are m floats of scratch.
void SolveTridiagonal(int m, const float* diag, const float* sub, const float* rhs, float* cp,
                      float* ep, float* x);

class OddEvenChainSolver {
public:
    // Below this many rows the plain elimination is about as fast; from here on, one halving
    // already takes half the rows off its chain of dependent divides.
    static constexpr int kMinRows = 16;
    // The halving stops once the system is shorter than this.
    static constexpr int kCoarsest = 16;

    // Sets up a chain of m rows; diag holds for every Solve until the next call.
    void Prepare(int m, const float* diag);
    // The m couplings (sub[0] must be 0) and right-hand sides to fill in before Solve, and
    // the m values it leaves; valid until the next Prepare.
    float* sub() { return sub_.data() + 1; }
    float* rhs() { return rhs_.data() + 1; }
    float* solution() { return x_.data() + 1; }
    void Solve();
    // The same, copying in and out.
    void Solve(const float* sub, const float* rhs, float* x);

private:
    // One level's system, rows 0..n-1 at index row + 1, one guard row at each end.
    struct Level {
        int n = 0;
        size_t at = 0;  // offset into the level arrays
    };
    std::vector<Level> levels_;
    // Couplings (index a: between rows a - 1 and a - 2), diagonals, right-hand sides,
    // pivot floors, reciprocals of the removed rows' pivots, solutions.
    std::vector<float> sub_, diag_, rhs_, floor_, inv_, x_, cp_, ep_;
};

}  // namespace engine
