/*
 * Provides the vector, colour, quaternion, matrix and rectangle arithmetic, plus scalar helpers
 * for clamping, stepping and overflow-proof integer sums. The types are plain values with public
 * fields, and their operators return new values except for the compound assignments and the
 * mutable element accessors. Quaternions carry rotations: Euler builds one from AngleAxis
 * products, EulerAngles reads the angles back, and Mat4::TRS bakes one into a matrix. Rotating a
 * vector and Quat::Inverse expect unit length, so a quaternion from elsewhere goes through
 * Normalized first.
 */
#pragma once
// Small value types for positions, rotations and colours. Left-handed, y up, like the
// content is authored: x right, y up, z forward (away from the camera).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace engine {

constexpr float Pi = 3.14159265358979323846f;
constexpr float Deg2Rad = Pi / 180.0f;
constexpr float Rad2Deg = 180.0f / Pi;

struct Vec2 {
    float x = 0, y = 0;
    constexpr Vec2() = default;
    constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}
    constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
    constexpr Vec2 operator/(float s) const { return {x / s, y / s}; }
    // Exact comparison of each component, with no tolerance, so results that differ by rounding
    // are unequal.
    constexpr bool operator==(const Vec2&) const = default;
    float Length() const { return std::sqrt(x * x + y * y); }
};

