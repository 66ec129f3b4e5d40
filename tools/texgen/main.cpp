// texgen: writes the viewer's texture images, every one generated procedurally.
//
//     texgen <output-folder>
//
// Output is deterministic: all randomness comes from fixed seeds fed to a local hash and
// PRNG, never from rand() or the clock, so a rebuild reproduces the same bytes.
//
// Floors and body materials are drawn with GL_REPEAT across many tiles, so every noise
// term of the generator is periodic over the image and every stroke wraps around its edges.

#include "floors.h"
#include "gear_variants.h"
#include "image.h"
#include "materials.h"
#include "write_tga.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

using namespace texgen;

int main(int argc, char** argv) {
    const char* const program = argc > 0 ? argv[0] : "texgen";
    const std::string argument = argc == 2 ? argv[1] : "";
    if (argument == "--help" || argument == "-h") {
        std::printf("usage: %s <output-folder>\n", program);
        return 0;
    }
    // An option is never taken for the folder: "--help" would otherwise be filled.
    if (argc != 2 || argument.empty() || argument[0] == '-') {
        std::fprintf(stderr, "usage: %s <output-folder>\n", program);
        return 2;
    }
    const std::filesystem::path folder(argv[1]);
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        std::fprintf(stderr, "kivo: cannot create %s: %s\n", folder.string().c_str(),
                     ec.message().c_str());
        return 1;
    }

    const auto start = std::chrono::steady_clock::now();
    constexpr int kFloor = 512, kBody = 256, kGearSize = 128;
    constexpr bool kRle = true, kRaw = false;
    int written = 0;
    bool ok = true;
    // After the first image that cannot be written the rest are not tried: the reason (a
    // full disk, a size limit) holds for them too, and one line says it.
    auto save = [&](const char* name, const Image& img, bool rle) {
        if (!ok) return;
        const std::string why = writeTga(folder / name, img, rle);
        if (why.empty()) {
            ++written;
        } else {
            std::fprintf(stderr, "kivo: cannot write %s: %s\n", (folder / name).string().c_str(),
                         why.c_str());
            ok = false;
        }
    };

    // RLE-compressed: Ground_Tiles and the four Material_Metric images (their flat paper
    // gives real runs); every other image is written uncompressed. Both TGA encodings are
    // therefore present for the loader to read.
    save("Ground_Marble.tga", groundMarble(kFloor), kRaw);
    save("Ground_Tiles.tga", groundTiles(kFloor), kRle);
    save("Ground_Asphalt.tga", groundAsphalt(kFloor), kRaw);
    save("Ground_Rock.tga", groundRock(kFloor), kRaw);
    save("Ground_Industrial.tga", groundIndustrial(kFloor), kRaw);

    save("Material_Metric.tga", materialMetric(kBody), kRle);
    save("Material_Metric_Round.tga", materialMetricRound(kBody), kRle);
    const Image metricSmall = materialMetric(kGearSize);
    save("Material_Metric_Subgear.tga", gearImage(metricSmall, kSubgear, kSubgearTint), kRle);
    save("Material_Metric_Gear.tga", gearImage(metricSmall, kGear, kGearTint), kRle);

    save("Material_Scratch.tga", materialScratch(kBody, 0x5c7a7c4ull), kRaw);
    save("Material_Scratch_Subgear.tga",
         gearImage(materialScratch(kGearSize, 0x5c7a7c5ull), kSubgear, kSubgearTint), kRaw);
    save("Material_Scratch_Gear.tga",
         gearImage(materialScratch(kGearSize, 0x5c7a7c6ull), kGear, kGearTint), kRaw);

    save("Material_Paper.tga", materialPaper(kBody, 0x9a9e7ull), kRaw);
    const Image paperSmall = materialPaper(kGearSize, 0x9a9e8ull);
    save("Material_Paper_Subgear.tga", gearImage(paperSmall, kSubgear, kSubgearTint), kRaw);
    save("Material_Paper_Gear.tga", gearImage(paperSmall, kGear, kGearTint), kRaw);

    save("Material_Wood.tga", materialWood(kBody), kRaw);
    save("Material_Wood_Round.tga", materialWoodRound(kBody), kRaw);
    const Image woodSmall = materialWood(kGearSize);
    save("Material_Wood_Subgear.tga", gearImage(woodSmall, kSubgear, kSubgearTint), kRaw);
    save("Material_Wood_Gear.tga", gearImage(woodSmall, kGear, kGearTint), kRaw);

    save("Material_Metal.tga", materialMetal(kBody, 111), kRaw);
    save("Material_Metal_Round.tga", materialMetalRound(kBody), kRaw);
    const Image metalSmall = materialMetal(kGearSize, 112);
    save("Material_Metal_Subgear.tga", gearImage(metalSmall, kSubgear, kSubgearTint), kRaw);
    save("Material_Metal_Gear.tga", gearImage(metalSmall, kGear, kGearTint), kRaw);

    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("texgen: wrote %d images to %s in %.2f s\n", written, folder.string().c_str(),
                seconds);
    return ok ? 0 : 1;
}
