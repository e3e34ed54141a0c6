#include "outputs/window/wayland_surface.hpp"

#include <SDL.h>
#include <SDL_syswm.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

namespace outputs::wayland {
namespace {

// One of the buffers the compositor is handed in turn: while it holds one (until it releases it)
// the next frame goes into another. What was drawn into the others since a buffer was last drawn
// into is kept with it, so that only that is copied in before the next frame is drawn over it.
struct Buffer {
    wl_buffer* buffer = nullptr;
    SDL_Surface* pixels = nullptr;  // the buffer's memory, as the output draws into it
    bool busy = false;
    bool all_stale = true;
    std::vector<SDL_Rect> stale;
};

// More rectangles than this missed by a buffer (a frame of stars has a few dozen): it is brought
// up to date whole.
constexpr std::size_t most_kept = 1024;
// More changed rectangles than this in a frame: the whole buffer is marked as damage.
constexpr std::size_t most_damaged = 256;

void released(void* data, wl_buffer*) { static_cast<Buffer*>(data)->busy = false; }
constexpr wl_buffer_listener buffer_listener{released};

void copy(const SDL_Surface& from, SDL_Surface& to, const SDL_Rect& r) {
    const auto* in = static_cast<const std::uint8_t*>(from.pixels);
    auto* out = static_cast<std::uint8_t*>(to.pixels);
    for (int y = r.y; y < r.y + r.h; ++y) {
        const std::size_t at = static_cast<std::size_t>(y) * static_cast<std::size_t>(to.pitch) + static_cast<std::size_t>(r.x) * 4;
        std::memcpy(out + at, in + at, static_cast<std::size_t>(r.w) * 4);
    }
}

}  // namespace

struct Surface::Impl {
    SDL_Window* window = nullptr;
    wl_display* display = nullptr;
    wl_surface* surface = nullptr;
    wl_event_queue* queue = nullptr;  // the buffers' events, dispatched here, apart from SDL's
    wl_shm* shm = nullptr;
    int fd = -1;
    void* memory = nullptr;
    std::size_t size = 0;
    wl_shm_pool* pool = nullptr;
    std::array<Buffer, 2> buffers;
    Buffer* drawing = nullptr;  // the one `next` handed out
    Buffer* shown = nullptr;    // the one handed to the compositor last: the last frame, whole

    static void global(void* data, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t) {
        auto* self = static_cast<Impl*>(data);
        if (!self->shm && std::strcmp(interface, wl_shm_interface.name) == 0) {
            self->shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
        }
    }
    static void global_remove(void*, wl_registry*, std::uint32_t) {}

    void free_buffers() {
        for (Buffer& b : buffers) {
            if (b.buffer) wl_buffer_destroy(b.buffer);
            if (b.pixels) SDL_FreeSurface(b.pixels);
            b = Buffer{};
        }
        if (pool) wl_shm_pool_destroy(pool);
        if (memory) ::munmap(memory, size);
        if (fd >= 0) ::close(fd);
        pool = nullptr, memory = nullptr, fd = -1, size = 0, drawing = nullptr, shown = nullptr;
    }

    ~Impl() {
        free_buffers();
        if (shm) wl_shm_destroy(shm);
        if (queue) wl_event_queue_destroy(queue);
    }

    // A buffer the compositor does not hold: the one shown last when it has let it go (nothing to
    // bring up to date then), else another.
    Buffer* free_buffer() {
        if (shown && !shown->busy) return shown;
        for (Buffer& b : buffers)
            if (!b.busy) return &b;
        return nullptr;
    }
};

std::unique_ptr<Surface> Surface::of(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_WAYLAND) return nullptr;
    auto impl = std::make_unique<Impl>();
    impl->window = window;
    impl->display = info.info.wl.display;
    impl->surface = info.info.wl.surface;
    impl->queue = wl_display_create_queue(impl->display);
    if (!impl->queue) return nullptr;
    // The registry on a queue of this surface's own, so that SDL's dispatching sees none of it.
    auto* display = static_cast<wl_display*>(wl_proxy_create_wrapper(impl->display));
    if (!display) return nullptr;
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(display), impl->queue);
    wl_registry* registry = wl_display_get_registry(display);
    wl_proxy_wrapper_destroy(display);
    static constexpr wl_registry_listener listener{Impl::global, Impl::global_remove};
    wl_registry_add_listener(registry, &listener, impl.get());
    wl_display_roundtrip_queue(impl->display, impl->queue);
    wl_registry_destroy(registry);
    if (!impl->shm) return nullptr;
    return std::unique_ptr<Surface>(new Surface(std::move(impl)));
}

