#include "process/end_request.hpp"

#include <atomic>

namespace process {
namespace {

// Lock-free, so that a signal handler may set it and another thread (a recording's writer) read it.
std::atomic<bool> end_asked{false};
static_assert(std::atomic<bool>::is_always_lock_free);

}  // namespace

void request_end() { end_asked.store(true); }

bool end_requested() { return end_asked.load(); }

void forget_end_request() { end_asked.store(false); }

}  // namespace process
