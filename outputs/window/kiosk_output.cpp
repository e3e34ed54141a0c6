#include "outputs/window/kiosk_output.hpp"

#include <fcntl.h>
#include <linux/kd.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>
#include <xf86drm.h>
#include <xf86drmMode.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "outputs/fit.hpp"
#include "process/console_switch.hpp"
#include "process/process.hpp"

namespace outputs {

bool desktop_named() {
    const char* x = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (wayland && *wayland);
}

namespace {

using display::screen_height;
using display::screen_width;

// One way the display is set up: what a CRTC scans out, and to which connector in which mode.
struct Setting {
    std::uint32_t crtc = 0, buffer = 0, connector = 0;
    std::uint32_t x = 0, y = 0;
    drmModeModeInfo mode{};
    bool has_mode = false;
};

// What the terminal hooks need, where a signal handler reaches it: written before the hooks are
// registered, only read after.
volatile std::sig_atomic_t card_fd = -1;     // the display's device, while the kiosk shows
volatile std::sig_atomic_t console_fd = -1;  // the virtual terminal put in its graphics mode
Setting ours, theirs;                        // the kiosk's, and what the display showed before

// Both safe in a signal handler: ioctls on settings made before.
void apply(const Setting& s) {
    std::uint32_t connector = s.connector;
    drmModeModeInfo mode = s.mode;
    drmModeSetCrtc(card_fd, s.crtc, s.buffer, s.x, s.y, &connector, s.has_mode ? 1 : 0, s.has_mode ? &mode : nullptr);
}
// The program's end or stop: the display as it was, the console's text mode, and switches to
// another console without asking (a stopped program cannot answer); the display's mastery given
// up, so that the console, or a program on another console, can set the display.
void let_go() {
    if (card_fd < 0) return;
    process::switch_consoles_without_asking();
    apply(theirs);
    if (console_fd >= 0) ::ioctl(console_fd, KDSETMODE, KD_TEXT);
    drmDropMaster(card_fd);
}
void take_again() {
    if (card_fd < 0) return;
    drmSetMaster(card_fd);
    if (console_fd >= 0) ::ioctl(console_fd, KDSETMODE, KD_GRAPHICS);
    apply(ours);
    process::ask_before_console_switches_again();
}
// A switch to another console: the display let go, so that the kernel can show that console
// (the console's graphics mode stays with it, as the kernel keeps it for this console). On the
// way back, the picture again: the advert drew on into its buffer meanwhile.
void leave_console() {
    if (card_fd >= 0) drmDropMaster(card_fd);
}
void back_to_console() {
    if (card_fd < 0) return;
    drmSetMaster(card_fd);
    apply(ours);
}

// A display found: the device, the connector with a screen, its mode and the CRTC to drive it.
struct Found {
    int fd = -1;
    std::uint32_t connector = 0, crtc = 0;
    drmModeModeInfo mode{};
};

// The CRTC that can drive `connector`: the one its encoder drives now, else the first free for any
// of its encoders.
std::uint32_t crtc_for(int fd, const drmModeRes& res, const drmModeConnector& connector) {
    if (drmModeEncoder* e = connector.encoder_id ? drmModeGetEncoder(fd, connector.encoder_id) : nullptr) {
        const std::uint32_t crtc = e->crtc_id;
        drmModeFreeEncoder(e);
        if (crtc) return crtc;
    }
    for (int i = 0; i < connector.count_encoders; ++i) {
        drmModeEncoder* e = drmModeGetEncoder(fd, connector.encoders[i]);
        if (!e) continue;
        const std::uint32_t possible = e->possible_crtcs;
        drmModeFreeEncoder(e);
        for (int c = 0; c < res.count_crtcs && c < 32; ++c)
            if (possible & (1u << c)) return res.crtcs[c];
    }
    return 0;
}

// The first connected screen of the device open as `fd`, in its preferred mode (else its first).
std::optional<Found> screen_of(int fd) {
    drmModeRes* res = drmModeGetResources(fd);
    if (!res) return std::nullopt;
    std::optional<Found> found;
    for (int i = 0; i < res->count_connectors && !found; ++i) {
        drmModeConnector* c = drmModeGetConnector(fd, res->connectors[i]);
        if (!c) continue;
        if (c->connection == DRM_MODE_CONNECTED && c->count_modes > 0) {
            const drmModeModeInfo* mode = &c->modes[0];
            for (int m = 0; m < c->count_modes; ++m)
                if (c->modes[m].type & DRM_MODE_TYPE_PREFERRED) {
                    mode = &c->modes[m];
                    break;
                }
            if (const std::uint32_t crtc = crtc_for(fd, *res, *c)) found = Found{fd, c->connector_id, crtc, *mode};
        }
        drmModeFreeConnector(c);
    }
    drmModeFreeResources(res);
    return found;
}

class KioskOutput final : public Output {
public:
    ~KioskOutput() override {
        if (fd_ >= 0) close(display::StillPicture{}.view());
    }
    std::string open() override;
    Event present(const Picture& picture, KeyBuffer& keys) override;
    void close(const Picture& last) override;
    bool keys_from_terminal() const override { return true; }

private:
    std::string take(const Found& found);
    void paint(const Picture& frame, int left, int right, int top, int bottom);
    void release();

