// The process's clean-ups and endings, the same on every platform (see process.hpp): the fixed
// slots a handler reads, the clean-ups it runs, the one rule for an ending from outside and the
// last words on an exception nothing caught. Each platform's file (process_platform.hpp) catches
// the endings and gives what its system does differently.
#include "process/process.hpp"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <iterator>
#include <thread>

#include "process/end_request.hpp"
#include "process/process_platform.hpp"
#include "process/writer.hpp"

namespace process {
namespace {

// Fixed storage, so that a handler only reads it. A slot counts once `used` is set, after the rest.
template <typename Slot, int N>
struct Slots {
    Slot slot[N]{};
    // Fills a free slot and marks it used; its number, or -1 when every slot is taken or `fill`
    // says it cannot.
    template <typename Fill>
    int take(Fill&& fill) {
        for (int i = 0; i < N; ++i) {
            if (slot[i].used) continue;
            if (!fill(slot[i])) return -1;
            slot[i].used = 1;
            return i;
        }
        return -1;
    }
    void release(int& i) {
        if (i >= 0 && i < N) slot[i].used = 0;
        i = -1;
    }
};
struct TerminalSlot {
    TerminalHooks hooks{};
    volatile std::sig_atomic_t used = 0;
};
struct TemporarySlot {
    alignas(wchar_t) char name[platform::name_room]{};
    int directory = 0;
    volatile std::sig_atomic_t used = 0;
};
Slots<TerminalSlot, 2> terminals;
Slots<TemporarySlot, 8> temporaries;

void (*volatile end_request)() = nullptr;
std::atomic<bool> asked{false};        // an ending from outside has asked the advert to end
std::atomic<long long> asked_at{0};    // when, on platform::now_ms's clock

}  // namespace

void let_the_terminal_go() {
    for (auto t = std::rbegin(terminals.slot); t != std::rend(terminals.slot); ++t)
        if (t->used && t->hooks.let_go) t->hooks.let_go();
}

void take_the_terminal_again() {
    for (auto& t : terminals.slot)
        if (t.used && t.hooks.take_again) t.hooks.take_again();
}

Ending ask_to_end() {
    if (!end_request) return Ending::Now;
    if (!asked.exchange(true)) {
        asked_at = platform::now_ms();
        request_end();  // the one end request, which every wait reads
        end_request();
        return Ending::Asked;
    }
    // Only a later one, a second Ctrl+C, means "now": the same ending sent twice in a moment
    // (timeout(1) signals its child and then its group, a shell forwards what its group got) finds
    // the advert already ending.
    return platform::now_ms() - asked_at < 500 ? Ending::AskedAgain : Ending::Now;
}

void on_terminate() { end_for(std::current_exception()); }

void on_end_signals(void (*request)()) {
    asked = false;
    end_request = request;
}

int remember_terminal(TerminalHooks hooks) {
    return terminals.take([&](TerminalSlot& t) {
        t.hooks = hooks;
        return true;
    });
}

void forget_terminal(int& slot) { terminals.release(slot); }

int remember_temporary(const std::string& name, int directory) {
    return temporaries.take([&](TemporarySlot& t) {
        t.directory = directory;
        return platform::keep_name(name.c_str(), name.size(), t.name);
    });
}

void forget_temporary(int& slot) { temporaries.release(slot); }

void clean_up() {
    if (!platform::is_owner()) return;
    let_the_terminal_go();
    for (auto& t : temporaries.slot) {
        if (!t.used) continue;
        platform::remove_temporary(t.name, t.directory);
        t.used = 0;
    }
}

void end_for(const std::exception_ptr& error) {
    // Two threads may run out of memory at once: the first says so and ends the program, the
    // others wait for it.
    static std::atomic_flag ending = ATOMIC_FLAG_INIT;
    if (ending.test_and_set()) {
        for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
    }
    const std::string why = error ? why_it_ended(error) : "ended by an internal error";
    // In three writes, so that nothing more is allocated (the error may be that memory ran out),
    // and bounded: a standard error that takes nothing does not keep the program from ending.
    const WriteThrough err(2);
    constexpr char program[] = "starlit-advert: ";
    if (err.write(program, sizeof program - 1, for_a_message).all) {
        if (err.write(why.data(), why.size(), for_a_message).all) err.write("\n", 1, for_a_message);
    }
    platform::end_after_last_words(error != nullptr);
}

}  // namespace process
