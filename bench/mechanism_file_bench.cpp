// What a mechanism file costs: reading and checking it (no GL), building it into the scene
// (display lists recorded), and rebuilding it as the kivo command does after a save up to
// the new picture drawn. The median of several runs each, in milliseconds, for the example
// files and a generated file of 1000 parts.
//
// Usage (under Xvfb): mechanism_file_bench SOURCE_DIR [RUNS]   (RUNS: 9 unless given)
#include "draw/Gl.h"
#include "frame/FrameTime.h"
#include "mechfile/MechanismFile.h"
#include "stage/Stage.h"
#include "view/StageView.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

using namespace kivo;

namespace {
double medianMs(int runs, const std::function<void()>& work) {
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        work();
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() -
                                                               start)
                         .count());
    }
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

std::string readWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// 1000 parts of every kind on a 10 x 10 grid of columns, every other one turning.
std::string thousandParts() {
    static const char* kinds[] = {"pillar: {height: 1}", "rail: {length: 1, end-ball: 0.3}",
                                  "tube: {length: 0.8}", "beam: {length: 1.2}",
                                  "gear: {teeth: 20, module: 0.05}"};
    std::string text = "parts:\n";
    for (int i = 0; i < 1000; ++i) {
        text += "  - name: p" + std::to_string(i) + "\n    " + kinds[i % 5] + "\n    at: [" +
                std::to_string(i % 10 * 2) + ", " + std::to_string(i / 10 % 10 * 2) + ", " +
                std::to_string(i / 100) + "]\n";
        if (i % 2) text += "    turn: " + std::to_string(10 + i % 7) + "\n";
    }
    return text;
}
} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s SOURCE_DIR [RUNS]\n", argv[0]);
        return 2;
    }
    const std::string files = std::string(argv[1]) + "/examples/files/";
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 9;
    setupStage("bench", true, true, 2, 5);
    if (!stageHasWindow()) return 1;
    std::vector<std::pair<std::string, std::string>> texts;
    for (const char* name : {"engine.yaml", "fourbar.yaml", "walker.yaml", "geartrain.yaml"})
        texts.push_back({name, readWhole(files + name)});
    texts.push_back({"1000 parts", thousandParts()});

    std::printf("# file  bytes  read_ms  build_ms  rebuild_and_draw_ms  (median of %d)\n", runs);
    for (const auto& [name, text] : texts) {
        const double read = medianMs(runs, [&] { readMechanismText(text, name); });
        // Read and built, then destroyed (its lists freed); the read's median taken off.
        const double build =
            medianMs(runs, [&] { buildMechanism(readMechanismText(text, name)).reset(); });
        // As the kivo command after a save: the old mechanism goes, the file is read, the
        // new one is built and moved, and the frame is drawn and finished.
        std::unique_ptr<Mechanism> shown = buildMechanism(readMechanismText(text, name));
        const double rebuild = medianMs(runs, [&] {
            shown.reset();
            shown = buildMechanism(readMechanismText(text, name));
            shown->update(1.0f);
            drawFrame();
            glFinish();
        });
        shown.reset();
        std::printf("%-14s %7zu %8.2f %9.2f %9.2f\n", name.c_str(), text.size(), read,
                    build - read, rebuild);
    }
    shutdownStage();
    return 0;
}
