// The random choice of a generic section's places (level/LevelReader choosePlacements),
// as the start screen runs it for a section with many candidate places: load distinct
// places out of size, drawn with a fresh engine from the random device. The time must
// follow the number of places placed, not its square: 100,000 places should cost a few
// milliseconds, and one place out of two billion nothing.
//
//   cmake --build build --target bench_placements && ./build/bench_placements

#include "level/LevelReader.h"

#include <benchmark/benchmark.h>

namespace {

// load places out of load + 1: nearly every place is taken, the hardest case for any
// draw that retries places already taken.
void BM_ChooseNearlyAllPlaces(benchmark::State& state)
{
    const LevelReader reader("/nonexistent/positions.ini");
    const int load = static_cast<int>(state.range(0));
    const GenericSection section{9, "assets/box.obj", load + 1, load};
    for (auto _ : state)
        benchmark::DoNotOptimize(choosePlacements(reader, "Crates", section));
    state.SetItemsProcessed(state.iterations() * load);
}
BENCHMARK(BM_ChooseNearlyAllPlaces)->Arg(1000)->Arg(16000)->Arg(100000)->Unit(benchmark::kMillisecond);

// A few places out of very many: the memory and time follow load alone.
void BM_ChooseFewOfVeryMany(benchmark::State& state)
{
    const LevelReader reader("/nonexistent/positions.ini");
    const GenericSection section{9, "assets/box.obj", 2000000000, static_cast<int>(state.range(0))};
    for (auto _ : state)
        benchmark::DoNotOptimize(choosePlacements(reader, "Crates", section));
}
BENCHMARK(BM_ChooseFewOfVeryMany)->Arg(4)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
