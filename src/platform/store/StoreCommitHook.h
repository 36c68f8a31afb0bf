#pragma once
// Commits the store's writes of the frame once, at its end. A failing commit keeps the writes and retries every
// frame; it is logged once, not every frame.

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/store/Store.h"

namespace platform {

class StoreCommitHook final : public FrameHooks {
public:
    explicit StoreCommitHook(Store &store) : _store(&store) {}
    void SetStore(Store &store) { _store = &store; }

    void EndOfFrame() override {
        Result<void> committed = _store->Commit();
        if (!committed && !_failing)
            Log::Error("store", committed.Fault().message + " (retrying every frame)");
        _failing = !committed;
    }
    bool Failing() const { return _failing; }

private:
    Store *_store;
    bool _failing = false;
};

} // namespace platform
