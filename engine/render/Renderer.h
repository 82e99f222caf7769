#pragma once
// The GL 3.3 renderer. Per frame, for every enabled camera in depth order: lit opaque
// meshes nearest first, the rope tubes, the (flat or gradient) background behind them,
// soft shadows on the ground plane, then alpha-blended meshes, sprites and particles back
// to front; after all cameras, the overlay passes (the UI). GPU copies
// of meshes and textures follow their versions and are dropped when no longer drawn.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/DrawList2D.h"
#include "engine/render/Mesh.h"

namespace engine {

class Camera;
class Mesh;
class MeshRenderer;
class Texture;
struct CameraView;

struct RenderStats {
    int drawCalls = 0;
    int triangles = 0;
    int cameras = 0;
    bool composedLayer = false;  // the frame started from the layer with the overlay in it
};

class Material;

class Renderer {
public:
    // Needs a current GL 3.3 context; check ok() (the reason is in error()).
    Renderer();
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;
    bool ok() const { return ok_; }
    const std::string& error() const { return error_; }

    // Draws the current world into the bound framebuffer of the given pixel size.
    void RenderFrame(int width, int height, unsigned framebuffer = 0);
    const RenderStats& stats() const { return stats_; }
    // The buffers, vertex arrays, textures and layers this renderer keeps for the scene's
    // meshes, textures and cameras (its fixed programs aside); and the sum over every live
    // renderer, for soak runs to see that they stay flat.
    size_t HeldGpuObjects() const;
    static size_t LiveGpuObjects();
    // Colour of the screen where no camera draws.
    Color clearColor{0.1f, 0.1f, 0.12f, 1};
    // A camera that clears to its background keeps that background and the opaque meshes
    // that have not changed for a few frames in a cached layer (colour and depth), copied
    // in each frame instead of shaded again; it is redrawn when any of them, the camera or
    // the light changes. Off draws everything every frame, with the same pixels.
    bool cacheStaticLayer = true;

private:
    struct GpuMesh {
        unsigned vao = 0, vbo = 0, ibo = 0;
        uint64_t version = 0;
        int indexCount = 0;
        long long lastUsed = 0;
    };
    struct GpuTexture {
        unsigned tex = 0;
        uint64_t version = 0;
        long long lastUsed = 0;
    };
    struct Program {
        unsigned id = 0;
        std::unordered_map<std::string, int> uniforms;
        int U(const char* name);
        uint64_t viewSerial = 0;  // the camera whose uniforms it holds (lit programs)
        bool failed = false;      // did not compile; not tried again
    };
    // The lit program's material combinations, each compiled without branches when first
    // drawn (the plain one up front).
    enum LitVariant : unsigned { kLitTextured = 1, kLitStripes = 2, kLitUnlit = 4, kLitVariants = 8 };
    struct DynSet {
        unsigned vao = 0, vbo = 0, ibo = 0;
    };
    // A mesh drawn by this camera, for the shadow and transparent passes.
    struct DrawnMesh {
        const MeshRenderer* r;
        Mat4 model;
        GpuMesh* gpu;
        const Material* material;
        Color color;
        bool inLayer = false;  // drawn by the cached static layer, not by the opaque pass
    };
    // What a mesh drew with, word for word, and for how many frames it has not changed.
    struct Stability {
        std::vector<uint32_t> key;
        int unchangedFrames = 0;
        long long lastFrame = 0;
    };
    // One camera's cached layer: its framebuffer and what it holds.
    struct StaticLayer {
        unsigned fbo = 0, color = 0, depth = 0;
        bool colorIsTexture = false;  // single-sampled: its texels can be fetched back
        int width = 0, height = 0, samples = 0;
        std::vector<uint32_t> cameraKey, contentKey;  // contentKey empty: nothing cached
        int cameraUnchangedFrames = 0;
        long long lastUsed = 0;
        uint64_t serial = 0;  // counts redraws of the content
        // The layer with the cached overlay already blended over it, sharing the layer's
        // depth and stencil, and the layer and overlay serials it was made from.
        unsigned composedFbo = 0, composedColor = 0;
        uint64_t composedLayer = 0, composedOverlay = 0;
    };

    bool Build();
    unsigned Compile(const char* vs, const char* fs, Program& p);
    // A program made when first needed: compiled once; when that fails, logged under what
    // and never tried again. False while it cannot be had.
    bool CompileOnFirstUse(const char* vs, const char* fs, Program& p, const std::string& what);
    // Binds the lit program of a material combination with the current camera's uniforms,
    // compiling it first if needed; null when it does not compile.
    Program* LitProgram(unsigned variant);

    // GPU copies and streaming buffers (RenderResources.cpp).
    GpuMesh& Upload(const Mesh& m);
    unsigned TextureFor(const Texture* t);
    DynSet& NextDyn();  // binds fresh streaming buffers for one draw
    void CollectGarbage();
    void DeleteLayer(StaticLayer& l);

