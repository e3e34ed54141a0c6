// Keyboard: the BIOS keyboard buffer, read one key at a time without waiting.
#include "machine/machine.hpp"
#include "services/services.hpp"

namespace Keyboard {

std::string poll() {
    // The advert polls once a frame, after drawing it: the frame ends here.
    machine::end_frame();
    auto& keys = machine::keyboard_buffer();
    if (keys.empty()) return {};
    return keys.take();
}

}  // namespace Keyboard
