/*
 * Turns rotations into Euler angles and builds, combines, applies and inverts 4x4 matrices.
 * Vectors are columns multiplied on the right, so in a product the rightmost matrix acts first. A
 * default Mat4 is the identity, and several builders rely on that by writing just the elements
 * that differ. The projections map view depth from n to f onto -1 to 1.
 */
#include "engine/core/Math.h"

namespace engine {

Vec3 Quat::EulerAngles() const {
    // Inverse of Euler(): q = Ry * Rx * Rz.
    Quat q = Normalized();
    // For a unit quaternion this is the sine of the x angle, read from one element of its rotation
    // matrix.
    float sinX = 2.0f * (q.w * q.x - q.y * q.z);
    // Rounding can push the value slightly past 1, where asin would return NaN.
    sinX = Clamp(sinX, -1.0f, 1.0f);
    float ex, ey, ez;
    // With x near 90 or -90 degrees, y and z turn about the same axis and only their combination
    // can be recovered. All of it goes to y and z becomes 0: Euler(90, 30, 10) comes back as about
    // (90, 20, 0), the same rotation.
    if (std::fabs(sinX) > 0.99999f) {
        ex = std::copysign(Pi / 2, sinX);
        ey = std::atan2(-2.0f * (q.x * q.z - q.w * q.y), 1.0f - 2.0f * (q.y * q.y + q.z * q.z));
        ez = 0;
    } else {
        ex = std::asin(sinX);
        ey = std::atan2(2.0f * (q.x * q.z + q.w * q.y), 1.0f - 2.0f * (q.x * q.x + q.y * q.y));
        ez = std::atan2(2.0f * (q.x * q.y + q.w * q.z), 1.0f - 2.0f * (q.x * q.x + q.z * q.z));
    }
    // fmod keeps the sign, so -90 becomes 270. Values within 0.0005 of a full turn fold to 0, so a
    // tiny negative rounding error does not show up as nearly 360.
    auto wrap = [](float deg) {
        deg = std::fmod(deg, 360.0f);
        if (deg < 0) deg += 360.0f;
        if (deg >= 359.9995f) deg = 0;
        return deg;
    };
    return {wrap(ex * Rad2Deg), wrap(ey * Rad2Deg), wrap(ez * Rad2Deg)};
}

Mat4 Mat4::TRS(const Vec3& t, const Quat& r, const Vec3& s) {
    Mat4 o;
    // The columns are the scaled and rotated axes, with the translation as the fourth. A point is
    // therefore scaled first, then rotated, then moved.
    Vec3 cx = r * Vec3{s.x, 0, 0}, cy = r * Vec3{0, s.y, 0}, cz = r * Vec3{0, 0, s.z};
    o.m[0] = cx.x; o.m[1] = cx.y; o.m[2] = cx.z; o.m[3] = 0;
    o.m[4] = cy.x; o.m[5] = cy.y; o.m[6] = cy.z; o.m[7] = 0;
    o.m[8] = cz.x; o.m[9] = cz.y; o.m[10] = cz.z; o.m[11] = 0;
    o.m[12] = t.x; o.m[13] = t.y; o.m[14] = t.z; o.m[15] = 1;
    return o;
}

Mat4 Mat4::Perspective(float fovYDeg, float aspect, float n, float f) {
    Mat4 o;
    float t = 1.0f / std::tan(fovYDeg * Deg2Rad * 0.5f);
    // Clears the identity's diagonal: a 1 left in the last element would be added to w.
    for (float& v : o.m) v = 0;
    // Left-handed view space (z forward) into OpenGL clip space.
    o.At(0, 0) = t / aspect;
    o.At(1, 1) = t;
    // With n = 1 and f = 3 this row is 2z - 3: depth 1 gives -1 with w 1, and depth 3 gives 3 with
    // w 3, so dividing by w yields -1 and 1. n and f must differ.
    o.At(2, 2) = (f + n) / (f - n);
    o.At(2, 3) = -2.0f * f * n / (f - n);
    // Copies view z into w, so the later divide shrinks distant things.
    o.At(3, 2) = 1.0f;
    return o;
}

Mat4 Mat4::Orthographic(float l, float r, float b, float t, float n, float f) {
    Mat4 o;
    // Each axis is scaled to a span of 2 and then shifted: for l = 0 and r = 800, x = 0 lands on
    // -1 and x = 800 on 1. The last row stays that of the identity, so w remains 1.
    o.At(0, 0) = 2.0f / (r - l);
    o.At(1, 1) = 2.0f / (t - b);
    o.At(2, 2) = 2.0f / (f - n);
    o.At(0, 3) = -(r + l) / (r - l);
    o.At(1, 3) = -(t + b) / (t - b);
    o.At(2, 3) = -(f + n) / (f - n);
    return o;
}

Mat4 Mat4::LookAt(const Vec3& eye, const Vec3& target, const Vec3& up) {
    // Left-handed: view z points from the eye to the target.
    Vec3 z = (target - eye).Normalized();
    // The target must differ from the eye, and up must not be parallel to the view direction;
    // otherwise a normalised vector is zero and the matrix loses an axis.
    Vec3 x = Cross(up, z).Normalized();
    Vec3 y = Cross(z, x);
    Mat4 o;
    // The rows are the camera's axes, and the last column moves the eye to the origin.
    o.At(0, 0) = x.x; o.At(0, 1) = x.y; o.At(0, 2) = x.z; o.At(0, 3) = -Dot(x, eye);
    o.At(1, 0) = y.x; o.At(1, 1) = y.y; o.At(1, 2) = y.z; o.At(1, 3) = -Dot(y, eye);
    o.At(2, 0) = z.x; o.At(2, 1) = z.y; o.At(2, 2) = z.z; o.At(2, 3) = -Dot(z, eye);
    return o;
}

Mat4 Mat4::operator*(const Mat4& b) const {
    Mat4 o;
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) {
            float s = 0;
            for (int k = 0; k < 4; ++k) s += At(r, k) * b.At(k, c);
            o.At(r, c) = s;
        }
    return o;
}

