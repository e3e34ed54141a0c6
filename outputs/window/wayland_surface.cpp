#include "outputs/window/wayland_surface.hpp"

#include <SDL.h>
#include <SDL_syswm.h>
#include <fractional-scale-v1-client-protocol.h>
#include <sys/mman.h>
#include <unistd.h>
#include <viewporter-client-protocol.h>
#include <wayland-client.h>
#include <xdg-output-unstable-v1-client-protocol.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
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

// Scales are counted in 120ths, as the compositor's fractional scale is.
constexpr int whole = 120;

// An output as the compositor describes it: its mode in pixels, as it is turned on the desktop,
// and its place and size in the desktop's logical coordinates.
struct Output {
    std::uint32_t name = 0;  // the registry's
    wl_output* output = nullptr;
    zxdg_output_v1* logical = nullptr;
    int mode_width = 0, mode_height = 0;
    std::int32_t transform = WL_OUTPUT_TRANSFORM_NORMAL;
    int integer_scale = 1;
    int x = 0, y = 0, width = 0, height = 0;

    ~Output() {
        if (logical) zxdg_output_v1_destroy(logical);
        if (output) wl_output_destroy(output);
    }
    // The mode as the desktop has it: a quarter turn swaps its sides.
    int shown_width() const { return transform % 2 ? mode_height : mode_width; }
    int shown_height() const { return transform % 2 ? mode_width : mode_height; }
    // Its scale: the mode's pixels over the logical size, to the nearest 120th; the integer one
    // it announces where the compositor tells no logical size.
    int scale() const {
        if (width > 0 && shown_width() > 0) return std::max(1, static_cast<int>(std::lround(double(whole) * shown_width() / width)));
        return whole * std::max(1, integer_scale);
    }
};

void output_geometry(void* data, wl_output*, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                     const char*, const char*, std::int32_t transform) {
    static_cast<Output*>(data)->transform = transform;
}
void output_mode(void* data, wl_output*, std::uint32_t flags, std::int32_t width, std::int32_t height, std::int32_t) {
    if (!(flags & WL_OUTPUT_MODE_CURRENT)) return;
    auto* o = static_cast<Output*>(data);
    o->mode_width = width, o->mode_height = height;
}
void output_done(void*, wl_output*) {}
void output_scale(void* data, wl_output*, std::int32_t factor) { static_cast<Output*>(data)->integer_scale = factor; }
constexpr wl_output_listener output_listener{output_geometry, output_mode, output_done, output_scale, nullptr, nullptr};

void logical_position(void* data, zxdg_output_v1*, std::int32_t x, std::int32_t y) {
    auto* o = static_cast<Output*>(data);
    o->x = x, o->y = y;
}
void logical_size(void* data, zxdg_output_v1*, std::int32_t width, std::int32_t height) {
    auto* o = static_cast<Output*>(data);
    o->width = width, o->height = height;
}
void logical_done(void*, zxdg_output_v1*) {}
void logical_name(void*, zxdg_output_v1*, const char*) {}
constexpr zxdg_output_v1_listener logical_listener{logical_position, logical_size, logical_done, logical_name, logical_name};

// How the buffers are made and shown: their size, the buffer scale, and whether a viewport shows
// them at the window's logical size.
struct Plan {
    int width = 0, height = 0, buffer_scale = 1;
    bool viewport = false;
    friend bool operator==(const Plan&, const Plan&) = default;
};

}  // namespace

struct Surface::Impl {
    SDL_Window* window = nullptr;
    wl_display* display = nullptr;
    wl_surface* surface = nullptr;
    wl_event_queue* queue = nullptr;  // the events of what this binds, dispatched here, apart from SDL's
    wl_registry* registry = nullptr;
    wl_shm* shm = nullptr;
    wp_viewporter* viewporter = nullptr;
    wp_viewport* viewport = nullptr;
    wp_fractional_scale_manager_v1* fractional_manager = nullptr;
    wp_fractional_scale_v1* fractional = nullptr;
    int preferred_scale = 0;  // the compositor's for the surface, once it has told it
    zxdg_output_manager_v1* logical_manager = nullptr;
    std::vector<std::unique_ptr<Output>> outputs;
    Plan plan;  // the buffers'
    int fd = -1;
    void* memory = nullptr;
    std::size_t size = 0;
    wl_shm_pool* pool = nullptr;
    std::array<Buffer, 2> buffers;
    Buffer* drawing = nullptr;  // the one `next` handed out
    Buffer* shown = nullptr;    // the one handed to the compositor last: the last frame, whole

