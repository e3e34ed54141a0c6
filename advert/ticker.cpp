// The message ticker: one advertising message at a time, centred on text row 20. Every 200
// frames the message on the line is printed again in the background colour, which erases it,
// and the next one is taken; in every frame the current one is printed again.
#include <array>

#include "advert/advert.hpp"
#include "services/failure.hpp"
#include "services/services.hpp"

namespace advert {
namespace {

const std::string stop = "STOP";  // the end of the list; never shown

// The messages in the order shown, and the sentinel.
const std::array<std::string, 18> message_list = {
    "Lots of Online Games!",
    "Lord,Tw2002,OOII,BRE,SRE!!!",
    "Lots of FiLES!",
    "CD-ROM!",
    "Games!",
    "Gifs",
    "Doom / Doom II Files!",
    "Music/Sound Files",
    "Messages!",
    "And Much More!!!!!",
    "are gonna just sit here & read this?",
    "or are you going to call?",
    "Come on CALL!!!!",
    "Your still just sitting here!",
    "What are you waiting for!",
    "The Starlit Cove " + board_phone,
    "CALL NOW!!!!!!!!!",
    stop,
};

constexpr Number ticker_row = 20;

}  // namespace

std::span<const std::string> MessageList::items() { return message_list; }

// Takes the item at the read position and moves it on. Reading past the sentinel is a failure
// the ticker never meets: it stops taking once the sentinel is its message.
std::string MessageList::take_next() {
    if (state.messages_taken >= static_cast<int>(message_list.size())) services::fail(services::Site::ReadPastData, "Out of DATA");
    return message_list[static_cast<std::size_t>(state.messages_taken++)];
}

void centre_text(const Number& row, const std::string& text) {
    const Number length = static_cast<Number>(text.size());
    // In single precision, ties to even: 21 characters start in column 10, 7 in column 18.
    const Number column = 21 - length / 2;
    Screen::move_cursor(static_cast<Number>(services::to_int(row)), static_cast<Number>(services::to_int(column)));
    Screen::print(text, false);
}

void update_ticker() {
    Screen::set_colour(0);
    if (services::is_multiple_of(state.frame, 200) && state.message != stop) {
        centre_text(ticker_row, state.message);  // the old message, in the background colour
        state.message = MessageList::take_next();
    }
    Screen::set_colour(7);
    if (state.message != stop) centre_text(ticker_row, state.message);
}

}  // namespace advert