    int fd_ = -1;
    std::uint32_t handle_ = 0, buffer_ = 0, pitch_ = 0;
    std::uint64_t size_ = 0;
    std::uint8_t* pixels_ = nullptr;
    int width_ = 0, height_ = 0;
    Area picture_{};
    std::optional<PixelMap> map_;
    std::array<std::uint32_t, 256> colours_{};
    std::optional<display::StillPicture> shown_;
    int slot_ = -1;
};

std::string KioskOutput::open() {
    std::string why;
    for (int n = 0; n < 16; ++n) {
        const std::string path = "/dev/dri/card" + std::to_string(n);
        const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
        if (fd < 0) {
            if (errno != ENOENT && why.empty()) why = path + ": " + std::strerror(errno);
            continue;
        }
        const std::optional<Found> found = screen_of(fd);
        if (!found) {
            if (why.empty()) why = path + ": no screen is connected";
            ::close(fd);
            continue;
        }
        const std::string refused = take(*found);
        if (refused.empty()) return {};
        if (why.empty()) why = path + ": " + refused;
    }
    if (why.empty()) why = "there is no /dev/dri/card*";
    return "no display is reachable (DISPLAY and WAYLAND_DISPLAY are not set, and the kernel's display cannot be "
           "shown on: " + why + "): start it from a desktop session or on the console, or use --display none";
}

// Makes the buffer, shows it on the screen found, and takes the console.
std::string KioskOutput::take(const Found& found) {
    fd_ = found.fd;
    width_ = found.mode.hdisplay, height_ = found.mode.vdisplay;
    std::string why;
    std::uint64_t offset = 0;
    if (drmModeCreateDumbBuffer(fd_, static_cast<std::uint32_t>(width_), static_cast<std::uint32_t>(height_), 32, 0, &handle_,
                                &pitch_, &size_) != 0) {
        why = std::string("cannot make a buffer for it (") + std::strerror(errno) + ")";
    } else if (drmModeAddFB(fd_, static_cast<std::uint32_t>(width_), static_cast<std::uint32_t>(height_), 24, 32, pitch_, handle_,
                            &buffer_) != 0) {
        why = std::string("cannot show a buffer on it (") + std::strerror(errno) + ")";
    } else if (drmModeMapDumbBuffer(fd_, handle_, &offset) != 0 ||
               (pixels_ = static_cast<std::uint8_t*>(::mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_SHARED, fd_,
                                                            static_cast<off_t>(offset)))) == MAP_FAILED) {
        pixels_ = nullptr;
        why = std::string("cannot map its buffer (") + std::strerror(errno) + ")";
    }
    if (!why.empty()) {
        release();
        return why;
    }
    std::fill_n(pixels_, size_, std::uint8_t{0});
    theirs = Setting{found.crtc, 0, found.connector, 0, 0, {}, false};
    if (drmModeCrtc* before = drmModeGetCrtc(fd_, found.crtc)) {
        theirs.buffer = before->buffer_id, theirs.x = before->x, theirs.y = before->y;
        theirs.mode = before->mode, theirs.has_mode = before->mode_valid;
        drmModeFreeCrtc(before);
    }
    ours = Setting{found.crtc, buffer_, found.connector, 0, 0, found.mode, true};
    card_fd = fd_;
    // Another program drives the display (a desktop on another virtual terminal): it is its.
    std::uint32_t connector = found.connector;
    drmModeModeInfo mode = found.mode;
    if (drmModeSetCrtc(fd_, found.crtc, buffer_, 0, 0, &connector, 1, &mode) != 0) {
        why = errno == EACCES || errno == EPERM ? "another program drives it"
                                                : std::string("cannot set its mode (") + std::strerror(errno) + ")";
        card_fd = -1;
        release();
        return why;
    }
    int mode_now = 0;
    if (::ioctl(STDIN_FILENO, KDGETMODE, &mode_now) == 0 && ::ioctl(STDIN_FILENO, KDSETMODE, KD_GRAPHICS) == 0) {
        console_fd = STDIN_FILENO;
        process::ask_before_console_switches(console_fd, {leave_console, back_to_console});
    }
    slot_ = process::remember_terminal({let_go, take_again});
    picture_ = fit_4_3(width_, height_);
    map_.emplace(picture_.width, picture_.height);
    shown_.reset();
    return {};
}

void KioskOutput::release() {
    if (pixels_) ::munmap(pixels_, size_);
    pixels_ = nullptr;
    if (buffer_) drmModeRmFB(fd_, buffer_);
    if (handle_) drmModeDestroyDumbBuffer(fd_, handle_);
    buffer_ = handle_ = 0;
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

// Paints screen columns [left, right) of rows [top, bottom) into the buffer.
void KioskOutput::paint(const Picture& frame, int left, int right, int top, int bottom) {
    const Area screen{left, top, right - left, bottom - top};
    const Area at = map_->enlarged(screen);
    map_->enlarge(
        screen, [&](int row) { return frame.row(row) + left; },
        [&](int y) {
            return reinterpret_cast<std::uint32_t*>(pixels_ + static_cast<std::size_t>(picture_.top + at.top + y) * pitch_) +
                   picture_.left + at.left;
        },
        [&](std::uint8_t index) { return colours_[index]; });
}

Event KioskOutput::present(const Picture& frame, KeyBuffer&) {
    if (fd_ < 0) return Event::None;
    std::vector<drmModeClip> clips;
    const auto clip_of = [&](int left, int right, int top, int bottom) {
        const Area at = map_->enlarged({left, top, right - left, bottom - top});
        clips.push_back({static_cast<std::uint16_t>(picture_.left + at.left), static_cast<std::uint16_t>(picture_.top + at.top),
                         static_cast<std::uint16_t>(picture_.left + at.left + at.width),
                         static_cast<std::uint16_t>(picture_.top + at.top + at.height)});
    };
    if (!shown_ || shown_->palette != frame.palette()) {
        for (std::size_t i = 0; i < colours_.size(); ++i) {
            const display::Rgb8 c = frame.palette()[i];
            colours_[i] = static_cast<std::uint32_t>(c.r) << 16 | static_cast<std::uint32_t>(c.g) << 8 | c.b;  // XRGB8888
        }
        paint(frame, 0, screen_width, 0, screen_height);
        clip_of(0, screen_width, 0, screen_height);
    } else {
        // Runs of changed rows, each painted across the columns that changed in it.
        for (const display::ChangedRun& run : display::changed_runs(frame, shown_->view())) {
            paint(frame, run.left, run.right, run.top, run.bottom);
            clip_of(run.left, run.right, run.top, run.bottom);
        }
    }
    // Displays that do not scan the buffer out as it is written (a virtual GPU's) are told what
    // changed; the others have nothing to do for it.
    if (!clips.empty()) drmModeDirtyFB(fd_, buffer_, clips.data(), static_cast<std::uint32_t>(clips.size()));
    shown_.emplace(frame);
    return Event::None;
}

void KioskOutput::close(const Picture&) {
    if (fd_ < 0) return;
    let_go();
    process::forget_terminal(slot_);
    card_fd = -1;
    console_fd = -1;
    release();
    shown_.reset();
}

}  // namespace

Output* new_kiosk_output(WindowOptions) noexcept { return new (std::nothrow) KioskOutput(); }

}  // namespace outputs
