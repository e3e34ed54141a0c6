// Plain Xlib rather than SDL: SDL would take the window over (its input, its size) where a
// screensaver hack must only draw into a window another program owns.
#include "outputs/window/screensaver_output.hpp"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>
// Xlib's None would stand for the outputs' Event::None below; this file needs only the events'.
#undef None

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "outputs/fit.hpp"
#include "outputs/while_open.hpp"
#include "outputs/window/x11_deadline.hpp"
#include "outputs/window/x11_errors.hpp"
#include "outputs/window/x11_watch.hpp"

namespace outputs {
namespace {

using display::screen_height;
using display::screen_width;

// The window is gone, or never was, or the connection to the server ended (see x11_errors.hpp).
bool window_failed() { return x11::losses().window; }
bool connection_failed() { return x11::losses().connection; }

// Where a channel's 8 bits go in a pixel of a TrueColor visual: the mask's highest bits.
std::uint32_t place(std::uint8_t value, unsigned long mask) {
    if (mask == 0) return 0;
    int low = 0, bits = 0;
    while (!((mask >> low) & 1)) ++low;
    while ((mask >> (low + bits)) & 1) ++bits;
    const std::uint32_t v = bits >= 8 ? static_cast<std::uint32_t>(value) << (bits - 8) : value >> (8 - bits);
    return v << low;
}

}  // namespace

std::vector<std::uint8_t> saver_picture(const Picture& picture, int width, int height) {
    std::vector<std::uint8_t> out(static_cast<std::size_t>(width) * height, 0);
    const Area area = fit_4_3(width, height);
    const auto bright = brightness_of(picture.palette());
    const PixelMap map(area.width, area.height);
    for (int y = 0; y < area.height && area.top + y < height; ++y) {
        std::vector<std::uint8_t> row(area.width);
        smaller_row(picture, bright, map, y, row.data());
        std::copy_n(row.begin(), std::min(area.width, width - area.left),
                    out.begin() + static_cast<std::ptrdiff_t>(area.top + y) * width + area.left);
    }
    return out;
}

// The largest side of the picture drawn: a window larger than the screen (or than this, for the
// root window, which is the screen) shows the picture at the largest size that is useful,
// letterboxed in its middle, so that the memory and the bytes sent for a frame stay bounded
// whatever size the window is given.
constexpr int largest_side = 8192;

struct SaverDrawing {
    Display* display = nullptr;
    Window window = 0;
    GC gc = nullptr;
    Visual* visual = nullptr;
    int depth = 0;
    int width = 0, height = 0;                    // the window's
    int most_width = largest_side, most_height = largest_side;  // the picture's largest
    Area area{};                                  // where the picture lies in the window
    XImage* image = nullptr;                      // the picture, at the area's size
    std::optional<display::StillPicture> shown;   // what the window shows now
    bool redraw = true;                           // after a resize or an exposure
    bool resized = false;                         // the image is to be made again at the new size
    std::vector<std::uint8_t> row;                // one row of the area, in palette indices
    // The runs of one value that convert_row wrote, where it wrote only the changed pixels (else
    // it wrote the whole row): the rows below that cover the same screen row take just these.
    struct Run {
        int first, end;
        std::uint32_t value;
    };
    std::vector<Run> runs;
    bool runs_only = false;
    PixelMap map{1, 1};                           // the screen's pixels at the area's size
    bool one_column_each = false;                 // every column of the area covers one screen column
    std::optional<x11::Deadline> deadline;        // the connection's bound once the program ends
    // The picture in memory the server shares (MIT-SHM), where it can: no frame's bytes through
    // the socket. The server reads it after the request, until it says so with a completion
    // event: the picture is not written again before every put is complete.
    bool shared = false;
    XShmSegmentInfo segment{};
    int completion = -1;                          // the completion event's type
    int puts_pending = 0;

