#version 330 core
// A cached layer composited as it is: the bare fetch, with no colour to interpolate and
// multiply per pixel (the sprite shader's colour would be white here).
in vec2 vUV;
uniform sampler2D uTex;
out vec4 oColor;
void main() { oColor = texture(uTex, vUV); }
