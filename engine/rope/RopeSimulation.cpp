#include "engine/rope/RopeSimulation.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "engine/core/Log.h"
#include "engine/rope/ChainSolve.h"
#include "engine/rope/VectorLoops.h"

namespace engine {

namespace {

bool Finite(float f) { return std::isfinite(f); }

// The solver's array loops are marked ZK_ROPE_LOOP (VectorLoops.h): vector copies chosen at
// load time, rounding like the portable one.

// The substep's prediction, all three axes in one pass: remember the start, add gravity
// (free particles only, mask 1) and damping, move. With `derive`, the velocity is first
// taken from the previous substep's motion (fusing that pass in), else read from v. No
// velocity is stored: the substeps take it from the motion, and the step's end
// (Velocities) writes the one that is kept. Plain arrays that never alias, so it
// vectorises.
struct Axes {
    float* __restrict x;
    float* __restrict start;
    const float* __restrict v;
    float g;
};
ZK_ROPE_LOOP void Integrate(int n, Axes a, Axes b, Axes c, const float* __restrict mask,
                            float damp, float h, float invH, bool derive) {
    float* __restrict ax = a.x;
    float* __restrict as = a.start;
    const float* __restrict av = a.v;
    float* __restrict bx = b.x;
    float* __restrict bs = b.start;
    const float* __restrict bv = b.v;
    float* __restrict cx = c.x;
    float* __restrict cs = c.start;
    const float* __restrict cv = c.v;
    if (derive) {
        for (int j = 0; j < n; ++j) {
            const float m = mask[j];
            const float va = (ax[j] - as[j]) * invH * m;
            const float vb = (bx[j] - bs[j]) * invH * m;
            const float vc = (cx[j] - cs[j]) * invH * m;
            as[j] = ax[j];
            bs[j] = bx[j];
            cs[j] = cx[j];
            ax[j] += (va + a.g * m) * damp * h;
            bx[j] += (vb + b.g * m) * damp * h;
            cx[j] += (vc + c.g * m) * damp * h;
        }
        return;
    }
    for (int j = 0; j < n; ++j) {
        const float m = mask[j];
        as[j] = ax[j];
        bs[j] = bx[j];
        cs[j] = cx[j];
        ax[j] += (av[j] + a.g * m) * damp * h;
        bx[j] += (bv[j] + b.g * m) * damp * h;
        cx[j] += (cv[j] + c.g * m) * damp * h;
    }
}

// One axis of the velocities the substep's corrections imply.
ZK_ROPE_LOOP void Velocities(int n, const float* __restrict x, const float* __restrict start,
                             float* __restrict v, const float* __restrict mask, float invH) {
    for (int j = 0; j < n; ++j) v[j] = (x[j] - start[j]) * invH * mask[j];
}

// The largest squared speed of a particle relative to its neighbour along a piece.
ZK_ROPE_LOOP float MaxRelativeSpeed2(int n, const float* __restrict vx, const float* __restrict vy,
                                     const float* __restrict vz) {
    float most = 0;
    for (int j = 0; j + 1 < n; ++j) {
        const float dx = vx[j + 1] - vx[j], dy = vy[j + 1] - vy[j], dz = vz[j + 1] - vz[j];
        most = std::max(most, dx * dx + dy * dy + dz * dz);
    }
    return most;
}

}  // namespace

RopeSimulation::RopeSimulation(int capacity) : capacity_(std::max(2, capacity)) {
    size_t n = static_cast<size_t>(capacity_);
    x_.assign(n, Vec3{});
    v_.assign(n, Vec3{});
    lastFinite_.assign(n, Vec3{});
    w_.assign(n, 0.0f);
    used_.assign(n, 0);
    attached_.assign(n, 0);
    attachFrom_.assign(n, Vec3{});
    attachTo_.assign(n, Vec3{});
    memoShape_.assign(2 * n, -1);
    memoPoint_.assign(2 * n, SurfacePoint{});
    memoAt_.assign(n, Vec3{});
}

bool RopeSimulation::Build(const std::vector<Vec3>& path, float length, float resolution,
                           float particleMass, float particleRadius) {
    if (path.size() < 2 || !Finite(length) || length < 0 || !Finite(resolution) ||
        resolution <= 0 || !Finite(particleMass) || particleMass <= 0 || !Finite(particleRadius) ||
        particleRadius < 0) {
        Log::Error("Rope: cannot build from a path of fewer than two points or bad settings");
        return false;
    }
    std::vector<float> arc(path.size(), 0.0f);
    for (size_t i = 1; i < path.size(); ++i) {
        if (!path[i].IsFinite() || !path[i - 1].IsFinite()) {
            Log::Error("Rope: cannot build from a path with non-finite points");
            return false;
        }
        arc[i] = arc[i - 1] + Distance(path[i - 1], path[i]);
    }
    float pathLength = arc.back();
    if (pathLength < 1e-6f) {
        Log::Error("Rope: cannot build along a path of zero length");
        return false;
    }
    resolution_ = resolution;
    radius_ = particleRadius;
    mass_ = particleMass;
    float L = length > 0 ? length : pathLength;
    float clamped = Clamp(L, minLength(), maxLength());
    if (clamped != L) {
        Log::WarningF("Rope: length {0} is outside [{1}, {2}]; clamped to {3}", L, minLength(),
                      maxLength(), clamped);
        L = clamped;
    }
    int count = std::max(1, static_cast<int>(std::lround(L / resolution)));
    count = std::min(count, capacity_ - 1);

    std::fill(used_.begin(), used_.end(), 0);
    std::fill(attached_.begin(), attached_.end(), 0);
    std::fill(memoShape_.begin(), memoShape_.end(), -1);
    std::fill(v_.begin(), v_.end(), Vec3{});
    elements_.clear();
    torn_.clear();
    active_ = 0;
    size_t seg = 1;
    for (int i = 0; i <= count; ++i) {
        float s = pathLength * static_cast<float>(i) / static_cast<float>(count);
        while (seg + 1 < path.size() && arc[seg] < s) ++seg;
        float span = arc[seg] - arc[seg - 1];
        float f = span > 0 ? Clamp01((s - arc[seg - 1]) / span) : 0.0f;
        Vec3 p = Lerp(path[seg - 1], path[seg], f);
        x_[i] = lastFinite_[i] = attachFrom_[i] = attachTo_[i] = p;
        w_[i] = 1.0f / particleMass;
        used_[i] = 1;
        ++active_;
    }
    inUse_ = count + 1;
    lastStrainGrowth_ = 0;
    float rest = L / static_cast<float>(count);
    for (int i = 0; i < count; ++i) {
        elements_.push_back({i, i + 1, rest});
        torn_.push_back(0);
    }
    restLength_ = L;
    RebuildPieces();
    return true;
}

float RopeSimulation::MeasuredLength() const {
    float sum = 0;
    for (const RopeElement& e : elements_) sum += Distance(x_[e.particle1], x_[e.particle2]);
    return sum;
}

void RopeSimulation::SetPosition(int i, const Vec3& p) {
    if (!IsParticleActive(i)) return;
    if (!p.IsFinite()) {
        Log::ErrorF("Rope: refused a non-finite position for particle {0}", i);
        return;
    }
    x_[i] = p;
    if (attached_[i]) attachFrom_[i] = attachTo_[i] = p;
}

void RopeSimulation::SetVelocity(int i, const Vec3& v) {
    if (!IsParticleActive(i)) return;
    if (!v.IsFinite()) {
        Log::ErrorF("Rope: refused a non-finite velocity for particle {0}", i);
        return;
    }
    v_[i] = v;
}

void RopeSimulation::SetInverseMass(int i, float w) {
    if (!IsParticleActive(i) || !Finite(w) || w < 0) return;
    w_[i] = w;
}

int RopeSimulation::firstParticle() const {
    return elements_.empty() ? -1 : elements_.front().particle1;
}

int RopeSimulation::lastParticle() const {
    return elements_.empty() ? -1 : elements_.back().particle2;
}

void RopeSimulation::Attach(int particle, const Vec3& target) {
    if (!IsParticleActive(particle)) return;
    attached_[particle] = 1;
    attachFrom_[particle] = x_[particle];
    attachTo_[particle] = x_[particle];
    SetAttachmentTarget(particle, target);
}

void RopeSimulation::SetAttachmentTarget(int particle, const Vec3& target) {
    if (!IsParticleActive(particle) || !attached_[particle]) return;
    if (!target.IsFinite()) {
        Log::ErrorF("Rope: refused a non-finite attachment target for particle {0}", particle);
        return;
    }
    attachTo_[particle] = target;
}

void RopeSimulation::Detach(int particle) {
    if (IsParticleActive(particle)) attached_[particle] = 0;
}

bool RopeSimulation::IsAttached(int particle) const {
    return IsParticleActive(particle) && attached_[particle];
}

// ---- topology ----

int RopeSimulation::Allocate() {
    for (int i = 0; i < capacity_; ++i) {
        if (!used_[i]) {
            used_[i] = 1;
            inUse_ = std::max(inUse_, i + 1);
            // A closest point kept from before it was released may be for a shape since moved.
            memoShape_[2 * static_cast<size_t>(i)] = memoShape_[2 * static_cast<size_t>(i) + 1] = -1;
            attached_[i] = 0;
            ++active_;
            return i;
        }
    }
    return -1;
}

void RopeSimulation::Release(int i) {
    used_[i] = 0;
    attached_[i] = 0;
    --active_;
}

void RopeSimulation::RebuildPieces() {
    layoutStale_ = true;
    pieces_.clear();
    for (int i = 0; i < static_cast<int>(elements_.size()); ++i) {
        if (i == 0 || elements_[i].particle1 != elements_[i - 1].particle2)
            pieces_.push_back({i, 1});
        else
            ++pieces_.back().count;
    }
}

int RopeSimulation::ElementAt(float position) const {
    float total = 0;
    for (const RopeElement& e : elements_) total += e.restLength;
    float target = Clamp01(position) * total;
    float acc = 0;
    for (int i = 0; i < static_cast<int>(elements_.size()); ++i) {
        acc += elements_[i].restLength;
        if (acc >= target) return i;
    }
    return static_cast<int>(elements_.size()) - 1;
}

void RopeSimulation::SplitElement(int e, float firstLength) {
    RopeElement el = elements_[e];
    int q = Allocate();
    float f = el.restLength > 0 ? Clamp01(firstLength / el.restLength) : 0.5f;
    int a = el.particle1, b = el.particle2;
    x_[q] = Lerp(x_[a], x_[b], f);
    v_[q] = Lerp(v_[a], v_[b], f);
    lastFinite_[q] = Lerp(lastFinite_[a], lastFinite_[b], f);
    w_[q] = 1.0f / mass_;
    elements_[e] = {a, q, firstLength};
    elements_.insert(elements_.begin() + e + 1, RopeElement{q, b, el.restLength - firstLength});
    torn_.insert(torn_.begin() + e + 1, torn_[e]);
}

bool RopeSimulation::MergeElement(int& e) {
    int count = static_cast<int>(elements_.size());
    // Prefer the next element; never remove an attached particle or cross a cut.
    if (e + 1 < count) {
        RopeElement& a = elements_[e];
        const RopeElement& b = elements_[e + 1];
        int shared = a.particle2;
        if (b.particle1 == shared && !attached_[shared]) {
            a = {a.particle1, b.particle2, a.restLength + b.restLength};
            torn_[e] = torn_[e] || torn_[e + 1];
            elements_.erase(elements_.begin() + e + 1);
            torn_.erase(torn_.begin() + e + 1);
            Release(shared);
            return true;
        }
    }
    if (e > 0) {
        RopeElement& a = elements_[e - 1];
        const RopeElement& b = elements_[e];
        int shared = b.particle1;
        if (a.particle2 == shared && !attached_[shared]) {
            a = {a.particle1, b.particle2, a.restLength + b.restLength};
            torn_[e - 1] = torn_[e - 1] || torn_[e];
            elements_.erase(elements_.begin() + e);
            torn_.erase(torn_.begin() + e);
            Release(shared);
            --e;
            return true;
        }
    }
    return false;
}

float RopeSimulation::ChangeLength(float position, float newLength) {
    if (!built()) return 0;
    if (!Finite(newLength)) {
        Log::Error("Rope: refused a non-finite length");
        return restLength_;
    }
    float target = Clamp(newLength, minLength(), maxLength());
    if (target != newLength)
        Log::WarningF("Rope: length {0} is outside [{1}, {2}]; clamped to {3}", newLength,
                      minLength(), maxLength(), target);
    float delta = target - restLength_;
    if (delta == 0) {
        restLength_ = target;
        return restLength_;
    }
    int e = ElementAt(position);
    elements_[e].restLength += delta;
    const float low = 0.5f * resolution_, high = 1.5f * resolution_;
    while (elements_[e].restLength < low && MergeElement(e)) {
    }
    bool full = false;
    while (elements_[e].restLength > high) {
        if (active_ >= capacity_) {
            full = true;
            break;
        }
        SplitElement(e, elements_[e].restLength - resolution_);
    }
    if (full)
        Log::WarningF("Rope: all {0} particles are in use; elements grow longer instead",
                      capacity_);
    const float shortest = 0.01f * resolution_;
    if (elements_[e].restLength < shortest) {
        // Cuts or attachments leave nothing to merge with: take what can be taken.
        float missing = shortest - elements_[e].restLength;
        elements_[e].restLength = shortest;
        restLength_ = target + missing;
        Log::WarningF("Rope: cannot shorten to {0} here; length is {1}", target, restLength_);
    } else {
        restLength_ = target;
    }
    RebuildPieces();
    return restLength_;
}

bool RopeSimulation::Tear(int element) {
    if (element < 0 || element >= static_cast<int>(elements_.size())) return false;
    torn_[element] = 1;
    return true;
}

void RopeSimulation::RebuildConstraints() {
    bool any = false;
    for (size_t i = elements_.size(); i-- > 0;) {
        if (torn_[i]) {
            elements_.erase(elements_.begin() + static_cast<long>(i));
            torn_.erase(torn_.begin() + static_cast<long>(i));
            any = true;
        }
    }
    if (any) {
        float sum = 0;
        for (const RopeElement& e : elements_) sum += e.restLength;
        restLength_ = sum;
    }
    RebuildPieces();
}

// ---- simulation ----

namespace {

// True when no value is NaN or infinite; a quick pass before the per-particle check.
ZK_ROPE_LOOP bool AllFinite(const float* __restrict v, int n) {
    int bad = 0;
    for (int i = 0; i < n; ++i) bad |= !(std::fabs(v[i]) <= 3.4e38f);
    return bad == 0;
}

}  // namespace

void RopeSimulation::ResetNonFinite(const char* when) {
    static_assert(sizeof(Vec3) == 3 * sizeof(float));
    if (AllFinite(&x_[0].x, 3 * inUse_) && AllFinite(&v_[0].x, 3 * inUse_)) return;
    int count = 0, first = -1;
    for (int i = 0; i < inUse_; ++i) {
        if (!used_[i]) continue;
        if (x_[i].IsFinite() && v_[i].IsFinite()) continue;
        if (first < 0) first = i;
        ++count;
        x_[i] = lastFinite_[i];
        v_[i] = Vec3{};
        if (attached_[i]) attachFrom_[i] = attachTo_[i] = lastFinite_[i];
    }
    if (count > 0) {
        nonFiniteResets_ += count;
        Log::ErrorF(
            "Rope: {0} particle(s) became non-finite {1} (first {2}); reset to their "
            "last finite state",
            count, when, first);
    }
}

// ---- the packed step ----
// A step copies the particles into contiguous arrays in rope order (pieces one after the
// other, then loose particles), so every element joins packed particles j and j + 1 and
// the substep loops run over plain float arrays.

void RopeSimulation::Pack() {
    const size_t cap = static_cast<size_t>(capacity_);
    // All per-step arrays in one block, each starting 80 floats further into a 4 KiB page
    // than the one before: arrays a whole number of pages apart make the vector loops'
    // loads wait on unrelated stores to the same page offset.
    float** arrays[] = {&px_, &py_, &pz_, &qx_, &qy_, &qz_, &vx_, &vy_, &vz_, &pw_, &gm_,
                        &nx_, &ny_, &nz_, &erest_, &ealpha_, &ediag_, &ereach_, &esub_, &erhs_,
                        &ecp_, &edp_, &elam_, &ebp_, &cnx_, &cny_, &cnz_, &coff_, &cmu_, &cvx_,
                        &cvy_, &cvz_};
    const size_t stride = (cap + 1023) / 1024 * 1024 + 80;
    constexpr size_t count = sizeof(arrays) / sizeof(arrays[0]);
    if (scratch_.size() != stride * count) scratch_.assign(stride * count, 0.0f);
    for (size_t a = 0; a < count; ++a) *arrays[a] = scratch_.data() + a * stride;
    // The order holds until the pieces change (every change of particles or elements
    // rebuilds them).
    if (layoutStale_) {
        slot_.resize(cap);
        packOf_.assign(static_cast<size_t>(inUse_), -1);
        packed_.clear();
        int n = 0;
        auto add = [&](int i) {
            packOf_[i] = n;
            slot_[n] = i;
            ++n;
        };
        for (const Piece& pc : pieces_) {
            PackedPiece pp{n, pc.count + 1, pc.first};
            add(elements_[pc.first].particle1);
            for (int k = 0; k < pc.count; ++k) add(elements_[pc.first + k].particle2);
            packed_.push_back(pp);
        }
        for (int i = 0; i < inUse_; ++i)
            if (used_[i] && packOf_[i] < 0) {
                packed_.push_back({n, 1, -1});
                add(i);
            }
        packedCount_ = n;
        layoutStale_ = false;
    }
    const int n = packedCount_;
    for (int j = 0; j < n; ++j) {
        const int i = slot_[j];
        px_[j] = x_[i].x;
        py_[j] = x_[i].y;
        pz_[j] = x_[i].z;
        const bool free = !attached_[i] && w_[i] > 0;
        pw_[j] = free ? w_[i] : 0.0f;
        gm_[j] = free ? 1.0f : 0.0f;
        const Vec3 v = free ? v_[i] : Vec3{};
        vx_[j] = v.x;
        vy_[j] = v.y;
        vz_[j] = v.z;
    }
}

void RopeSimulation::Unpack(float dt) {
    const float invDt = 1.0f / dt;
    for (int j = 0; j < packedCount_; ++j) {
        const int i = slot_[j];
        x_[i] = {px_[j], py_[j], pz_[j]};
        if (attached_[i])
            v_[i] = (attachTo_[i] - attachFrom_[i]) * invDt;
        else if (gm_[j] > 0)
            v_[i] = {vx_[j], vy_[j], vz_[j]};
    }
}

void RopeSimulation::PrepareElements(float h) {
    // A floor on the compliance (stiffer than any rope content needs) keeps a rope pulled
    // straight between two held ends, which has no exact solution, from jumping about.
    constexpr float kMinCompliance = 1e-6f;
    const float alphaPerLength = std::max(settings.compliance, kMinCompliance) / (h * h);
    if (chainSolvers_.size() < packed_.size()) chainSolvers_.resize(packed_.size());
    for (size_t p = 0; p < packed_.size(); ++p) {
        const PackedPiece& pp = packed_[p];
        for (int k = 0; k + 1 < pp.particles; ++k) {
            const int e = pp.firstElement + k;
            const int j = pp.start + k;
            const float rest = elements_[e].restLength;
            const float alpha = alphaPerLength * rest;
            const float wsum = pw_[j] + pw_[j + 1];
            erest_[e] = rest;
            ealpha_[e] = alpha;
            ediag_[e] = wsum + alpha > 0 ? wsum + alpha : 1.0f;
            // A linear step taken from a badly folded state can overshoot; no element is
            // corrected by more than its own rest length in one pass.
            ereach_[e] = rest / std::max(wsum, 1e-20f);
        }
        const int m = pp.particles - 1;
        if (m >= OddEvenChainSolver::kMinRows) chainSolvers_[p].Prepare(m, ediag_ + pp.firstElement);
    }
}

namespace {

// Element directions and the constraint right-hand side -C = rest - length.
ZK_ROPE_LOOP void ElementNormals(int m, const float* __restrict X, const float* __restrict Y,
                                 const float* __restrict Z, const float* __restrict rest,
                                 float* __restrict nx, float* __restrict ny, float* __restrict nz,
                                 float* __restrict rhs) {
    for (int k = 0; k < m; ++k) {
        const float dx = X[k + 1] - X[k], dy = Y[k + 1] - Y[k], dz = Z[k + 1] - Z[k];
        const float len = std::sqrt(dx * dx + dy * dy + dz * dz);
        // A collapsed element has no direction; its (near-zero) normal moves nothing. The
        // tiny offset is below float precision for any real length.
        const float il = 1.0f / (len + 1e-30f);
        nx[k] = dx * il;
        ny[k] = dy * il;
        nz[k] = dz * il;
        rhs[k] = rest[k] - len;
    }
}

// Coupling of element k with element k - 1 through their shared particle k.
ZK_ROPE_LOOP void Couplings(int m, const float* __restrict W, const float* __restrict nx,
                            const float* __restrict ny, const float* __restrict nz,
                            float* __restrict sub) {
    sub[0] = 0;
    for (int k = 1; k < m; ++k)
        sub[k] = -W[k] * (nx[k - 1] * nx[k] + ny[k - 1] * ny[k] + nz[k - 1] * nz[k]);
}

// Moves each particle by its two neighbouring elements' corrections.
ZK_ROPE_LOOP void ApplyCorrections(int m, const float* __restrict W, const float* __restrict nx,
                                   const float* __restrict ny, const float* __restrict nz,
                                   const float* __restrict dl, float* __restrict X,
                                   float* __restrict Y, float* __restrict Z) {
    X[0] -= W[0] * nx[0] * dl[0];
    Y[0] -= W[0] * ny[0] * dl[0];
    Z[0] -= W[0] * nz[0] * dl[0];
    for (int k = 1; k < m; ++k) {
        X[k] += W[k] * (nx[k - 1] * dl[k - 1] - nx[k] * dl[k]);
        Y[k] += W[k] * (ny[k - 1] * dl[k - 1] - ny[k] * dl[k]);
        Z[k] += W[k] * (nz[k - 1] * dl[k - 1] - nz[k] * dl[k]);
    }
    X[m] += W[m] * nx[m - 1] * dl[m - 1];
    Y[m] += W[m] * ny[m - 1] * dl[m - 1];
    Z[m] += W[m] * nz[m - 1] * dl[m - 1];
}

inline float Reach(float d, float r) { return std::min(std::max(d, -r), r); }

// The same with each correction first limited to its element's reach (one pass less).
ZK_ROPE_LOOP void ApplyReachedCorrections(int m, const float* __restrict W,
                                          const float* __restrict nx, const float* __restrict ny,
                                          const float* __restrict nz, const float* __restrict dl,
                                          const float* __restrict reach, float* __restrict X,
                                          float* __restrict Y, float* __restrict Z) {
    const float first = Reach(dl[0], reach[0]);
    X[0] -= W[0] * nx[0] * first;
    Y[0] -= W[0] * ny[0] * first;
    Z[0] -= W[0] * nz[0] * first;
    for (int k = 1; k < m; ++k) {
        const float a = Reach(dl[k - 1], reach[k - 1]), b = Reach(dl[k], reach[k]);
        X[k] += W[k] * (nx[k - 1] * a - nx[k] * b);
        Y[k] += W[k] * (ny[k - 1] * a - ny[k] * b);
        Z[k] += W[k] * (nz[k - 1] * a - nz[k] * b);
    }
    const float last = Reach(dl[m - 1], reach[m - 1]);
    X[m] += W[m] * nx[m - 1] * last;
    Y[m] += W[m] * ny[m - 1] * last;
    Z[m] += W[m] * nz[m - 1] * last;
}

}  // namespace

void RopeSimulation::SolveDistances(bool accumulate) {
    for (size_t p = 0; p < packed_.size(); ++p) {
        const PackedPiece& pp = packed_[p];
        const int m = pp.particles - 1;
        if (m <= 0) continue;
        const int e0 = pp.firstElement;
        const int j0 = pp.start;
        float* nx = nx_ + e0;
        float* ny = ny_ + e0;
        float* nz = nz_ + e0;
        // A long piece is solved in the chain solver's own buffers.
        OddEvenChainSolver* chain = m >= OddEvenChainSolver::kMinRows ? &chainSolvers_[p] : nullptr;
        float* rhs = chain ? chain->rhs() : erhs_ + e0;
        float* sub = chain ? chain->sub() : esub_ + e0;
        float* dl = chain ? chain->solution() : edp_ + e0;
        float* lam = elam_ + e0;
        const float* reach = ereach_ + e0;
        const float* alpha = ealpha_ + e0;
        float* X = px_ + j0;
        float* Y = py_ + j0;
        float* Z = pz_ + j0;
        const float* W = pw_ + j0;
        ElementNormals(m, X, Y, Z, erest_ + e0, nx, ny, nz, rhs);
        if (accumulate)
            for (int k = 0; k < m; ++k) rhs[k] -= alpha[k] * lam[k];
        Couplings(m, W, nx, ny, nz, sub);
        if (chain)
            chain->Solve();
        else
            SolveTridiagonal(m, ediag_ + e0, sub, rhs, ecp_ + e0, ebp_ + e0,
                             dl);
        if (!accumulate) {
            ApplyReachedCorrections(m, W, nx, ny, nz, dl, reach, X, Y, Z);
            continue;
        }
        for (int k = 0; k < m; ++k) dl[k] = Reach(dl[k], reach[k]);
        for (int k = 0; k < m; ++k) lam[k] += dl[k];
        ApplyCorrections(m, W, nx, ny, nz, dl, X, Y, Z);
    }
}

namespace {

// The nearest static plane of every particle, in one pass: push out along the normal, then
// friction cancels the slide relative to the surface up to mu times the push. Particles
// without a plane have offset -inf and are left alone. Branch-free, so it vectorises.
// Without kMoving every surface velocity is +0, which the friction term then skips (the
// same bits: subtracting +0 changes nothing).
template <bool kMoving>
__attribute__((always_inline)) inline void PlaneContactsOf(
    int n, float h, float* __restrict X, float* __restrict Y, float* __restrict Z,
    const float* __restrict QX, const float* __restrict QY, const float* __restrict QZ,
    const float* __restrict NX, const float* __restrict NY, const float* __restrict NZ,
    const float* __restrict off, const float* __restrict mu, const float* __restrict VX,
    const float* __restrict VY, const float* __restrict VZ) {
    for (int j = 0; j < n; ++j) {
        const float gap = X[j] * NX[j] + Y[j] * NY[j] + Z[j] * NZ[j] - off[j];
        const float pen = gap < 0 ? -gap : 0.0f;
        const float x = X[j] + NX[j] * pen, y = Y[j] + NY[j] * pen, z = Z[j] + NZ[j] * pen;
        float rx = x - QX[j], ry = y - QY[j], rz = z - QZ[j];
        if constexpr (kMoving) {
            rx = rx - VX[j] * h;
            ry = ry - VY[j] * h;
            rz = rz - VZ[j] * h;
        }
        const float rn = rx * NX[j] + ry * NY[j] + rz * NZ[j];
        const float tx = rx - NX[j] * rn, ty = ry - NY[j] * rn, tz = rz - NZ[j] * rn;
        const float tl = std::sqrt(tx * tx + ty * ty + tz * tz);
        const float limit = mu[j] * pen;
        const float k = tl > limit ? limit / (tl + 1e-30f) : 1.0f;
        X[j] = x - tx * k;
        Y[j] = y - ty * k;
        Z[j] = z - tz * k;
    }
}

#define ZK_PLANE_PARAMS                                                                        \
    int n, float h, float *__restrict X, float *__restrict Y, float *__restrict Z,             \
        const float *__restrict QX, const float *__restrict QY, const float *__restrict QZ,  \
        const float *__restrict NX, const float *__restrict NY, const float *__restrict NZ,  \
        const float *__restrict off, const float *__restrict mu, const float *__restrict VX, \
        const float *__restrict VY, const float *__restrict VZ
ZK_ROPE_LOOP void PlaneContacts(ZK_PLANE_PARAMS) {
    PlaneContactsOf<true>(n, h, X, Y, Z, QX, QY, QZ, NX, NY, NZ, off, mu, VX, VY, VZ);
}
ZK_ROPE_LOOP void StillPlaneContacts(ZK_PLANE_PARAMS) {
    PlaneContactsOf<false>(n, h, X, Y, Z, QX, QY, QZ, NX, NY, NZ, off, mu, VX, VY, VZ);
}
#undef ZK_PLANE_PARAMS

}  // namespace

void RopeSimulation::SortContacts(const std::vector<RopeShape>& shapes) {
    const size_t P = static_cast<size_t>(packedCount_);
    for (float* a : {cnx_, cny_, cnz_, cmu_, cvx_, cvy_, cvz_}) std::fill(a, a + P, 0.0f);
    std::fill(coff_, coff_ + P, -INFINITY);
    primary_.assign(P, -1);
    extra_.clear();
    anyPrimary_ = false;
    planesMove_ = false;
    for (size_t i = 0; i < candidates_.size(); ++i) {
        const Candidate& c = candidates_[i];
        if (shapes[c.shape].dynamic) continue;
        int& best = primary_[static_cast<size_t>(c.particle)];
        if (best < 0 || c.distance < candidates_[static_cast<size_t>(best)].distance)
            best = static_cast<int>(i);
    }
    for (size_t i = 0; i < candidates_.size(); ++i) {
        const Candidate& c = candidates_[i];
        if (primary_[static_cast<size_t>(c.particle)] != static_cast<int>(i)) {
            extra_.push_back(c);
            continue;
        }
        const auto j = static_cast<size_t>(c.particle);
        cnx_[j] = c.normal.x;
        cny_[j] = c.normal.y;
        cnz_[j] = c.normal.z;
        coff_[j] = c.offset;
        cmu_[j] = c.friction;
        cvx_[j] = c.surfaceVelocity.x;
        cvy_[j] = c.surfaceVelocity.y;
        cvz_[j] = c.surfaceVelocity.z;
        anyPrimary_ = true;
        planesMove_ = planesMove_ || (std::bit_cast<uint32_t>(c.surfaceVelocity.x) |
                                      std::bit_cast<uint32_t>(c.surfaceVelocity.y) |
                                      std::bit_cast<uint32_t>(c.surfaceVelocity.z)) != 0;
    }
}

void RopeSimulation::SolveContacts(const std::vector<RopeShape>& shapes, float h) {
    if (anyPrimary_)
        (planesMove_ ? PlaneContacts : StillPlaneContacts)(packedCount_, h, px_, py_, pz_, qx_,
                                                           qy_, qz_, cnx_, cny_, cnz_, coff_,
                                                           cmu_, cvx_, cvy_, cvz_);
    for (const Candidate& c : extra_) {
        const int j = c.particle;
        const Vec3 x{px_[j], py_[j], pz_[j]};
        const float gap = Dot(x, c.normal) - c.offset;
        if (gap >= 0 || pw_[j] <= 0) continue;
        const Vec3 dn = c.normal * -gap;
        const Vec3 prev{qx_[j], qy_[j], qz_[j]};
        // Friction: cancel the slide relative to the surface, up to mu times the push.
        const Vec3 rel = (x + dn - prev) - c.surfaceVelocity * h;
        const Vec3 tan = rel - c.normal * Dot(rel, c.normal);
        const float tl = tan.Magnitude();
        const float limit = c.friction * -gap;
        Vec3 dt{};
        if (tl > 0 && limit > 0) dt = tl <= limit ? tan * -1.0f : tan * (-limit / tl);
        const Vec3 corr = dn + dt;
        px_[j] += corr.x;
        py_[j] += corr.y;
        pz_[j] += corr.z;
        if (shapes[c.shape].dynamic) {
            const Vec3 imp = corr * (-1.0f / (pw_[j] * h));
            impulseLinear_[c.shape] += imp;
            impulseAngular_[c.shape] += Cross(c.point - shapes[c.shape].centerOfMass, imp);
        }
    }
}

void RopeSimulation::Report(const std::vector<RopeShape>& shapes,
                            std::vector<RopeContact>& contacts) {
    for (int j = 0; j < packedCount_; ++j) {
        const auto i = static_cast<size_t>(slot_[j]);
        memoShape_[2 * i] = memoShape_[2 * i + 1] = -1;
    }
    memoGeometry_.resize(shapes.size());
    for (size_t k = 0; k < shapes.size(); ++k) memoGeometry_[k] = shapes[k].geometry;
    // Solid and trigger candidates merged back into particle order, then shape order.
    size_t a = 0, b = 0;
    while (a < candidates_.size() || b < triggers_.size()) {
        const Candidate* c;
        if (b == triggers_.size() ||
            (a < candidates_.size() && (candidates_[a].particle < triggers_[b].particle ||
                                        (candidates_[a].particle == triggers_[b].particle &&
                                         candidates_[a].shape < triggers_[b].shape))))
            c = &candidates_[a++];
        else
            c = &triggers_[b++];
        const RopeShape& s = shapes[c->shape];
        const int i = slot_[c->particle];
        // The shape lies beyond the candidate's plane, so a particle that far from the plane
        // is farther from the shape. (Triggers have no plane: never skipped.)
        if (Dot(x_[i], c->normal) - c->offset > settings.contactOffset) continue;
        const SurfacePoint sp = ClosestSurface(s.geometry, x_[i]);
        // Kept for the next step's candidates, which start where this one ends.
        const size_t slot = 2 * static_cast<size_t>(i);
        const size_t free = memoShape_[slot] < 0 ? slot : slot + 1;
        if (memoShape_[free] < 0) {
            memoShape_[free] = c->shape;
            memoPoint_[free] = sp;
            memoAt_[static_cast<size_t>(i)] = x_[i];
        }
        const float gap = sp.distance - radius_;
        if (gap <= settings.contactOffset)
            contacts.push_back({i, s.collider, gap, sp.point, sp.normal});
    }
}

namespace {

// How far the elements of a piece are from their rest lengths, summed.
ZK_ROPE_LOOP float PieceStrain(int m, const float* __restrict X, const float* __restrict Y,
                               const float* __restrict Z, const float* __restrict rest) {
    float sum = 0;
    for (int k = 0; k < m; ++k) {
        const float dx = X[k + 1] - X[k], dy = Y[k + 1] - Y[k], dz = Z[k + 1] - Z[k];
        sum += std::fabs(std::sqrt(dx * dx + dy * dy + dz * dz) - rest[k]);
    }
    return sum;
}

}  // namespace

float RopeSimulation::MeanStrain() const {
    float off = 0, rest = 0;
    for (const PackedPiece& pp : packed_) {
        if (pp.particles < 2) continue;
        off += PieceStrain(pp.particles - 1, px_ + pp.start, py_ + pp.start, pz_ + pp.start,
                           erest_ + pp.firstElement);
        for (int k = 0; k + 1 < pp.particles; ++k) rest += erest_[pp.firstElement + k];
    }
    return rest > 0 ? off / rest : 0.0f;
}

void RopeSimulation::RunSubsteps(int S, float dt, const Vec3& g,
                                 const std::vector<RopeShape>& shapes) {
    const int P = packedCount_;
    const int iterations = std::max(1, settings.iterations);
    const float h = dt / static_cast<float>(S);
    const float damp = std::max(0.0f, 1.0f - std::max(0.0f, settings.damping) * h);
    impulseLinear_.assign(shapes.size(), Vec3{});
    impulseAngular_.assign(shapes.size(), Vec3{});
    const float gx = g.x * h, gy = g.y * h, gz = g.z * h;
    const float invH = 1.0f / h;
    for (int step = 0; step < S; ++step) {
        const bool derive = step > 0;
        Integrate(P, {px_, qx_, vx_, gx}, {py_, qy_, vy_, gy},
                  {pz_, qz_, vz_, gz}, gm_, damp, h, invH, derive);
        const float t = static_cast<float>(step + 1) / static_cast<float>(S);
        for (int j : attachList_) {
            const int i = slot_[j];
            const Vec3 p = Lerp(attachFrom_[i], attachTo_[i], t);
            px_[j] = p.x;
            py_[j] = p.y;
            pz_[j] = p.z;
        }
        if (iterations > 1) std::fill(elam_, elam_ + capacity_, 0.0f);
        for (int it = 0; it < iterations; ++it) SolveDistances(iterations > 1);
        if (!candidates_.empty()) SolveContacts(shapes, h);
    }
    Velocities(P, px_, qx_, vx_, gm_, invH);
    Velocities(P, py_, qy_, vy_, gm_, invH);
    Velocities(P, pz_, qz_, vz_, gm_, invH);
}

namespace {

// How far each particle can get from where it starts this step, plus its contact range.
ZK_ROPE_LOOP void ParticleReach(int n, const float* __restrict vx, const float* __restrict vy,
                                const float* __restrict vz, float base, float dt,
                                float attachMove, float gMove, float half,
                                float* __restrict reach) {
    for (int j = 0; j < n; ++j) {
        const float speed = std::sqrt(vx[j] * vx[j] + vy[j] * vy[j] + vz[j] * vz[j]);
        reach[j] = base + speed * dt + attachMove + gMove + half;
    }
}

// Sets `bit` for every particle whose reach meets the bounds [mn, mx].
ZK_ROPE_LOOP void BoundsMask(int n, const float* __restrict X, const float* __restrict Y,
                             const float* __restrict Z, const float* __restrict reach,
                             Vec3 mn, Vec3 mx, uint32_t bit, uint32_t* __restrict mask) {
    for (int j = 0; j < n; ++j) {
        const float r = reach[j];
        const bool out = (X[j] + r < mn.x) | (X[j] - r > mx.x) | (Y[j] + r < mn.y) |
                         (Y[j] - r > mx.y) | (Z[j] + r < mn.z) | (Z[j] - r > mx.z);
        mask[j] |= out ? 0u : bit;
    }
}

}  // namespace

void RopeSimulation::Step(float dt, const std::vector<RopeShape>& shapes,
                          std::vector<RopeContact>& contacts, std::vector<RopeImpulse>& impulses) {
    contacts.clear();
    impulses.clear();
    if (!built() || !(dt > 0) || !Finite(dt)) return;
    ResetNonFinite("before the step");

    Pack();
    const int P = packedCount_;

    attachList_.clear();
    float attachMove = 0;
    for (int j = 0; j < P; ++j) {
        const int i = slot_[j];
        if (!attached_[i]) continue;
        attachList_.push_back(j);
        attachMove = std::max(attachMove, Distance(attachFrom_[i], attachTo_[i]));
    }

    // A substep's linearised solve is exact for any common motion of the rope; it holds
    // while neighbouring particles move no more than a fraction of an element relative to
    // each other in it (an element turning or stretching fast). A long rope whipped about
    // gets more substeps than the configured least; one falling or swung whole does not.
    int S = std::max(1, settings.substeps);
    const int most = std::max(S, settings.maxSubsteps);
    const bool adaptive = settings.maxSubstepTravel > 0 && resolution_ > 0;
    if (adaptive) {
        const float invDt = 1.0f / dt;
        // Attached particles move at their attachment's speed this step.
        for (int j : attachList_) {
            const int i = slot_[j];
            const Vec3 va = (attachTo_[i] - attachFrom_[i]) * invDt;
            vx_[j] = va.x;
            vy_[j] = va.y;
            vz_[j] = va.z;
        }
        float rel2 = 0;
        for (const PackedPiece& pp : packed_)
            rel2 = std::max(rel2, MaxRelativeSpeed2(pp.particles, vx_ + pp.start, vy_ + pp.start,
                                                    vz_ + pp.start));
        for (int j : attachList_) vx_[j] = vy_[j] = vz_[j] = 0;
        const float travel = std::sqrt(rel2) * dt;
        float needed = std::ceil(travel / (settings.maxSubstepTravel * resolution_));
        // Speed can jump within a step (a slack rope snapping taut): what was needed lately
        // is let go of slowly.
        needed = std::max(needed, std::floor(static_cast<float>(settledSubsteps_) * 0.8f));
        if (needed > static_cast<float>(S)) S = static_cast<int>(std::min(needed, static_cast<float>(most)));
    }
    const Vec3 g = settings.gravity.IsFinite() ? settings.gravity : Vec3{};
    const float ropeFriction = std::max(0.0f, settings.friction);

    // Candidate pairs for the whole step, from bounds grown by how far a particle can move.
    candidates_.clear();
    triggers_.clear();
    const size_t shapeCount = shapes.size();
    shapeMin_.resize(shapeCount);
    shapeMax_.resize(shapeCount);
    shapeOk_.assign(shapeCount, 0);
    for (size_t s = 0; s < shapeCount; ++s) {
        if (!shapes[s].geometry.IsFinite()) continue;
        shapeOk_[s] = 1;
        shapes[s].geometry.Bounds(0, shapeMin_[s], shapeMax_[s]);
    }
    const float gMove = g.Magnitude() * dt * dt;
    // Shapes nowhere near the whole rope (its bounds grown by the farthest any particle can
    // reach) are left out before the per-particle tests; the candidates stay the same.
    nearShapes_.clear();
    if (shapeCount > 0 && P > 0) {
        float speed2 = 0;
        Vec3 lo{px_[0], py_[0], pz_[0]}, hi = lo;
        for (int j = 0; j < P; ++j) {
            speed2 = std::max(speed2, vx_[j] * vx_[j] + vy_[j] * vy_[j] + vz_[j] * vz_[j]);
            lo = {std::min(lo.x, px_[j]), std::min(lo.y, py_[j]), std::min(lo.z, pz_[j])};
            hi = {std::max(hi.x, px_[j]), std::max(hi.y, py_[j]), std::max(hi.z, pz_[j])};
        }
        const float reach = radius_ + settings.contactOffset + std::sqrt(speed2) * dt + attachMove + gMove +
                            0.5f * resolution_;
        for (size_t s = 0; s < shapeCount; ++s) {
            if (!shapeOk_[s]) continue;
            const Vec3& mn = shapeMin_[s];
            const Vec3& mx = shapeMax_[s];
            // Grown by a little more than the reach: the per-particle test rounds its sums
            // differently, and must never see a shape this skipped.
            const float r = reach * 1.01f + 1e-4f;
            if (hi.x + r < mn.x || lo.x - r > mx.x || hi.y + r < mn.y || lo.y - r > mx.y || hi.z + r < mn.z ||
                lo.z - r > mx.z)
                continue;
            nearShapes_.push_back(s);
        }
    }
    // A shape unchanged since the last report gives the closest points that report found
    // for particles that have not moved since: the same query on the same bits.
    static_assert(sizeof(ColliderGeometry) == 18 * sizeof(float), "compared bit for bit");
    memoValid_.assign(shapeCount, 0);
    for (size_t s = 0; s < shapeCount && s < memoGeometry_.size(); ++s)
        memoValid_[s] = std::memcmp(&shapes[s].geometry, &memoGeometry_[s], sizeof(ColliderGeometry)) == 0;
    auto consider = [&](int j, size_t s) {
        const RopeShape& sh = shapes[s];
        if (sh.trigger) {
            // Triggers are only reported: no plane, never solved.
            triggers_.push_back({j, static_cast<int>(s), {}, {}, {}, 0, 0, 0});
            return;
        }
        const auto i = static_cast<size_t>(slot_[j]);
        const int hit = !memoValid_[s] ? -1
                        : memoShape_[2 * i] == static_cast<int>(s) ? 0
                        : memoShape_[2 * i + 1] == static_cast<int>(s) ? 1 : -1;
        const Vec3 at{px_[j], py_[j], pz_[j]};
        const SurfacePoint sp = hit >= 0 && std::memcmp(&memoAt_[i], &at, sizeof(Vec3)) == 0
                                    ? memoPoint_[2 * i + static_cast<size_t>(hit)]
                                    : ClosestSurface(sh.geometry, at);
        const Vec3 vs = sh.linearVelocity + Cross(sh.angularVelocity, sp.point - sh.centerOfMass);
        candidates_.push_back({j, static_cast<int>(s), sp.normal, sp.point, vs,
                               Dot(sp.point, sp.normal) + radius_,
                               0.5f * (ropeFriction + std::max(0.0f, sh.friction)), sp.distance});
    };
    // Each particle's reach, and which shapes' bounds it reaches (a bit per near shape), in
    // vector passes; candidates then come in particle order, then shape order.
    const float baseReach = radius_ + settings.contactOffset;
    const float halfElement = 0.5f * resolution_;
    const size_t near = nearShapes_.size();
    if (near > 0 && near <= 32) {
        reach_.resize(static_cast<size_t>(P));
        nearMask_.assign(static_cast<size_t>(P), 0u);
        ParticleReach(P, vx_, vy_, vz_, baseReach, dt, attachMove, gMove, halfElement,
                      reach_.data());
        for (size_t k = 0; k < near; ++k) {
            const size_t sh = nearShapes_[k];
            BoundsMask(P, px_, py_, pz_, reach_.data(), shapeMin_[sh], shapeMax_[sh],
                       1u << k, nearMask_.data());
        }
        for (int j = 0; j < P; ++j)
            for (uint32_t bits = nearMask_[static_cast<size_t>(j)]; bits; bits &= bits - 1)
                consider(j, nearShapes_[static_cast<size_t>(__builtin_ctz(bits))]);
    } else {
        for (int j = 0; j < P && near > 0; ++j) {
            const float speed = std::sqrt(vx_[j] * vx_[j] + vy_[j] * vy_[j] + vz_[j] * vz_[j]);
            const float reach = baseReach + speed * dt + attachMove + gMove + halfElement;
            const float x = px_[j], y = py_[j], z = pz_[j];
            for (size_t sh : nearShapes_) {
                const Vec3& mn = shapeMin_[sh];
                const Vec3& mx = shapeMax_[sh];
                if (x + reach < mn.x || x - reach > mx.x || y + reach < mn.y ||
                    y - reach > mx.y || z + reach < mn.z || z - reach > mx.z)
                    continue;
                consider(j, sh);
            }
        }
    }
    SortContacts(shapes);

    PrepareElements(dt / static_cast<float>(S));
    // What the relative motion at the start cannot foresee (a slack rope snapping taut
    // within the step) shows as the elements' mean strain growing faster than in the step
    // before: such a step is run again from its start with twice the substeps. (A step that
    // goes well changes the mean strain by about 1e-5; ends pulled apart steadily stretch it
    // by the same amount each step.) Not again when twice the substeps did not halve the
    // growth: then the ends or a load stretch the rope, which no substep count mends.
    constexpr float kMaxStrainGrowth = 0.002f;
    const float strainBefore = adaptive ? MeanStrain() : 0.0f;
    const float allowed = std::max(0.0f, lastStrainGrowth_) + kMaxStrainGrowth;
    float lastGrowth = INFINITY;
    int enough = S;
    lastSubstepsRun_ = 0;
    for (;;) {
        RunSubsteps(S, dt, g, shapes);
        lastSubstepsRun_ += S;
        if (!adaptive) break;
        const float growth = MeanStrain() - strainBefore;
        lastStrainGrowth_ = growth;
        enough = S;
        if (S >= most || growth <= allowed) break;
        if (growth > 0.5f * lastGrowth) {
            enough = S / 2;
            break;
        }
        lastGrowth = growth;
        S = std::min(2 * S, most);
        Pack();
        PrepareElements(dt / static_cast<float>(S));
    }
    lastSubsteps_ = S;
    // The count the next steps start from: a run that did not help does not raise it.
    settledSubsteps_ = enough;
    Unpack(dt);
    for (int j : attachList_) attachFrom_[slot_[j]] = attachTo_[slot_[j]];

    ResetNonFinite("during the step");
    // Every particle in use is packed.
    for (int j = 0; j < P; ++j) lastFinite_[slot_[j]] = x_[slot_[j]];

    Report(shapes, contacts);
    for (size_t s = 0; s < shapeCount; ++s) {
        if (!shapes[s].dynamic || shapes[s].mass <= 0) continue;
        Vec3 lin = impulseLinear_[s], ang = impulseAngular_[s];
        if (lin == Vec3{} && ang == Vec3{}) continue;
        if (!lin.IsFinite() || !ang.IsFinite()) continue;
        const float limit = std::max(0.0f, settings.maxBodySpeedChange) * shapes[s].mass;
        const float mag = lin.Magnitude();
        if (mag > limit) {
            const float k = limit / mag;
            lin *= k;
            ang *= k;
        }
        impulses.push_back({static_cast<int>(s), lin, ang});
    }
}

}  // namespace engine
