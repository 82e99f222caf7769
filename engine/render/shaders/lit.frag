#version 330 core
in vec3 vNormal;
in vec3 vView;
in vec2 vUV;
in vec3 vLight;
uniform vec4 uColor;
uniform vec2 uFogRange;
uniform sampler2D uTex;
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform vec3 uFogColor;
uniform float uSpec;
uniform int uUnlit;
uniform int uTextured;  // 0: plain colour, no texture fetch (a white texel changes nothing)
uniform int uStripes;  // the rope's twisted strands, drawn without a texture fetch
out vec4 oColor;
void main() {
    vec4 albedo = uColor;
    if (uTextured == 1) albedo = texture(uTex, vUV) * uColor;
    if (uStripes == 1) albedo.rgb *= 0.86 + 0.14 * smoothstep(-0.35, 0.35, sin((vUV.x + vUV.y * 2.0) * 12.566));
    vec3 c = albedo.rgb;
    // One inverse square root serves both the view direction and the fog distance.
    float d2 = max(dot(vView, vView), 1e-10);
    float inv = inversesqrt(d2);
    if (uUnlit == 0) {
        vec3 n = normalize(vNormal);
        if (!gl_FrontFacing) n = -n;
        vec3 h = normalize(vView * inv - uLightDir);
        float s = max(dot(n, h), 0.0);
        s *= s; s *= s; s *= s; s *= s;  // s^16
        c = c * vLight + uLightColor * (s * uSpec);
        // Bright pastel colours roll off towards white instead of clipping a channel.
        float m = max(c.r, max(c.g, c.b));
        if (m > 1.0) c *= (1.0 + (m - 1.0) * 0.3) / m;
    }
    // Fog per pixel: big ground quads span the whole fog range.
    float fog = uFogRange.y > uFogRange.x ? smoothstep(uFogRange.x, uFogRange.y, d2 * inv) : 0.0;
    oColor = vec4(mix(c, uFogColor, fog), albedo.a);
}
