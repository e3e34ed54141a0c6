#pragma once
// The window's surface in shared memory under Wayland, as X11 gives one: SDL 2's Wayland driver
// has none, and makes its window surface a texture drawn through OpenGL, which without a GPU is
// Mesa's software renderer at many times the CPU. This one hands the compositor wl_shm buffers of
// the window's own, at the drawable's size in the output's own pixels, with only the rectangles
// that changed marked as damage.
#include <memory>

struct SDL_Window;
struct SDL_Surface;
struct SDL_Rect;

namespace outputs::wayland {

class Surface {
public:
    // The window's surface, or nothing when the window is not a Wayland one (or its compositor
    // offers no shared memory): then SDL's own is used.
    static std::unique_ptr<Surface> of(SDL_Window* window);
    ~Surface();
    // What the output draws into, at `width` by `height` pixels (the drawable), 32 bits a pixel;
    // null when it cannot be made.
    SDL_Surface* resize(int width, int height);
    // Shows the surface, the rectangles given as what changed.
    void present(const SDL_Rect* rects, int count);

    struct Impl;

private:
    explicit Surface(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace outputs::wayland
