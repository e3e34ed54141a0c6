// What the screensaver's test needs of X, as a saver would do it:
//   starlit-saver-window create WIDTH HEIGHT [input-only]
//                                              makes and maps a window (InputOnly, which nothing
//                                              can draw into, with input-only), prints its id,
//                                              then reads commands: "resize W H", "grab FILE.ppm"
//                                              (the window's pixels), "configure W H" (a
//                                              ConfigureNotify of that size sent to the window's
//                                              clients, as any other client can send one),
//                                              "free-gcs" (every other client's graphics contexts
//                                              freed, as any client may free any resource it
//                                              names); ends at the end of its input
//   starlit-saver-window expect GOLDEN.png WIDTH HEIGHT FILE.ppm
//                                              a golden frame as the window should show it: 4:3,
//                                              centred, black around; enlarged by nearest
//                                              neighbour, made smaller by the brightest pixel
// The expectation is worked out here, on its own, so that a fault in the output's drawing shows.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "outputs/files/png_file.hpp"
// For a raw request (FreeGC of an id this client did not make), after the standard headers: it
// defines min and max.
#include <X11/Xlibint.h>
#undef min
#undef max

namespace {

struct Rgb {
    unsigned char r, g, b;
};

bool write_ppm(const std::string& path, int width, int height, const std::vector<Rgb>& pixels) {
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << width << " " << height << "\n255\n";
    out.write(reinterpret_cast<const char*>(pixels.data()), static_cast<std::streamsize>(pixels.size() * 3));
    return static_cast<bool>(out);
}

int channel(unsigned long pixel, unsigned long mask) {
    int low = 0, bits = 0;
    while (!((mask >> low) & 1)) ++low;
    while ((mask >> (low + bits)) & 1) ++bits;
    const unsigned long v = (pixel & mask) >> low;
    return bits >= 8 ? static_cast<int>(v >> (bits - 8)) : static_cast<int>(v << (8 - bits));
}

bool grab(Display* display, Window window, const std::string& path) {
    XWindowAttributes a{};
    XGetWindowAttributes(display, window, &a);
    XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(a.width), static_cast<unsigned>(a.height), AllPlanes, ZPixmap);
    if (!image) return false;
    std::vector<Rgb> pixels;
    for (int y = 0; y < a.height; ++y) {
        for (int x = 0; x < a.width; ++x) {
            const unsigned long p = XGetPixel(image, x, y);
            pixels.push_back({static_cast<unsigned char>(channel(p, a.visual->red_mask)),
                              static_cast<unsigned char>(channel(p, a.visual->green_mask)),
                              static_cast<unsigned char>(channel(p, a.visual->blue_mask))});
        }
    }
    XDestroyImage(image);
    return write_ppm(path, a.width, a.height, pixels);
}

// A ConfigureNotify that says the window is `width` by `height`, sent as another client would:
// the server marks it sent (send_event), and the window keeps its size.
void send_configure(Display* display, Window window, int width, int height) {
    XEvent event{};
    event.xconfigure.type = ConfigureNotify;
    event.xconfigure.display = display;
    event.xconfigure.event = window;
    event.xconfigure.window = window;
    event.xconfigure.width = width;
    event.xconfigure.height = height;
    XSendEvent(display, window, False, StructureNotifyMask, &event);
}

// Frees the first few resources of every other client as graphics contexts: those that are one
// (the drawing's) are gone, and that client's next request with one fails with BadGC. The
// requests for the rest fail, here, quietly.
void free_others_gcs(Display* dpy) {  // dpy: the name Xlib's request macros use
    const XErrorHandler before = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    const XID mask = dpy->resource_mask, own = dpy->resource_base;
    for (XID base = mask + 1; base != 0 && base <= 0x1fffffff; base += mask + 1) {
        if (base == own) continue;
        for (XID id = base + 1; id <= base + 64; ++id) {
            LockDisplay(dpy);
            xResourceReq* request;
            GetResReq(FreeGC, id, request);
            (void)request;
            UnlockDisplay(dpy);
            SyncHandle();
        }
    }
    XSync(dpy, False);
    XSetErrorHandler(before);
}

