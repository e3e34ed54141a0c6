#pragma once
// The window's surface in shared memory under Wayland, as X11 gives one: SDL 2's Wayland driver
// has none, and makes its window surface a texture drawn through OpenGL, which without a GPU is
// Mesa's software renderer at many times the CPU. This one hands the compositor wl_shm buffers of
// the window's own, at the drawable's size in the output's own pixels, with only the rectangles
// that changed marked as damage. The output draws straight into the buffer it is given; the
// buffer is brought up to date with what was drawn into the others since it was last drawn into,
// copied from the one shown last, so that a frame costs what changed, not a copy of the window.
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
    // Makes the buffers at `width` by `height` pixels (the drawable), 32 bits a pixel, and returns
    // the first, for its size and pixel format; null when they cannot be made. Every buffer starts
    // out stale: the first frame drawn after it must be drawn whole.
    SDL_Surface* resize(int width, int height);
    // The buffer to draw the next frame into, showing the last frame handed to `present` (once
    // one was); null while the compositor holds every buffer, when the frame is not drawn.
    SDL_Surface* next();
    // Shows the buffer `next` gave, the rectangles given as what was drawn into it.
    void present(const SDL_Rect* rects, int count);

    struct Impl;

private:
    explicit Surface(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace outputs::wayland
