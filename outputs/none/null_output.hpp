#pragma once
// The none output: shows nothing and takes no keys. For tests, benchmarks and recording.
#include "outputs/output.hpp"

namespace outputs {

class NullOutput final : public Output {
public:
    std::string open() override { return {}; }
    Event present(const Picture&, KeyBuffer&) override { return Event::None; }
    void close(const Picture&) override {}
};

}  // namespace outputs
