/*
 * Holds the one display model, built on first use and shared by reference.
 */
#include "services/display/display.hpp"

namespace display {

Display& current() {
    static Display d;
    return d;
}

}  // namespace display
