// What a mechanism file's parts cost to build against what the reader's drawing budget
// counts for them (mechfile/DrawingBudget.h). For each kind and size, many copies of one part
// are built from a file and the heap in use is read before and after: Mesa keeps a list's
// vertices in the process's own heap (llvmpipe has no other memory), so the growth per part
// is what its lists and the part itself hold. The last columns show how many bytes a facet
// the lists draw stands for, and how many bytes and microseconds of building a counted facet
// (the part's share included) stands for: an estimate that follows the real cost keeps
// them about the same from kind to kind.
//
// Then what the example files ask for, and the largest files the budget lets through and
// the two it was made to refuse, each read (refused or not) and, when read, built and drawn
// once.
//
// Usage (under Xvfb): drawing_budget_bench SOURCE_DIR [parts | files]   (both unless one is
// named; SOURCE_DIR holds examples/files)
#include "draw/Gl.h"
#include "mechfile/DrawingBudget.h"
#include "mechfile/MechanismFile.h"
#include "stage/Stage.h"
#include "view/StageView.h"

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

using namespace kivo;

namespace {
// Bytes malloc has handed out and not had back, mapped blocks included: unlike resident
// memory, it falls when a mechanism is destroyed, so each case starts from its own figure.
double heapInUse() {
    const struct mallinfo2 m = mallinfo2();
    return static_cast<double>(m.uordblks + m.hblkhd);
}

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// `copies` of one part, unnamed, written once and repeated by alias.
std::string copiesOf(const std::string& part, int copies) {
    std::string text = "parts:\n  - &p {" + part + "}\n";
    for (int i = 1; i < copies; ++i)
        text += "  - *p\n";
    return text;
}

struct Case {
    const char* part;
    int copies;
};

// The largest file of one part repeated that the budget lets through.
std::string largestOf(const std::string& part) {
    return copiesOf(part,
                    static_cast<int>(mostDrawnFacets / drawnFacets(copiesOf(part, 1), "one.yaml")));
}
} // namespace

int main(int argc, char** argv) {
    const std::string only = argc > 2 ? argv[2] : "";
    if (argc < 2 || (!only.empty() && only != "parts" && only != "files")) {
        std::fprintf(stderr, "usage: %s SOURCE_DIR [parts | files]\n", argv[0]);
        return 2;
    }
    const std::string examples = std::string(argv[1]) + "/examples/files/";
    setupStage("bench", true, true, 2, 5);
    if (!stageHasWindow()) return 1;
    const Case cases[] = {
        {"rail: {length: 1}", 4000},
        {"rail: {length: 10000}", 4000},
        {"rail: {length: 1, start-ball: 0.3, end-ball: 0.3}", 1000},
        {"pillar: {height: 1}", 4000},
        {"pillar: {height: 1, foot-height: 0}", 4000},
        {"tube: {length: 1}", 4000},
        {"tube: {length: 1, back-cone: 0.3, front-cone: 0.3, cone-diameter: 0.8}", 4000},
        {"beam: {length: 1}", 4000},
        {"beam: {length: 1, width: 3, plate-thickness: 0.2}", 2000},
        {"gear: {teeth: 8}", 2000},
        {"gear: {teeth: 40, bore: 1}", 1000},
        {"gear: {teeth: 400}", 100},
        {"gear: {teeth: 400, module: 1000}", 100},
    };
    if (only != "files")
        std::printf(
            "# part  copies  counted_facets_per_part  heap_bytes_per_part  build_us_per_part"
            "  bytes_per_facet_drawn  bytes_per_counted_facet  us_per_1000_counted_facets\n");
    for (const Case& c : cases) {
        if (only == "files") break;
        // As many as asked, but no more than the budget lets a file hold.
        const long long one = drawnFacets(copiesOf(c.part, 1), "one.yaml");
        const int copies = static_cast<int>(std::min<long long>(c.copies, mostDrawnFacets / one));
        const std::string text = copiesOf(c.part, copies);
        const double counted = static_cast<double>(drawnFacets(text, "bench.yaml")) / copies;
        MechanismDescription description = readMechanismText(text, "bench.yaml");
        glFinish();
        const double before = heapInUse();
        const auto start = std::chrono::steady_clock::now();
        std::unique_ptr<Mechanism> built = buildMechanism(std::move(description));
        glFinish();
        const double seconds = secondsSince(start);
        const double bytes = (heapInUse() - before) / copies;
        built.reset();
        std::printf("%-72s %5d %7.0f %9.0f %8.1f %6.1f %6.1f %6.2f\n", c.part, copies, counted,
                    bytes, 1e6 * seconds / copies, bytes / (counted - facetsPerPart),
                    bytes / counted, 1e9 * seconds / copies / counted);
    }

    // Whole files at the budget's edge and past it. Each is read as the kivo command reads it;
    // a file the reader lets through is built and drawn once, as kivo's first frame.
    struct File {
        const char* what;
        std::string text;
    };
    std::vector<File> files;
    if (only != "parts") {
        std::printf("\n# example  counted_facets  share_of_budget\n");
        for (const char* name : {"engine.yaml", "fourbar.yaml", "walker.yaml", "geartrain.yaml"}) {
            const long long counted =
                drawnFacets(readMechanismBytes(examples + name), examples + name);
            std::printf("%-14s %8lld %8.4f\n", name, counted,
                        static_cast<double>(counted) / mostDrawnFacets);
        }
    }
    if (only != "parts")
        files = {
            {"most plain rails", largestOf("rail: {length: 10000}")},
            {"most balled rails", largestOf("rail: {length: 1, start-ball: 0.3, end-ball: 0.3}")},
            {"most footless pillars", largestOf("pillar: {height: 1, foot-height: 0}")},
            {"most gears of 400 teeth", largestOf("gear: {teeth: 400, module: 1000}")},
            {"2000 gears of 400 teeth", copiesOf("gear: {teeth: 400, module: 1000}", 2000)},
            {"99991 rails of 10000", copiesOf("rail: {length: 10000}", 99991)},
        };
    if (only != "parts")
        std::printf("\n# file  bytes  read_s  refused  build_s  first_frame_s  heap_MB_grown\n");
    for (const File& f : files) {
        const double heapBefore = heapInUse();
        const auto start = std::chrono::steady_clock::now();
        MechanismDescription description;
        bool refused = false;
        try {
            description = readMechanismText(f.text, "bench.yaml");
        } catch (const MechanismFileError&) {
            refused = true;
        }
        const double read = secondsSince(start);
        double build = 0, frame = 0, heap = 0;
        if (!refused) {
            const auto buildStart = std::chrono::steady_clock::now();
            std::unique_ptr<Mechanism> built = buildMechanism(std::move(description));
            glFinish();
            build = secondsSince(buildStart);
            const auto frameStart = std::chrono::steady_clock::now();
            built->update(1.0f);
            drawFrame();
            glFinish();
            frame = secondsSince(frameStart);
            heap = (heapInUse() - heapBefore) / 1e6;
        }
        std::printf("%-26s %8zu %6.3f %-3s %6.2f %6.2f %7.0f\n", f.what, f.text.size(), read,
                    refused ? "yes" : "no", build, frame, heap);
    }
    shutdownStage();
    return 0;
}
