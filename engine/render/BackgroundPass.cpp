// The camera's flat or gradient background.
#include <epoxy/gl.h>

#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"
#include "engine/render/RendererInternal.h"

namespace engine {

// Drawn after the opaque meshes, it fills only the pixels none of them covered.
void Renderer::DrawBackground(const Camera& cam) {
    Color top = cam.backgroundColor, bottom = cam.backgroundBottomColor.a > 0 ? cam.backgroundBottomColor : top;
    bottom.a = top.a = 1;
    // Just inside the far plane, drawn with the depth test and no depth writes.
    const float z = 0.99999f;
    DynVertex v[4] = {{{-1, -1, z}, {0, 0}, bottom}, {{-1, 1, z}, {0, 1}, top}, {{1, 1, z}, {1, 1}, top}, {{1, -1, z}, {1, 0}, bottom}};
    uint32_t idx[6] = {0, 1, 2, 0, 2, 3};
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glUseProgram(sprite_.id);
    Mat4 id;
    glUniformMatrix4fv(sprite_.U("uViewProj"), 1, GL_FALSE, id.m);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, TextureFor(nullptr));
    glUniform1i(sprite_.U("uTex"), 0);
    NextDyn();
    glBufferData(GL_ARRAY_BUFFER, sizeof v, v, GL_STREAM_DRAW);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof idx, idx, GL_STREAM_DRAW);
    glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_INT, nullptr);
    glDepthMask(GL_TRUE);
    ++stats_.drawCalls;
}

}  // namespace engine