Vec3 Mat4::MultiplyPoint(const Vec3& p) const {
    float x = At(0, 0) * p.x + At(0, 1) * p.y + At(0, 2) * p.z + At(0, 3);
    float y = At(1, 0) * p.x + At(1, 1) * p.y + At(1, 2) * p.z + At(1, 3);
    float z = At(2, 0) * p.x + At(2, 1) * p.y + At(2, 2) * p.z + At(2, 3);
    float w = At(3, 0) * p.x + At(3, 1) * p.y + At(3, 2) * p.z + At(3, 3);
    // Projections leave w other than 1 and need the divide. A w of 0 has no finite point, so the
    // undivided coordinates are returned.
    if (w != 0 && w != 1) return {x / w, y / w, z / w};
    return {x, y, z};
}

// Leaves out the translation column, as suits directions and offsets; there is no divide by w
// either.
Vec3 Mat4::MultiplyVector(const Vec3& v) const {
    return {At(0, 0) * v.x + At(0, 1) * v.y + At(0, 2) * v.z,
            At(1, 0) * v.x + At(1, 1) * v.y + At(1, 2) * v.z,
            At(2, 0) * v.x + At(2, 1) * v.y + At(2, 2) * v.z};
}

Vec4 Mat4::operator*(const Vec4& v) const {
    return {At(0, 0) * v.x + At(0, 1) * v.y + At(0, 2) * v.z + At(0, 3) * v.w,
            At(1, 0) * v.x + At(1, 1) * v.y + At(1, 2) * v.z + At(1, 3) * v.w,
            At(2, 0) * v.x + At(2, 1) * v.y + At(2, 2) * v.z + At(2, 3) * v.w,
            At(3, 0) * v.x + At(3, 1) * v.y + At(3, 2) * v.z + At(3, 3) * v.w};
}

Mat4 Mat4::Inverse() const {
    const float* a = m;
    float inv[16];
    // These are the cofactors, already transposed and not yet divided by the determinant. No
    // assumption is made about the last row, so projections can be inverted too.
    inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] + a[9] * a[7] * a[14] + a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
    inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] - a[8] * a[7] * a[14] - a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
    inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] + a[8] * a[7] * a[13] + a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
    inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] - a[8] * a[6] * a[13] - a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
    inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] - a[9] * a[3] * a[14] - a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
    inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] + a[8] * a[3] * a[14] + a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
    inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] - a[8] * a[3] * a[13] - a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
    inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] + a[8] * a[2] * a[13] + a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
    inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] + a[13] * a[2] * a[7] - a[13] * a[3] * a[6];
    inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] - a[4] * a[3] * a[14] - a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
    inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] + a[4] * a[3] * a[13] + a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
    inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] - a[4] * a[2] * a[13] - a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
    inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] - a[5] * a[3] * a[10] - a[9] * a[2] * a[7] + a[9] * a[3] * a[6];
    inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] + a[8] * a[2] * a[7] - a[8] * a[3] * a[6];
    inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] - a[8] * a[1] * a[7] + a[8] * a[3] * a[5];
    inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] + a[8] * a[1] * a[6] - a[8] * a[2] * a[5];
    float det = a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
    Mat4 o;
    // A singular matrix has no inverse; the result is then the identity. The test is exact, so a
    // nearly singular matrix still gives very large elements.
    if (det == 0) return o;
    // For a uniform scale of 2 the determinant is 8 and inv[0] is 4, which gives 0.5.
    float id = 1.0f / det;
    for (int i = 0; i < 16; ++i) o.m[i] = inv[i] * id;
    return o;
}

}  // namespace engine