    void free_image() {
        if (image && shared) {
            XShmDetach(display, &segment);
            XDestroyImage(image);  // frees the structure alone: the pixels are the segment's
            shmdt(segment.shmaddr);
        } else if (image) {
            XDestroyImage(image);  // frees its pixels too
        }
        image = nullptr;
    }

    // The image in a shared segment, removed as soon as both ends have it, so that nothing is left
    // however the program ends; false where the server cannot attach it (another machine's, or one
    // that shares no memory with this process), and then the picture goes through the socket.
    bool make_shared_image() {
        const auto w = static_cast<unsigned>(area.width), h = static_cast<unsigned>(area.height);
        image = XShmCreateImage(display, visual, static_cast<unsigned>(depth), ZPixmap, nullptr, &segment, w, h);
        if (!image) return false;
        segment.shmid = shmget(IPC_PRIVATE, static_cast<std::size_t>(image->bytes_per_line) * h, IPC_CREAT | 0600);
        void* memory = segment.shmid < 0 ? reinterpret_cast<void*>(-1) : shmat(segment.shmid, nullptr, 0);
        if (memory == reinterpret_cast<void*>(-1)) {
            if (segment.shmid >= 0) shmctl(segment.shmid, IPC_RMID, nullptr);
            XDestroyImage(image);
            image = nullptr;
            return false;
        }
        segment.shmaddr = image->data = static_cast<char*>(memory);
        segment.readOnly = False;
        XSync(display, False);  // the errors of earlier requests are not the attach's
        x11::try_requests();
        XShmAttach(display, &segment);
        XSync(display, False);
        const bool refused = x11::tried();
        shmctl(segment.shmid, IPC_RMID, nullptr);
        if (refused) {
            XDestroyImage(image);
            shmdt(memory);
            image = nullptr;
        }
        return !refused;
    }

    // The 4:3 area of the window, no larger than most_width by most_height, centred; its image.
    // No put may be pending (wait_for_puts).
    bool make_image() {
        free_image();
        resized = false;
        if (width <= 0 || height <= 0) return true;
        area = fit_4_3(std::min(width, most_width), std::min(height, most_height));
        area.left = (width - area.width) / 2;
        area.top = (height - area.height) / 2;
        if (shared && make_shared_image()) return true;
        shared = false;
        image = XCreateImage(display, visual, static_cast<unsigned>(depth), ZPixmap, 0, nullptr,
                             static_cast<unsigned>(area.width), static_cast<unsigned>(area.height), 32, 0);
        if (!image) return false;
        image->data = static_cast<char*>(std::calloc(static_cast<std::size_t>(image->bytes_per_line), area.height));
        if (!image->data) {
            XDestroyImage(image);
            image = nullptr;
            return false;
        }
        return true;
    }

