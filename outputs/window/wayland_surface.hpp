#pragma once
// The window's surface in shared memory under Wayland, as X11 gives one: SDL 2's Wayland driver
// has none, and makes its window surface a texture drawn through OpenGL, which without a GPU is
// Mesa's software renderer at many times the CPU. This one hands the compositor wl_shm buffers of
// the window's own, with only the rectangles that changed marked as damage. The output draws
// straight into the buffer it is given; the buffer is brought up to date with what was drawn into
// the others since it was last drawn into, copied from the one shown last, so that a frame costs
// what changed, not a copy of the window.
//
// The buffers are in the output's own pixels, whatever its scale: at an integer scale the
// window's logical size times the scale, shown with that buffer scale; at a fractional one the
// logical size at that scale, rounded, shown through a viewport at the logical size. The scale is
// the compositor's fractional one for the surface where it offers it, else the one the output the
// window is on has: its mode's pixels over its logical size. A compositor with no viewports gets
// the next integer scale, which it makes smaller itself.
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
    // Makes the buffers at the window's size in the output's pixels, 32 bits a pixel, and returns
    // the first, for its size and pixel format; null when they cannot be made or would be larger
    // than `largest_side` either way. Every buffer starts out stale: the first frame drawn after
    // it must be drawn whole.
    SDL_Surface* resize(int largest_side);
    // Whether the size in the output's pixels is no longer the buffers' (the output's scale
    // changed, or the window went to another output): the buffers must be made again.
    bool rescaled();
    // The buffer to draw the next frame into, showing the last frame handed to `present` (once
    // one was); null while the compositor holds every buffer, when the frame is not drawn.
    SDL_Surface* next();
    // Shows the buffer `next` gave, the rectangles given (in its pixels) as what was drawn into it.
    void present(const SDL_Rect* rects, int count);

    struct Impl;

private:
    explicit Surface(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace outputs::wayland