    void describe_logically(Output& o) {
        if (o.logical || !logical_manager) return;
        o.logical = zxdg_output_manager_v1_get_xdg_output(logical_manager, o.output);
        zxdg_output_v1_add_listener(o.logical, &logical_listener, &o);
    }

    static void global(void* data, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t version) {
        auto* self = static_cast<Impl*>(data);
        const auto is = [interface](const wl_interface& i) { return std::strcmp(interface, i.name) == 0; };
        const auto bind = [&](const wl_interface& i, std::uint32_t most) {
            return wl_registry_bind(registry, name, &i, std::min(version, most));
        };
        if (is(wl_shm_interface) && !self->shm) {
            self->shm = static_cast<wl_shm*>(bind(wl_shm_interface, 1));
        } else if (is(wp_viewporter_interface) && !self->viewporter) {
            self->viewporter = static_cast<wp_viewporter*>(bind(wp_viewporter_interface, 1));
        } else if (is(wp_fractional_scale_manager_v1_interface) && !self->fractional_manager) {
            self->fractional_manager = static_cast<wp_fractional_scale_manager_v1*>(bind(wp_fractional_scale_manager_v1_interface, 1));
        } else if (is(zxdg_output_manager_v1_interface) && !self->logical_manager) {
            self->logical_manager = static_cast<zxdg_output_manager_v1*>(bind(zxdg_output_manager_v1_interface, 3));
            for (auto& o : self->outputs) self->describe_logically(*o);
        } else if (is(wl_output_interface) && version >= 2) {
            auto o = std::make_unique<Output>();
            o->name = name;
            o->output = static_cast<wl_output*>(bind(wl_output_interface, 2));
            wl_output_add_listener(o->output, &output_listener, o.get());
            self->describe_logically(*o);
            self->outputs.push_back(std::move(o));
        }
    }
    static void global_remove(void* data, wl_registry*, std::uint32_t name) {
        auto& outputs = static_cast<Impl*>(data)->outputs;
        std::erase_if(outputs, [name](const auto& o) { return o->name == name; });
    }
    static void preferred(void* data, wp_fractional_scale_v1*, std::uint32_t scale) {
        static_cast<Impl*>(data)->preferred_scale = static_cast<int>(scale);
    }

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
        outputs.clear();
        if (viewport) wp_viewport_destroy(viewport);
        if (viewporter) wp_viewporter_destroy(viewporter);
        if (fractional) wp_fractional_scale_v1_destroy(fractional);
        if (fractional_manager) wp_fractional_scale_manager_v1_destroy(fractional_manager);
        if (logical_manager) zxdg_output_manager_v1_destroy(logical_manager);
        if (shm) wl_shm_destroy(shm);
        if (registry) wl_registry_destroy(registry);
        if (queue) wl_event_queue_destroy(queue);
    }

    // The output the window is on: SDL's display of the window is the output at its logical
    // place; with one output, that one.
    const Output* window_output() const {
        if (outputs.empty()) return nullptr;
        if (outputs.size() == 1) return outputs.front().get();
        SDL_Rect bounds;
        const int index = SDL_GetWindowDisplayIndex(window);
        if (index >= 0 && SDL_GetDisplayBounds(index, &bounds) == 0) {
            for (const auto& o : outputs)
                if (o->x == bounds.x && o->y == bounds.y) return o.get();
        }
        return outputs.front().get();
    }

    Plan wanted() const {
        int width = 0, height = 0;
        SDL_GetWindowSize(window, &width, &height);
        const Output* on = window_output();
        const int scale = preferred_scale > 0 ? preferred_scale : on ? on->scale() : whole;
        if (scale % whole == 0 || !viewporter) {
            const int k = (scale + whole - 1) / whole;
            return {width * k, height * k, k, false};
        }
        // Full screen: the output's own pixels, which its logical size rounded may not give.
        if (on && width == on->width && height == on->height && on->shown_width() > 0) {
            return {on->shown_width(), on->shown_height(), 1, true};
        }
        const auto at_scale = [scale](int logical) { return std::max(1, static_cast<int>(std::lround(double(logical) * scale / whole))); };
        return {at_scale(width), at_scale(height), 1, true};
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
    // The registry on a queue of this surface's own, so that SDL's dispatching sees none of it;
    // what is bound through it, and made from that, has its events there too.
    auto* display = static_cast<wl_display*>(wl_proxy_create_wrapper(impl->display));
    if (!display) return nullptr;
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(display), impl->queue);
    impl->registry = wl_display_get_registry(display);
    wl_proxy_wrapper_destroy(display);
    static constexpr wl_registry_listener listener{Impl::global, Impl::global_remove};
    wl_registry_add_listener(impl->registry, &listener, impl.get());
    // The globals, then what the outputs tell of themselves.
    wl_display_roundtrip_queue(impl->display, impl->queue);
    if (!impl->shm) return nullptr;
    if (impl->fractional_manager) {
        impl->fractional = wp_fractional_scale_manager_v1_get_fractional_scale(impl->fractional_manager, impl->surface);
        static constexpr wp_fractional_scale_v1_listener fractional_listener{Impl::preferred};
        wp_fractional_scale_v1_add_listener(impl->fractional, &fractional_listener, impl.get());
    }
    wl_display_roundtrip_queue(impl->display, impl->queue);
    return std::unique_ptr<Surface>(new Surface(std::move(impl)));
}