    // The window's new size, from the saver resizing it (or the screen changing size), and the
    // server done with the shared picture. An event another client sent (send_event) is not the
    // server's word, and is left alone: a real change of size always comes from the server itself.
    void take_events(bool& closed) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.xany.send_event) continue;
            if (event.type == completion) {
                puts_pending = std::max(0, puts_pending - 1);
            } else if (event.type == ConfigureNotify && event.xconfigure.window == window &&
                (event.xconfigure.width != width || event.xconfigure.height != height)) {
                width = event.xconfigure.width;
                height = event.xconfigure.height;
                redraw = true;
                resized = true;
            } else if (event.type == Expose) {
                redraw = true;
            } else if (event.type == DestroyNotify && event.xdestroywindow.window == window) {
                closed = true;
            }
        }
    }

    // Until the server has read the shared picture (or the window or the connection is gone: a
    // put that failed completes never; a stopped server is given up by the deadline).
    void wait_for_puts(bool& closed) {
        while (puts_pending > 0 && !closed && !window_failed()) {
            take_events(closed);
            if (puts_pending == 0 || closed || window_failed()) break;
            pollfd in{ConnectionNumber(display), POLLIN, 0};
            ::poll(&in, 1, 20);
        }
        if (closed || window_failed()) puts_pending = 0;
    }

    // The black around the picture, once after each change of size.
    void draw_black_around() {
        XSetForeground(display, gc, 0);  // black in a true-colour visual
        const auto fill = [&](int x, int y, int w, int h) {
            if (w > 0 && h > 0) XFillRectangle(display, window, gc, x, y, static_cast<unsigned>(w), static_cast<unsigned>(h));
        };
        fill(0, 0, width, area.top);
        fill(0, area.top + area.height, width, height - area.top - area.height);
        fill(0, area.top, area.left, area.height);
        fill(area.left + area.width, area.top, width - area.left - area.width, area.height);
    }

    void take_map() {
        map = PixelMap(area.width, area.height);
        one_column_each = true;
        for (int x = 0; x < area.width && one_column_each; ++x) {
            const Span columns = map.columns_covered(x);
            one_column_each = columns.end == columns.first + 1;
        }
    }

    // Row y of the area in the window's pixels, through the palette's pixel values; the columns
    // it changed. Where the area is as wide as the screen or wider and the row covers one screen
    // row, each screen pixel that changed since `was` (none: every one) or whose colour did is
    // its run of columns of that pixel's value; the rest of the row is as it was. Only the screen
    // columns of `change` are looked at: outside it nothing changed or was recoloured. Else the
    // whole row, made smaller by smaller_row.
    Span convert_row(const Picture& frame, const std::uint8_t* was, const std::array<bool, 256>& recoloured,
                     const Brightness& bright, const std::array<std::uint32_t, 256>& pixel, int y,
                     display::RowChange change) {
        const Span rows = map.rows_covered(y);
        char* line = image->data + static_cast<std::ptrdiff_t>(y) * image->bytes_per_line;
        const auto put = [&](int x, std::uint32_t value) {
            if (image->bits_per_pixel == 32) reinterpret_cast<std::uint32_t*>(line)[x] = value;
            else XPutPixel(image, x, y, value);
        };
        runs.clear();
        runs_only = one_column_each && rows.end == rows.first + 1;
        if (!runs_only) {
            smaller_row(frame, bright, map, y, row.data());
            for (int x = 0; x < area.width; ++x) put(x, pixel[row[static_cast<std::size_t>(x)]]);
            return {0, area.width};
        }
        const std::uint8_t* now = frame.row(rows.first);
        Span done{area.width, 0};
        for (int c = std::max(0, change.left); c <= std::min(screen_width - 1, change.right); ++c) {
            const std::uint8_t index = now[c];
            if (was && index == was[c] && !recoloured[index]) continue;
            const int first = map.first_column[static_cast<std::size_t>(c)], end = map.first_column[static_cast<std::size_t>(c) + 1];
            for (int x = first; x < end; ++x) put(x, pixel[index]);
            runs.push_back({first, end, pixel[index]});
            done = {std::min(done.first, first), std::max(done.end, end)};
        }
        return done;
    }

    void draw(const Picture& frame) {
        if (!image) return;
        if (map.width != area.width || map.height != area.height) take_map();
        const bool everything = redraw || !shown;
        // The colours the palette changed (the logo's cycle changes a few each frame): a row that
        // shows one of them is drawn again, as one whose pixels changed.
        std::array<bool, 256> recoloured{};
        bool any_recoloured = false;
        for (int i = 0; i < 256 && !everything; ++i) {
            recoloured[i] = shown->palette[i] != frame.palette()[i];
            any_recoloured = any_recoloured || recoloured[i];
        }
        // A few colours change at a time: each is looked for with memchr, which goes through a row
        // many pixels at a step; when many change, each pixel is looked up.
        std::array<std::uint8_t, 256> recoloured_list{};
        int recoloured_count = 0;
        for (int i = 0; i < 256; ++i)
            if (recoloured[i]) recoloured_list[static_cast<std::size_t>(recoloured_count++)] = static_cast<std::uint8_t>(i);
        const auto shows_recoloured = [&](const std::uint8_t* pixels) {
            if (!any_recoloured) return false;
            if (recoloured_count > 8) return std::any_of(pixels, pixels + screen_width, [&](std::uint8_t i) { return recoloured[i]; });
            for (int k = 0; k < recoloured_count; ++k)
                if (std::memchr(pixels, recoloured_list[static_cast<std::size_t>(k)], screen_width)) return true;
            return false;
        };
        std::array<std::uint32_t, 256> pixel{};
        for (int i = 0; i < 256; ++i) {
            const display::Rgb8 c = frame.palette()[i];
            pixel[i] = place(c.r, visual->red_mask) | place(c.g, visual->green_mask) | place(c.b, visual->blue_mask);
        }
        // The screen rows that changed since the last frame, and where; a row of the area is drawn
        // again when one of the rows it covers did. A row that shows a recoloured colour changed
        // wherever it shows it.
        constexpr display::RowChange whole_row{0, screen_width - 1};
        std::array<display::RowChange, screen_height> change{};
        std::array<bool, screen_height> changed{};
        for (int y = 0; y < screen_height; ++y) {
            change[y] = everything || shows_recoloured(frame.row(y)) ? whole_row
                                                                     : display::row_change(frame.row(y), shown->view().row(y));
            changed[y] = change[y].changed();
        }
        const auto bright = brightness_of(frame.palette());
        row.resize(static_cast<std::size_t>(area.width));
        int band_top = -1;
        Span band{area.width, 0};  // the columns the band changed
        // The server reads the puts in order: the last one's completion says every one is read.
        struct Put {
            int x, y, w, h;
        };
        std::optional<Put> last;
        const auto send = [&](const Put& p, bool say_complete) {
            const auto w = static_cast<unsigned>(p.w), h = static_cast<unsigned>(p.h);
            if (shared) XShmPutImage(display, window, gc, image, p.x, p.y, area.left + p.x, area.top + p.y, w, h, say_complete);
            else XPutImage(display, window, gc, image, p.x, p.y, area.left + p.x, area.top + p.y, w, h);
        };
        const auto put_band = [&](int end) {
            if (band_top < 0) return;
            if (band.end > band.first) {
                if (last) send(*last, false);
                last = Put{band.first, band_top, band.end - band.first, end - band_top};
            }
            band_top = -1;
            band = {area.width, 0};
        };
        Span done{0, 0};  // the columns the row above changed
        for (int y = 0; y < area.height; ++y) {
            const Span rows = map.rows_covered(y);
            const bool dirty = std::any_of(changed.begin() + rows.first, changed.begin() + rows.end, [](bool c) { return c; });
            if (!dirty) {
                put_band(y);
                continue;
            }
            // A row that covers the screen rows the one above covers is that row again.
            const Span above = y > 0 ? map.rows_covered(y - 1) : Span{-1, -1};
            if (above.first == rows.first && above.end == rows.end) {
                char* to = image->data + static_cast<std::ptrdiff_t>(y) * image->bytes_per_line;
                const int bytes = image->bits_per_pixel / 8;
                if (runs_only && image->bits_per_pixel == 32) {
                    auto* line = reinterpret_cast<std::uint32_t*>(to);
                    for (const Run& r : runs) std::fill(line + r.first, line + r.end, r.value);
                } else if (done.end > done.first && bytes * 8 == image->bits_per_pixel) {
                    std::memcpy(to + done.first * bytes, to - image->bytes_per_line + done.first * bytes,
                                static_cast<std::size_t>(done.end - done.first) * static_cast<std::size_t>(bytes));
                } else if (done.end > done.first) {
                    std::memcpy(to, to - image->bytes_per_line, static_cast<std::size_t>(image->bytes_per_line));
                }
            } else {
                done = convert_row(frame, everything ? nullptr : shown->view().row(rows.first), recoloured, bright, pixel, y,
                                   change[static_cast<std::size_t>(rows.first)]);
            }
            if (band_top < 0) band_top = y;
            band = {std::min(band.first, done.first), std::max(band.end, done.end)};
        }
        put_band(area.height);
        if (last) {
            send(*last, true);
            if (shared) ++puts_pending;
        }
        if (redraw) draw_black_around();
        XFlush(display);
        shown.emplace(frame);
        redraw = false;
    }

    std::string open(const SaverWindow& asked) {
        if (const std::string why = x11::server_answers(); !why.empty()) return "cannot draw into the screensaver's window: " + why;
        display = XOpenDisplay(nullptr);
        if (!display) {
            const std::string short_of = x11::descriptors_short(1);
            return "cannot draw into the screensaver's window: " + (short_of.empty() ? "the X server does not answer" : short_of);
        }
        deadline.emplace(display);
        // An error about the window (gone, never there, or not one to draw into) is its loss; any
        // other ends the program with one line naming it (x11_errors.hpp). The handlers stay until the display is
        // closed: an error still on its way comes in while it closes.
        x11::take_errors(display, {BadWindow, BadDrawable, BadMatch});
        window = asked.root ? DefaultRootWindow(display) : static_cast<Window>(asked.id);
        XWindowAttributes attributes{};
        const bool there = XGetWindowAttributes(display, window, &attributes) != 0 && !window_failed();
        const auto fail = [&](const std::string& why) {
            deadline->closing();
            if (!connection_failed()) XSync(display, False);
            deadline.reset();
            XCloseDisplay(display);
            x11::give_back_errors();
            return why;
        };
        char id[32];
        std::snprintf(id, sizeof id, "0x%lx", static_cast<unsigned long>(window));
        if (connection_failed()) return fail("cannot draw into the screensaver's window: the X server stopped answering");
        if (!there) return fail(std::string("there is no X window ") + id + " to draw into");
        if (attributes.c_class == InputOnly) return fail(std::string("cannot draw into window ") + id + ": it is an input-only window");
        if (!attributes.visual || (attributes.visual->c_class != TrueColor && attributes.visual->c_class != DirectColor)) {
            return fail(std::string("the X window ") + id + " has no true-colour visual to draw the palette's colours in");
        }
        visual = attributes.visual;
        depth = attributes.depth;
        width = attributes.width;
        height = attributes.height;
        // A window larger than the screen shows no more of the picture than the screen would; the root
        // window is the screen, whatever size it is given later.
        if (!asked.root && attributes.screen) {
            most_width = std::clamp(WidthOfScreen(attributes.screen), 1, largest_side);
            most_height = std::clamp(HeightOfScreen(attributes.screen), 1, largest_side);
        }
        // Told of resizes, exposures and the window going away; never of keys or the pointer.
        XSelectInput(display, window, StructureNotifyMask | ExposureMask);
        gc = XCreateGC(display, window, 0, nullptr);
        shared = XShmQueryExtension(display);
        if (shared) completion = XShmGetEventBase(display) + ShmCompletion;
        if (!make_image()) return fail("not enough memory for the window's picture");
        return {};
    }

    Event present(const Picture& picture, KeyBuffer&) {
        bool closed = false;
        take_events(closed);
        wait_for_puts(closed);
        if (closed || window_failed()) return Event::Closed;
        if (resized && !make_image()) return Event::Closed;
        draw(picture);
        return window_failed() ? Event::Closed : Event::None;
    }

    void close(const Picture&) {
        // The window stays as the advert left it: it is the saver's.
        deadline->closing();
        if (!connection_failed()) XSync(display, False);
        free_image();
        if (gc) XFreeGC(display, gc);
        deadline.reset();
        XCloseDisplay(display);
        x11::give_back_errors();
    }
};

Output* new_screensaver_output(SaverWindow window) noexcept { return new (std::nothrow) WhileOpen<SaverDrawing, SaverWindow>(window); }

}  // namespace outputs
