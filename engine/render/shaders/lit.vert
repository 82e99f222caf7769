#version 330 core
// Software renderers (Mesa's llvmpipe) pay for every fragment instruction, so the soft
// lighting is computed per vertex: wrapped diffuse, a sky-to-ground ambient and a faint
// rim. Only the broad highlight and the distance fog are per pixel (lit.frag). Meshes are
// smooth enough for this to look the same.
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUV;
uniform mat4 uModel;
uniform mat4 uViewProj;
uniform mat3 uNormalMat;
uniform vec4 uUVST;
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform vec3 uSky;
uniform vec3 uGround;
uniform vec3 uCamPos;
uniform float uRim;
out vec3 vNormal;
out vec3 vView;
out vec2 vUV;
out vec3 vLight;
void main() {
    vec4 w = uModel * vec4(aPos, 1.0);
    vec3 n = normalize(uNormalMat * aNormal);
    vec3 v = uCamPos - w.xyz;
    float dist = length(v);
    v /= max(dist, 1e-5);
    vec3 l = -uLightDir;
    float diff = max((dot(n, l) + 0.35) / 1.35, 0.0);
    vec3 amb = mix(uGround, uSky, n.y * 0.5 + 0.5);
    float r = 1.0 - max(dot(n, v), 0.0);
    float rim = r * r * r * uRim;
    vLight = amb + uLightColor * diff + uSky * rim;
    vNormal = n;
    // Unnormalised: interpolates exactly, and its length is the fog distance.
    vView = uCamPos - w.xyz;
    vUV = aUV * uUVST.xy + uUVST.zw;
    gl_Position = uViewProj * w;
}