int create(int width, int height, bool input_only) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return 1;
    const auto w = static_cast<unsigned>(width), h = static_cast<unsigned>(height);
    XSetWindowAttributes none{};
    const Window window =
        input_only ? XCreateWindow(display, DefaultRootWindow(display), 0, 0, w, h, 0, 0, InputOnly, CopyFromParent, 0, &none)
                   : XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, w, h, 0, 0, 0);
    XSelectInput(display, window, StructureNotifyMask);
    XMapWindow(display, window);
    for (XEvent event;;) {
        XNextEvent(display, &event);
        if (event.type == MapNotify) break;
    }
    std::cout << window << std::endl;
    for (std::string line; std::getline(std::cin, line);) {
        std::istringstream words(line);
        std::string command;
        words >> command;
        if (command == "resize") {
            unsigned new_w = 0, new_h = 0;
            words >> new_w >> new_h;
            XResizeWindow(display, window, new_w, new_h);
            XSync(display, False);
            std::cout << "resized" << std::endl;
        } else if (command == "configure") {
            int claimed_w = 0, claimed_h = 0;
            words >> claimed_w >> claimed_h;
            send_configure(display, window, claimed_w, claimed_h);
            XSync(display, False);
            std::cout << "sent" << std::endl;
        } else if (command == "free-gcs") {
            free_others_gcs(display);
            std::cout << "freed" << std::endl;
        } else if (command == "grab") {
            std::string path;
            words >> path;
            XSync(display, False);
            std::cout << (grab(display, window, path) ? "grabbed" : "failed") << std::endl;
        }
    }
    XDestroyWindow(display, window);
    XCloseDisplay(display);
    return 0;
}

// The screen pixels [first, end) that position i of `size` covers, `source` pixels across.
void covered(int i, int size, int source, int& first, int& end) {
    first = static_cast<int>(static_cast<long long>(i) * source / size);
    end = static_cast<int>(static_cast<long long>(i + 1) * source / size);
    if (end <= first) end = first + 1;
}

int expect(const std::string& golden, int width, int height, const std::string& path) {
    display::StillPicture frame;
    if (!outputs::read_indexed_png(golden, frame)) return 1;
    // The largest 4:3 area in the window, centred.
    int aw = width, ah = (width * 3 + 2) / 4;
    if (ah > height) ah = height, aw = (height * 4 + 1) / 3;
    const int left = (width - aw) / 2, top = (height - ah) / 2;
    std::vector<Rgb> pixels(static_cast<std::size_t>(width) * height, Rgb{0, 0, 0});
    const auto brightness = [&](int index) {
        const auto c = frame.palette[index];
        return 299 * c.r + 587 * c.g + 114 * c.b;
    };
    for (int y = 0; y < ah; ++y) {
        int y0, y1;
        covered(y, ah, 200, y0, y1);
        for (int x = 0; x < aw; ++x) {
            int x0, x1;
            covered(x, aw, 320, x0, x1);
            int best = frame.index(x0, y0);
            for (int sy = y0; sy < y1; ++sy)
                for (int sx = x0; sx < x1; ++sx)
                    if (brightness(frame.index(sx, sy)) > brightness(best)) best = frame.index(sx, sy);
            const auto c = frame.palette[best];
            pixels[static_cast<std::size_t>(top + y) * width + left + x] = {c.r, c.g, c.b};
        }
    }
    return write_ppm(path, width, height, pixels) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if ((args.size() == 3 || (args.size() == 4 && args[3] == "input-only")) && args[0] == "create") {
        return create(std::stoi(args[1]), std::stoi(args[2]), args.size() == 4);
    }
    if (args.size() == 5 && args[0] == "expect") return expect(args[1], std::stoi(args[2]), std::stoi(args[3]), args[4]);
    std::fprintf(stderr, "usage: starlit-saver-window create W H [input-only] | expect GOLDEN.png W H FILE.ppm\n");
    return 2;
}
