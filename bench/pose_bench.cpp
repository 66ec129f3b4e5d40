// Per-call cost of the pose maths that the frame passes run: recompute after a change,
// recompute when clean, and pointAt. None of them may allocate.
#include "mechanism/Kivolet.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <new>

namespace {
// Running total of calls to the replaced operator new. It is not reset, so each benchmark takes
// the difference between two readings.
long allocations = 0;
} // namespace

// Counting replacements of the global allocation functions.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

using namespace kivo;
// Array new ends up here as well, since the default operator new[] calls this one. Memory comes
// from malloc, so both deletes below must hand it to free.
void* operator new(std::size_t size) {
    ++allocations;
    if (void* p = std::malloc(size)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

static void BM_RecomputeAfterChange(benchmark::State& state) {
    Kivolet part;
    double angle = 0;
    // Read after the part is made, so whatever its construction allocates stays out of the count.
    const long before = allocations;
    for (auto _ : state) {
        // A new angle each pass (heading 0.5 then 1.0, tilt 0.25 then 0.5) keeps the part changing
        // before every recompute.
        part.setHeading(angle += 0.5);
        part.setTilt(angle * 0.5);
        part.recompute();
        benchmark::DoNotOptimize(part.pose.m);
    }
    // A total over all iterations, not an average, so even one allocation in the loop shows.
    state.counters["allocs"] = static_cast<double>(allocations - before);
}
BENCHMARK(BM_RecomputeAfterChange);

static void BM_RecomputeWhenClean(benchmark::State& state) {
    Kivolet part;
    part.setHeading(30);
    // Done once before the loop, so the timed calls find nothing changed since the last one.
    part.recompute();
    const long before = allocations;
    for (auto _ : state) {
        part.recompute();
        benchmark::DoNotOptimize(part.pose.m);
    }
    state.counters["allocs"] = static_cast<double>(allocations - before);
}
BENCHMARK(BM_RecomputeWhenClean);

static void BM_PointAt(benchmark::State& state) {
    Kivolet part;
    // The tilt is set once and only t moves, so no pass after the first follows a change to the
    // part.
    part.setTilt(90);
    double t = 0;
    const long before = allocations;
    for (auto _ : state) {
        const Vec4 p = part.pointAt(t += 0.001);
        benchmark::DoNotOptimize(p);
    }
    state.counters["allocs"] = static_cast<double>(allocations - before);
}
BENCHMARK(BM_PointAt);

static void BM_PointAtAfterChange(benchmark::State& state) {
    Kivolet part;
    double t = 0;
    const long before = allocations;
    for (auto _ : state) {
        // No recompute is called here: whatever pointAt does about the changed heading falls
        // within its own time.
        part.setHeading(t += 0.1);
        const Vec4 p = part.pointAt(0.5);
        benchmark::DoNotOptimize(p);
    }
    state.counters["allocs"] = static_cast<double>(allocations - before);
}
BENCHMARK(BM_PointAtAfterChange);

BENCHMARK_MAIN();
