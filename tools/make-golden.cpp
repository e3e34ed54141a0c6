// Writes the golden frames: tests/golden/frames.txt (frame numbers and hashes) and a PNG of each.
// Run it (make golden) only when a change to what the advert draws is meant, and look at the
// PNGs before committing them.
#include <cstdio>
#include <fstream>
#include <string>

#include "golden.hpp"
#include "outputs/files/png_file.hpp"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: starlit-make-golden DIRECTORY\n");
        return 2;
    }
    const std::string dir = argv[1];
    std::ofstream table(dir + "/" + golden::table_name);
    table << "# frame hash: the advert with the clock reading " << golden::seed << ", made by tools/make-golden.cpp\n";
    for (const auto& [frame, pixels] : golden::capture()) {
        table << frame << " " << golden::hash_text(golden::hash(pixels)) << "\n";
        if (const auto why = outputs::write_indexed_png(dir + "/" + golden::png_name(frame), pixels.view()); !why.empty()) {
            std::fprintf(stderr, "starlit-make-golden: %s\n", why.c_str());
            return 1;
        }
    }
    table.close();
    if (!table) {
        std::fprintf(stderr, "starlit-make-golden: cannot write %s/%s\n", dir.c_str(), golden::table_name);
        return 1;
    }
    return 0;
}
