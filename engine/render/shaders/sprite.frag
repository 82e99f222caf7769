#version 330 core
// Kept to a bare texture times colour, which llvmpipe can draw on its fast 8-bit path
// when single-sampled without a depth test (the UI); the shadow passes have their own shader.
in vec2 vUV;
in vec4 vColor;
uniform sampler2D uTex;
out vec4 oColor;
void main() { oColor = texture(uTex, vUV) * vColor; }
