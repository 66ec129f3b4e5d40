// Writes the hand-made good and bad TGA samples into a folder, as fuzzing seeds.
#include "support/TgaSamples.h"

#include <cstdio>
#include <fstream>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    int n = 0;
    for (const TgaSample& sample : tgaSamples()) {
        // The budget-sized images decode 16 M pixels each: as seeds they would hold every
        // mutation of them to a few loads a second. Their headers are found from the
        // small seeds anyway.
        if (sample.bytes.size() > 65536) continue;
        std::ofstream out(std::string(argv[1]) + "/sample-" + std::to_string(n++) + ".tga",
                          std::ios::binary);
        out.write(reinterpret_cast<const char*>(sample.bytes.data()),
                  static_cast<std::streamsize>(sample.bytes.size()));
    }
    return 0;
}