struct Vec3 {
    float x = 0, y = 0, z = 0;
    constexpr Vec3() = default;
    constexpr Vec3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
    constexpr Vec3 operator+(const Vec3& o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vec3 operator-(const Vec3& o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vec3 operator-() const { return {-x, -y, -z}; }
    constexpr Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
    constexpr Vec3 operator/(float s) const { return {x / s, y / s, z / s}; }
    Vec3& operator+=(const Vec3& o) { x += o.x; y += o.y; z += o.z; return *this; }
    Vec3& operator-=(const Vec3& o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
    Vec3& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
    constexpr bool operator==(const Vec3&) const = default;
    // There is no range check: an index other than 0 or 1 selects z.
    constexpr float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }
    float& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }

    float SqrMagnitude() const { return x * x + y * y + z * z; }
    float Magnitude() const { return std::sqrt(SqrMagnitude()); }
    Vec3 Normalized() const {
        float m = Magnitude();
        // A vector too short to have a usable direction becomes zero instead of being divided by
        // almost nothing; a NaN length fails the test and gives zero as well.
        return m > 1e-12f ? *this / m : Vec3{};
    }
    bool IsFinite() const { return std::isfinite(x) && std::isfinite(y) && std::isfinite(z); }

    static constexpr Vec3 Zero() { return {0, 0, 0}; }
    static constexpr Vec3 One() { return {1, 1, 1}; }
    static constexpr Vec3 Up() { return {0, 1, 0}; }
    static constexpr Vec3 Right() { return {1, 0, 0}; }
    static constexpr Vec3 Forward() { return {0, 0, 1}; }
};
constexpr Vec3 operator*(float s, const Vec3& v) { return v * s; }
constexpr float Dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// The order of the arguments sets the sign: Cross(Right(), Up()) is Forward(), and swapping them
// gives its negative. Mat4::LookAt depends on this.
constexpr Vec3 Cross(const Vec3& a, const Vec3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
constexpr Vec3 Scale(const Vec3& a, const Vec3& b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
inline float Distance(const Vec3& a, const Vec3& b) { return (a - b).Magnitude(); }
// t is not clamped: 0 gives a, 1 gives b, and 1.5 goes half the distance beyond b.
constexpr Vec3 Lerp(const Vec3& a, const Vec3& b, float t) { return a + (b - a) * t; }

struct Vec4 {
    float x = 0, y = 0, z = 0, w = 0;
    constexpr bool operator==(const Vec4&) const = default;
};

struct Color {
    // The default is opaque white, which leaves another colour unchanged when multiplied with it.
    float r = 1, g = 1, b = 1, a = 1;
    constexpr bool operator==(const Color&) const = default;
    constexpr Color operator*(const Color& o) const { return {r * o.r, g * o.g, b * o.b, a * o.a}; }
    constexpr Color operator*(float s) const { return {r * s, g * s, b * s, a * s}; }
    constexpr Color operator+(const Color& o) const { return {r + o.r, g + o.g, b + o.b, a + o.a}; }
    static constexpr Color White() { return {1, 1, 1, 1}; }
    static constexpr Color Black() { return {0, 0, 0, 1}; }
    static constexpr Color Clear() { return {0, 0, 0, 0}; }
};
// Color has no subtraction, so b - a is written as b plus a times -1. Alpha is blended as well,
// and t is not clamped.
constexpr Color Lerp(const Color& a, const Color& b, float t) { return a + (b + a * -1.0f) * t; }

struct Quat {
    // The scalar part w comes last, which matters when filling the fields by position. The default
    // is no rotation.
    float x = 0, y = 0, z = 0, w = 1;
    constexpr bool operator==(const Quat&) const = default;
    static constexpr Quat Identity() { return {0, 0, 0, 1}; }

    static Quat AngleAxis(float degrees, const Vec3& axis) {
        Vec3 n = axis.Normalized();
        // Half the angle is used because rotating a vector applies the quaternion twice: 90
        // degrees about Up() gives about (0, 0.707, 0, 0.707). A zero axis leaves x, y and z at 0,
        // and such a quaternion does not turn vectors.
        float h = degrees * Deg2Rad * 0.5f, s = std::sin(h);
        return {n.x * s, n.y * s, n.z * s, std::cos(h)};
    }
    // Rotation about z, then x, then y (degrees), the order content authors expect.
    static Quat Euler(float xDeg, float yDeg, float zDeg) {
        // The rightmost factor acts first. EulerAngles is derived for exactly this order, so the
        // two must change together.
        return AngleAxis(yDeg, Vec3::Up()) * AngleAxis(xDeg, Vec3::Right()) *
               AngleAxis(zDeg, Vec3::Forward());
    }
    static Quat Euler(const Vec3& e) { return Euler(e.x, e.y, e.z); }

    // Not commutative: (a * b) * v equals a * (b * v), so b turns the vector first.
    constexpr Quat operator*(const Quat& q) const {
        return {w * q.x + x * q.w + y * q.z - z * q.y, w * q.y - x * q.z + y * q.w + z * q.x,
                w * q.z + x * q.y - y * q.x + z * q.w, w * q.w - x * q.x - y * q.y - z * q.z};
    }
    constexpr Vec3 operator*(const Vec3& v) const {
        Vec3 u{x, y, z};
        // Gives the same result as q * v * inverse(q) with two cross products. For 90 degrees
        // about Up() and v = Forward(), t is about (1.414, 0, 0), t * w adds (1, 0, 0) and
        // Cross(u, t) adds (0, 0, -1), so the result is Right().
        Vec3 t = Cross(u, v) * 2.0f;
        return v + t * w + Cross(u, t);
    }
    // Negating the vector part reverses the turn; for another length the result would also need
    // dividing by the squared length.
    constexpr Quat Inverse() const { return {-x, -y, -z, w}; }  // unit quaternions only
    Quat Normalized() const {
        float m2 = x * x + y * y + z * z + w * w;
        // The sum is not finite either when a component is not, or when finite components are too
        // large to square; ScaledNormalized tells the two apart.
        if (!std::isfinite(m2)) return ScaledNormalized();
        float m = std::sqrt(m2);
        // A quaternion of almost no length, such as all zeros, holds no direction and becomes the
        // identity.
        return m > 1e-12f ? Quat{x / m, y / m, z / m, w / m} : Identity();
    }
    // Euler angles in degrees (x, y, z), each in [0, 360), inverse of Euler().
    Vec3 EulerAngles() const;

private:
    // Components whose squares overflow a float (a stored [8, 6, 1e30, 77]) would otherwise
    // normalise to all zeros: scale by the largest one first. Not finite: no rotation.
    Quat ScaledNormalized() const {
        // Must precede the scaling, where infinity divided by infinity would be NaN.
        if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z) || !std::isfinite(w))
            return Identity();
        float s =
            std::max(std::max(std::fabs(x), std::fabs(y)), std::max(std::fabs(z), std::fabs(w)));
        // The largest component is now 1 or -1, so the squares cannot overflow and m lies between
        // 1 and 2. For [8, 6, 1e30, 77], z becomes 1 and the rest almost 0.
        Quat q{x / s, y / s, z / s, w / s};
        float m = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
        return {q.x / m, q.y / m, q.z / m, q.w / m};
    }
};

// Column-major 4x4 matrix, as OpenGL takes it.
struct Mat4 {
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // Columns are contiguous, so At(0, 3), the x translation, is m[12]. Neither index is checked.
    float& At(int row, int col) { return m[col * 4 + row]; }
    float At(int row, int col) const { return m[col * 4 + row]; }
    static Mat4 Identity() { return {}; }
    static Mat4 TRS(const Vec3& t, const Quat& r, const Vec3& s);
    static Mat4 Perspective(float fovYDeg, float aspect, float zNear, float zFar);
    static Mat4 Orthographic(float left, float right, float bottom, float top, float zNear,
                             float zFar);
    static Mat4 LookAt(const Vec3& eye, const Vec3& target, const Vec3& up);
    Mat4 operator*(const Mat4& o) const;
    Vec3 MultiplyPoint(const Vec3& p) const;
    Vec3 MultiplyVector(const Vec3& v) const;
    Vec4 operator*(const Vec4& v) const;
    Mat4 Inverse() const;
};

struct Rect {
    float x = 0, y = 0, width = 0, height = 0;
    constexpr bool operator==(const Rect&) const = default;
    constexpr float xMin() const { return x; }
    constexpr float yMin() const { return y; }
    constexpr float xMax() const { return x + width; }
    constexpr float yMax() const { return y + height; }
    constexpr Vec2 center() const { return {x + width / 2, y + height / 2}; }
    constexpr bool Contains(Vec2 p) const {
        // The minimum edges are inside and the maximum edges outside, so rectangles sharing an
        // edge do not both claim a point on it: x = 0 with width 10 holds 0 but not 10. A zero or
        // negative size contains nothing.
        return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height;
    }
};

// If lo is above hi, lo wins. A NaN v comes out as hi, because std::min keeps its first argument
// when the comparison fails.
inline float Clamp(float v, float lo, float hi) { return std::max(lo, std::min(hi, v)); }
inline float Clamp01(float v) { return Clamp(v, 0.0f, 1.0f); }
inline float LerpF(float a, float b, float t) { return a + (b - a) * t; }
inline float MoveTowards(float cur, float target, float maxDelta) {
    // Landing exactly on the target prevents overshooting and swinging around it: with a step of
    // 3, going from 2 to 10 gives 5, while 9 gives 10.
    if (std::fabs(target - cur) <= maxDelta) return target;
    return cur + (target > cur ? maxDelta : -maxDelta);
}

// Integer sums that stop at the ends of their type instead of wrapping round: for counts and
// totals read from files, which may already sit at the top.
template <class T>
T SaturatingAdd(T a, T b) {
    T r;
    // The builtin reports whether the exact sum fits T, without the undefined behaviour of signed
    // overflow.
    if (!__builtin_add_overflow(a, b, &r)) return r;
    // A sum overflows only upward with a positive b or downward with a negative one, so the sign
    // of b picks the end: for 8-bit signed values, 100 + 100 gives 127 and -100 + -100 gives -128.
    return b > 0 ? std::numeric_limits<T>::max() : std::numeric_limits<T>::min();
}
template <class T>
T SaturatingNegate(T a) {
    // The lowest signed value has no positive counterpart: in 8 bits, -128 becomes 127.
    return a == std::numeric_limits<T>::min() ? std::numeric_limits<T>::max() : -a;
}

}  // namespace engine
