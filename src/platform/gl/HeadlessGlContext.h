#pragma once
// An off-screen GL context through EGL's surfaceless platform: no display, no window, no pbuffer. The renderer
// draws into its own framebuffer object, so nothing else is needed.

#include "platform/core/Result.h"
#include "platform/gl/GlContext.h"

#include <memory>

namespace platform {

class HeadlessGlContext final : public GlContext {
public:
    // Tries `preferred` first and the other flavour after it.
    [[nodiscard]] static Result<std::shared_ptr<HeadlessGlContext>> Create(GlFlavour preferred = GlFlavour::Desktop);
    ~HeadlessGlContext() override;
    HeadlessGlContext(const HeadlessGlContext &) = delete;
    HeadlessGlContext &operator=(const HeadlessGlContext &) = delete;

    bool MakeCurrent() override;
    void *ProcAddress(const char *name) const override;
    GlFlavour Flavour() const override { return _flavour; }
    glm::ivec2 DrawableSize() const override { return {0, 0}; }

    struct Display;
    // Only Create can make one (the key is private); public so that make_shared can call it.
    struct Key {
    private:
        Key() = default;
        friend class HeadlessGlContext;
    };
    HeadlessGlContext(Key, std::shared_ptr<Display> display, void *context, GlFlavour flavour);

private:
    std::shared_ptr<Display> _display;
    void *_context;
    GlFlavour _flavour;
};

} // namespace platform
