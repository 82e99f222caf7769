#version 330 core
// Compiled once per material combination: the renderer defines TEXTURED, STRIPES and UNLIT
// as 0 or 1 (Renderer::LitProgram), so no pixel pays for a branch it does not take.
in vec3 vNormal;
in vec3 vView;
in vec2 vUV;
in vec3 vLight;
uniform vec4 uColor;
uniform vec2 uFogRange;
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform vec3 uFogColor;
uniform float uSpec;
#if TEXTURED
uniform sampler2D uTex;
#endif
out vec4 oColor;
void main() {
    vec4 albedo = uColor;
#if TEXTURED
    albedo = texture(uTex, vUV) * uColor;
#endif
#if STRIPES
    // The rope's twisted strands, drawn without a texture fetch.
    albedo.rgb *= 0.86 + 0.14 * smoothstep(-0.35, 0.35, sin((vUV.x + vUV.y * 2.0) * 12.566));
#endif
    vec3 c = albedo.rgb;
    // One inverse square root serves both the view direction and the fog distance.
    float d2 = max(dot(vView, vView), 1e-10);
    float inv = inversesqrt(d2);
#if !UNLIT
    vec3 n = normalize(vNormal);
    if (!gl_FrontFacing) n = -n;
    vec3 h = normalize(vView * inv - uLightDir);
    float s = max(dot(n, h), 0.0);
    s *= s; s *= s; s *= s; s *= s;  // s^16
    c = c * vLight + uLightColor * (s * uSpec);
    // Bright pastel colours roll off towards white instead of clipping a channel.
    float m = max(c.r, max(c.g, c.b));
    if (m > 1.0) c *= (1.0 + (m - 1.0) * 0.3) / m;
#endif
    // Fog per pixel: big ground quads span the whole fog range.
    float fog = uFogRange.y > uFogRange.x ? smoothstep(uFogRange.x, uFogRange.y, d2 * inv) : 0.0;
    oColor = vec4(mix(c, uFogColor, fog), albedo.a);
}