    // One camera's passes, in the order DrawCamera runs them.
    void DrawCamera(Camera& cam, int width, int height);
    void BeginLit(const CameraView& v);        // OpaquePass.cpp
    void CollectOpaque(const CameraView& v);   //   sorts the meshes into drawn_ and transparent_
    bool DrawStaticLayer(const Camera& cam, const CameraView& v, int width, int height);  // StaticLayer.cpp
    void DrawOpaque();                         //   lit meshes not in the layer, nearest first
    void DrawRopes(const CameraView& v);       //   the rope tubes
    void DrawLit(const Mat4& model, const Material* mat, const Color& c, const GpuMesh& g);
    void DrawBackground(const Camera& cam);    // BackgroundPass.cpp
    void DrawShadows(const CameraView& v, bool blobs, bool ropes);  // ShadowPass.cpp
    void DrawTransparent(const CameraView& v); // TransparentPass.cpp: meshes with alpha
    void DrawSprites(const CameraView& v);     //   sprites and particles
    // After all cameras (OverlayPass.cpp).
    void DrawOverlays(int width, int height);
    void DrawList(const DrawList2D& list, int width, int height);
    bool PrepareCachedOverlay(int width, int height);  // before the cameras
    void CompositeCachedOverlay(const std::vector<uint8_t>* onlyTiles);
    void DrawTileRuns(const std::vector<int>& runs, int width, int height, unsigned texture, Program& p);
    void DeleteOverlayCache();
    // The composed layer (StaticLayer.cpp): true when the frame starts from it; reblend_
    // then holds the tiles the camera's later draws may reach.
    bool ComposedLayerUsable(const Camera& cam, const CameraView& v, int width, int height) const;
    bool MarkRopeTiles(const CameraView& v, int width, int height);
    bool DrawComposedLayer(StaticLayer& layer, int width, int height);

    bool ok_ = false;
    std::string error_;
    Program lit_[kLitVariants], flat_, sprite_, shadow_, layer_;  // layer_: made at first use
    const CameraView* litView_ = nullptr;  // the camera BeginLit set up, and its serial
    uint64_t litViewSerial_ = 0;
    std::vector<DynSet> dyn_[2];  // streaming buffers of even and odd frames
    size_t dynNext_[2] = {0, 0};
    std::unordered_map<uint64_t, GpuMesh> meshes_;
    std::unordered_map<uint64_t, GpuTexture> textures_;
    long long frame_ = 0;
    RenderStats stats_;
    DrawList2D overlay_;
    std::vector<DrawnMesh> drawn_, transparent_;  // this camera's opaque and alpha meshes
    unsigned framebuffer_ = 0;  // this frame's target and its sample count
    int targetSamples_ = 0;
    bool layerUnsupported_ = false;  // the target refused a copy from the layer
    bool blobsInLayer_ = false;      // this camera's layer holds every blob shadow
    std::unordered_map<const MeshRenderer*, Stability> stability_;
    std::unordered_map<const Camera*, StaticLayer> layers_;
    std::vector<uint32_t> layerKey_;  // scratch
    // The overlay drawn once into a texture while it stays the same.
    struct OverlayCache {
        unsigned fbo = 0, texture = 0;
        int width = 0, height = 0;
        std::vector<uint32_t> key;
        int unchangedFrames = 0;
        bool drawn = false;
        long long lastUsed = 0;
        std::vector<int> runs;  // x0, y0, x1, y1 of each run of tiles the overlay covers
        std::vector<uint8_t> covered;  // per tile, row by row from the bottom: 1 if in a run
        int cols = 0, rows = 0;
        uint64_t serial = 0;  // counts redraws of the texture
    } overlayCache_;
    bool overlayCached_ = false;  // this frame's overlay is the cached texture
    bool composedThisFrame_ = false;  // the frame started from a composed layer
    bool loneCamera_ = false;         // this frame has one camera
    // Per fine tile (kDirtyTile): a rope or its shadow may reach it, and, of those, the
    // ones the overlay covers, which get the bare layer back and are blended again.
    std::vector<uint8_t> dirty_, reblend_;
    std::unordered_map<const void*, Mesh> ropeMeshes_;  // tube meshes by rope renderer
    std::vector<GpuMesh*> ropeDrawn_;
};

// A colour framebuffer (RGBA8, depth and stencil), multisampled when samples > 1.
class RenderTarget {
public:
    RenderTarget(int width, int height, int samples = 4);
    ~RenderTarget();
    RenderTarget(const RenderTarget&) = delete;
    RenderTarget& operator=(const RenderTarget&) = delete;
    bool ok() const { return ok_; }
    int width() const { return width_; }
    int height() const { return height_; }
    unsigned framebuffer() const { return fbo_; }
    // RGBA pixels, bottom row first (multisampling resolved).
    std::vector<uint8_t> ReadPixels();

private:
    int width_, height_, samples_;
    unsigned fbo_ = 0, color_ = 0, depth_ = 0;
    unsigned resolveFbo_ = 0, resolveColor_ = 0;
    bool ok_ = false;
};

// Writes RGBA pixels (bottom row first) as a PNG, atomically. False with a reason on failure.
bool WritePng(const std::string& file, int width, int height, const std::vector<uint8_t>& rgba,
              std::string* error = nullptr);

class GLContext;
// Everything an offscreen render needs: a context, a renderer and a target.
class OffscreenRenderer {
public:
    static std::unique_ptr<OffscreenRenderer> Create(int width, int height, std::string* error, int samples = 4);
    ~OffscreenRenderer();
    void Render();
    std::vector<uint8_t> ReadPixels();
    bool SavePng(const std::string& file, std::string* error = nullptr);
    Renderer& renderer() { return *renderer_; }
    int width() const { return target_->width(); }
    int height() const { return target_->height(); }

private:
    OffscreenRenderer() = default;
    std::unique_ptr<GLContext> context_;
    std::unique_ptr<Renderer> renderer_;
    std::unique_ptr<RenderTarget> target_;
};

}  // namespace engine
