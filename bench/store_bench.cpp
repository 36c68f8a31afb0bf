// Save store costs: a read of an existing key (and its heap allocations), a frame that changes one value and commits
// it, and a frame that writes back an unchanged value.

#include "AllocationCounter.h"
#include "platform/store/Store.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <string>

using namespace platform;

namespace {

// A store in a fresh temporary folder, with a save's worth of keys, removed afterwards.
class BenchStore {
public:
    BenchStore() {
        std::string pattern = (std::filesystem::temp_directory_path() / "store-bench-XXXXXX").string();
        // mkdtemp overwrites the six X characters inside pattern itself, so after success the
        // string holds the real folder name.
        if (mkdtemp(pattern.data()) != nullptr)
            _dir = pattern;
        Result<std::unique_ptr<Store>> opened = Store::Open((std::filesystem::path(_dir) / "save.db").string());
        if (opened)
            _store = std::move(opened.Value());
        if (!_store)
            return;
        for (int i = 0; i < 200; ++i)
            _store->SetInt("Upgrade" + std::to_string(i), i);
        // Starts at 0 and is committed with the rest, which the two frame benchmarks below rely on
        // as their known starting value.
        _store->SetInt("Money", 0);
        // A failed commit drops the store, so callers see the same null as after a failed open.
        if (!_store->Commit())
            _store.reset();
    }
    ~BenchStore() {
        // Members are destroyed only after this body ends, so the store is released by hand before
        // its folder is deleted.
        _store.reset();
        std::error_code ec;
        // The error_code overload reports a failed removal through ec instead of throwing out of
        // the destructor.
        std::filesystem::remove_all(_dir, ec);
    }
    // Null when setup failed, so check it before use. The fixture keeps ownership, and the pointer
    // must not outlive it.
    Store *Get() const { return _store.get(); }

private:
    std::string _dir;
    std::unique_ptr<Store> _store;
};

void BM_ReadExistingKey(benchmark::State &state) {
    BenchStore fixture;
    Store *store = fixture.Get();
    if (store == nullptr) {
        state.SkipWithError("could not open a store");
        return;
    }
    // Counted from here so that opening the store and writing its 201 keys stay out of the
    // per-read figure.
    const std::uint64_t before = bench::AllocationCount();
    std::uint64_t reads = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(store->GetInt("Upgrade150"));
        ++reads;
    }
    state.counters["allocs_per_read"] =
        static_cast<double>(bench::AllocationCount() - before) / static_cast<double>(reads);
}
BENCHMARK(BM_ReadExistingKey);

void BM_FrameCommittingOneChange(benchmark::State &state) {
    BenchStore fixture;
    Store *store = fixture.Get();
    if (store == nullptr) {
        state.SkipWithError("could not open a store");
        return;
    }
    int money = 0;
    for (auto _ : state) {
        // Incremented before the write: the first frame stores 1 over the committed 0, the next 2,
        // so no frame repeats the previous value.
        store->SetInt("Money", ++money);
        if (!store->Commit()) {
            state.SkipWithError("commit failed");
            return;
        }
    }
}
BENCHMARK(BM_FrameCommittingOneChange)->Unit(benchmark::kMicrosecond);

void BM_FrameWritingUnchangedValue(benchmark::State &state) {
    BenchStore fixture;
    Store *store = fixture.Get();
    if (store == nullptr) {
        state.SkipWithError("could not open a store");
        return;
    }
    const int transactionsBefore = store->CommitCount();
    const std::uint64_t before = bench::AllocationCount();
    std::uint64_t frames = 0;
    for (auto _ : state) {
        // The same 0 the fixture committed, so the value never differs from the stored one.
        store->SetInt("Money", 0);
        benchmark::DoNotOptimize(store->Commit().Ok());
        ++frames;
    }
    state.counters["allocs_per_frame"] =
        static_cast<double>(bench::AllocationCount() - before) / static_cast<double>(frames);
    // Subtracting the earlier count leaves out the fixture's own commit.
    state.counters["transactions"] = static_cast<double>(store->CommitCount() - transactionsBefore);
}
BENCHMARK(BM_FrameWritingUnchangedValue);

} // namespace

BENCHMARK_MAIN();
