#version 330 core
in vec2 vUV;
in vec4 vColor;
uniform sampler2D uTex;
// Blob shadow passes: 1 writes how much light is left into alpha, 2 restores opaque alpha.
uniform int uShadowMask;
out vec4 oColor;
void main() {
    vec4 c = texture(uTex, vUV) * vColor;
    oColor = uShadowMask == 1 ? vec4(0.0, 0.0, 0.0, 1.0 - c.a) : vec4(0.0, 0.0, 0.0, 1.0);
}