Surface::Surface(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

Surface::~Surface() = default;

SDL_Surface* Surface::resize(int width, int height) {
    Impl& s = *impl_;
    s.free_buffers();
    if (width <= 0 || height <= 0) return nullptr;
    const int stride = width * 4;
    const std::size_t one = static_cast<std::size_t>(stride) * static_cast<std::size_t>(height);
    s.size = one * s.buffers.size();
    s.fd = ::memfd_create("starlit-window", MFD_CLOEXEC);
    if (s.fd < 0 || ::ftruncate(s.fd, static_cast<off_t>(s.size)) != 0) return s.free_buffers(), nullptr;
    s.memory = ::mmap(nullptr, s.size, PROT_READ | PROT_WRITE, MAP_SHARED, s.fd, 0);
    if (s.memory == MAP_FAILED) return s.memory = nullptr, s.free_buffers(), nullptr;
    s.pool = wl_shm_create_pool(s.shm, s.fd, static_cast<std::int32_t>(s.size));
    for (std::size_t i = 0; i < s.buffers.size(); ++i) {
        Buffer& b = s.buffers[i];
        b.buffer = wl_shm_pool_create_buffer(s.pool, static_cast<std::int32_t>(i * one), width, height, stride,
                                             WL_SHM_FORMAT_XRGB8888);
        wl_buffer_add_listener(b.buffer, &buffer_listener, &b);
        // 32 bits, X R G B from the top byte down: wl_shm's XRGB8888 in memory.
        b.pixels = SDL_CreateRGBSurfaceWithFormatFrom(static_cast<std::uint8_t*>(s.memory) + i * one, width, height, 32,
                                                      stride, SDL_PIXELFORMAT_RGB888);
        if (!b.pixels) return s.free_buffers(), nullptr;
    }
    // The drawable in the output's own pixels: the compositor shows each buffer pixel as one.
    int logical = 0, unused = 0;
    SDL_GetWindowSize(s.window, &logical, &unused);
    if (logical > 0 && width % logical == 0) wl_surface_set_buffer_scale(s.surface, width / logical);
    return s.buffers[0].pixels;
}

SDL_Surface* Surface::next() {
    Impl& s = *impl_;
    if (!s.buffers[0].pixels) return nullptr;
    wl_display_dispatch_queue_pending(s.display, s.queue);
    // Every one held: the compositor lets one go once it has taken the later one, which a round
    // trip sees. Should it keep them all, this frame is not drawn, and the next draws its changes.
    Buffer* free = s.free_buffer();
    if (!free && wl_display_roundtrip_queue(s.display, s.queue) >= 0) free = s.free_buffer();
    if (!free) return nullptr;
    if (s.shown && free != s.shown) {
        if (free->all_stale) {
            copy(*s.shown->pixels, *free->pixels, {0, 0, free->pixels->w, free->pixels->h});
        } else {
            for (const SDL_Rect& r : free->stale) copy(*s.shown->pixels, *free->pixels, r);
        }
    }
    free->stale.clear();
    free->all_stale = false;
    s.drawing = free;
    return free->pixels;
}

void Surface::present(const SDL_Rect* rects, int count) {
    Impl& s = *impl_;
    Buffer* const drawn = s.drawing;
    if (!drawn) return;
    s.drawing = nullptr;
    for (Buffer& b : s.buffers) {
        if (&b == drawn || b.all_stale) continue;
        b.stale.insert(b.stale.end(), rects, rects + count);
        if (b.stale.size() > most_kept) b.all_stale = true, b.stale.clear();
    }
    wl_surface_attach(s.surface, drawn->buffer, 0, 0);
    const SDL_Rect whole{0, 0, drawn->pixels->w, drawn->pixels->h};
    const bool by_buffer = wl_proxy_get_version(reinterpret_cast<wl_proxy*>(s.surface)) >= 4;
    if (!by_buffer) {
        wl_surface_damage(s.surface, 0, 0, INT32_MAX, INT32_MAX);
    } else if (static_cast<std::size_t>(count) > most_damaged) {
        wl_surface_damage_buffer(s.surface, whole.x, whole.y, whole.w, whole.h);
    } else {
        for (int i = 0; i < count; ++i) wl_surface_damage_buffer(s.surface, rects[i].x, rects[i].y, rects[i].w, rects[i].h);
    }
    drawn->busy = true;
    s.shown = drawn;
    wl_surface_commit(s.surface);
    wl_display_flush(s.display);
}

}  // namespace outputs::wayland
