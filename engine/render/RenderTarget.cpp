// Offscreen framebuffers and the offscreen renderer built on them.
#include <epoxy/gl.h>

#include <algorithm>

#include "engine/render/GLContext.h"
#include "engine/render/Renderer.h"

namespace engine {

// Sizes below 1 become 1, and a sample count of 0 or 1 is stored as 0, which makes the multisample
// storage calls below allocate ordinary buffers. Colour and depth must share the size and sample
// count for the framebuffer to be complete. Framebuffer 0 is bound on return, whatever was bound
// before.
RenderTarget::RenderTarget(int width, int height, int samples)
    : width_(std::max(width, 1)), height_(std::max(height, 1)), samples_(samples > 1 ? samples : 0) {
    glGenFramebuffers(1, &fbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glGenRenderbuffers(1, &color_);
    glBindRenderbuffer(GL_RENDERBUFFER, color_);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples_, GL_RGBA8, width_, height_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color_);
    glGenRenderbuffers(1, &depth_);
    glBindRenderbuffer(GL_RENDERBUFFER, depth_);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples_, GL_DEPTH24_STENCIL8, width_, height_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth_);
    ok_ = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    // glReadPixels cannot read a multisampled framebuffer, so a second, single-sampled one
    // receives the averaged colours. It has no depth buffer because only colour is copied to it.
    if (samples_ > 0) {
        glGenFramebuffers(1, &resolveFbo_);
        glBindFramebuffer(GL_FRAMEBUFFER, resolveFbo_);
        glGenRenderbuffers(1, &resolveColor_);
        glBindRenderbuffer(GL_RENDERBUFFER, resolveColor_);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width_, height_);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, resolveColor_);
        ok_ = ok_ && glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

RenderTarget::~RenderTarget() {
    glDeleteFramebuffers(1, &fbo_);
    glDeleteRenderbuffers(1, &color_);
    glDeleteRenderbuffers(1, &depth_);
    if (resolveFbo_) glDeleteFramebuffers(1, &resolveFbo_);
    if (resolveColor_) glDeleteRenderbuffers(1, &resolveColor_);
}

// Returns tightly packed RGBA rows, width * height * 4 bytes. The owning context must be current,
// and framebuffer 0 is bound afterwards.
std::vector<uint8_t> RenderTarget::ReadPixels() {
    std::vector<uint8_t> px(static_cast<size_t>(width_) * static_cast<size_t>(height_) * 4);
    unsigned from = fbo_;
    if (samples_ > 0) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolveFbo_);
        // Source and destination rectangles are the same because a multisampled blit may not
        // scale.
        glBlitFramebuffer(0, 0, width_, height_, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        from = resolveFbo_;
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, from);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return px;
}

std::unique_ptr<OffscreenRenderer> OffscreenRenderer::Create(int width, int height, std::string* error, int samples) {
    // The private constructor is out of reach of make_unique, hence the plain new. From here on an
    // early return destroys the partly built object, whose destructor copes with missing members.
    std::unique_ptr<OffscreenRenderer> o(new OffscreenRenderer());
    o->context_ = GLContext::CreateOffscreen(error);
    if (!o->context_) return nullptr;
    // The context has to exist first, since both the renderer and the target make GL calls in
    // their constructors.
    o->renderer_ = std::make_unique<Renderer>();
    if (!o->renderer_->ok()) {
        if (error) *error = o->renderer_->error();
        return nullptr;
    }
    o->target_ = std::make_unique<RenderTarget>(width, height, samples);
    if (!o->target_->ok()) {
        if (error) *error = "offscreen framebuffer incomplete";
        return nullptr;
    }
    return o;
}

// GL deletes act on the current context, so this one is made current before the target and
// renderer go. After a failed Create context_ can be null, and then neither of the others was
// made.
OffscreenRenderer::~OffscreenRenderer() {
    // GL objects go before their context.
    if (context_) context_->MakeCurrent();
    target_.reset();
    renderer_.reset();
}

void OffscreenRenderer::Render() {
    context_->MakeCurrent();
    // Draws into the multisampled framebuffer when there is one; the samples are resolved only
    // when pixels are read.
    renderer_->RenderFrame(target_->width(), target_->height(), target_->framebuffer());
}

// Each offscreen renderer has its own context: read from this one, not whichever is current.
std::vector<uint8_t> OffscreenRenderer::ReadPixels() {
    context_->MakeCurrent();
    return target_->ReadPixels();
}

bool OffscreenRenderer::SavePng(const std::string& file, std::string* error) {
    context_->MakeCurrent();
    // ReadPixels delivers the bottom row first, just as WritePng expects, so nothing is flipped
    // here.
    return WritePng(file, target_->width(), target_->height(), target_->ReadPixels(), error);
}

}  // namespace engine
