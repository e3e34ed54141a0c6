// The one line for an exception nothing else caught, the same on every platform.
#include <new>
#include <system_error>

#include "process/process.hpp"

namespace process {

std::string why_it_ended(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::bad_alloc&) {
        return "out of memory";
    } catch (const std::system_error& e) {
        if (e.code() == std::errc::resource_unavailable_try_again) return std::string("cannot start a thread: ") + e.what();
        return e.what();
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
    }
    return "ended by an unknown error";
}

}  // namespace process