Surface::Surface(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

Surface::~Surface() = default;

SDL_Surface* Surface::resize(int largest_side) {
    Impl& s = *impl_;
    s.free_buffers();
    wl_display_dispatch_queue_pending(s.display, s.queue);
    s.plan = s.wanted();
    const int width = s.plan.width, height = s.plan.height;
    if (width <= 0 || height <= 0 || width > largest_side || height > largest_side) return nullptr;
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
    // Shown at the window's logical size: through the viewport at a fractional scale (made once,
    // set back to the buffer's own size when the scale is whole again), else by the buffer scale,
    // which goes with each buffer handed over.
    int logical_width = 0, logical_height = 0;
    SDL_GetWindowSize(s.window, &logical_width, &logical_height);
    if (s.plan.viewport && !s.viewport) s.viewport = wp_viewporter_get_viewport(s.viewporter, s.surface);
    if (s.viewport) {
        if (s.plan.viewport) wp_viewport_set_destination(s.viewport, logical_width, logical_height);
        else wp_viewport_set_destination(s.viewport, -1, -1);
    }
    return s.buffers[0].pixels;
}

bool Surface::rescaled() {
    Impl& s = *impl_;
    wl_display_dispatch_queue_pending(s.display, s.queue);
    return s.buffers[0].pixels && !(s.wanted() == s.plan);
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
    const auto version = wl_proxy_get_version(reinterpret_cast<wl_proxy*>(s.surface));
    wl_surface_attach(s.surface, drawn->buffer, 0, 0);
    // Set with every buffer: SDL sets it too, to its own idea of the window's scale.
    if (version >= WL_SURFACE_SET_BUFFER_SCALE_SINCE_VERSION) wl_surface_set_buffer_scale(s.surface, s.plan.buffer_scale);
    if (version < WL_SURFACE_DAMAGE_BUFFER_SINCE_VERSION) {
        wl_surface_damage(s.surface, 0, 0, INT32_MAX, INT32_MAX);
    } else if (static_cast<std::size_t>(count) > most_damaged) {
        wl_surface_damage_buffer(s.surface, 0, 0, drawn->pixels->w, drawn->pixels->h);
    } else {
        for (int i = 0; i < count; ++i) wl_surface_damage_buffer(s.surface, rects[i].x, rects[i].y, rects[i].w, rects[i].h);
    }
    drawn->busy = true;
    s.shown = drawn;
    wl_surface_commit(s.surface);
    wl_display_flush(s.display);
}

}  // namespace outputs::wayland
