#pragma once
// Save data that survives restarts: ints and floats by string key, in one SQLite file.
//
// Reads come from an in-memory mirror loaded at open, so they cost a map lookup and never touch the disk or the heap.
// Writes land in the mirror at once (reads see them) and are gathered until Commit, which the engine calls once at
// the end of each frame: one transaction for all of the frame's changes, none at all when nothing changed. Writing
// the value a key already holds is not a change. A killed process loses at most the frame it was in.
//
// A missing key reads 0, and so does a key read through the getter of the other kind.

#include "platform/core/Result.h"
#include "platform/store/StoreFile.h"
#include "platform/store/StoreValue.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class Store {
    struct PrivateTag {
        explicit PrivateTag() = default;
    };

public:
    // Creates the file and its folders if missing. A damaged file is moved aside to <path>.damaged-<n> with a
    // warning and a fresh save is started; a file from a newer version, or one that cannot be written, is refused
    // with an Error naming the path and left as it is.
    [[nodiscard]] static Result<std::unique_ptr<Store>> Open(const std::string &path);
    // $XDG_DATA_HOME/arena-game/save.db, else $HOME/.local/share/arena-game/save.db.
    static std::string DefaultPath();
    // Checks a save file the way Open reads it (structure, schema, every row) without changing its data. The file
    // must not be open in a running game, which holds it locked.
    [[nodiscard]] static Result<void> CheckIntegrity(const std::string &path);

    Store(PrivateTag, std::string path, StoreFile file);
    ~Store();
    Store(const Store &) = delete;
    Store &operator=(const Store &) = delete;

    int GetInt(std::string_view key) const;
    float GetFloat(std::string_view key) const;
    bool HasKey(std::string_view key) const;

    void SetInt(std::string_view key, int value);
    void SetFloat(std::string_view key, float value);

    // Writes this frame's changes in one transaction. On failure the changes stay pending and the next Commit
    // retries them; if the file vanished, the next Commit recreates it with everything the mirror holds.
    [[nodiscard]] Result<void> Commit();
    // The last Commit failed and its changes are still only in memory: what the player is told while it lasts.
    bool CommitFailing() const { return _commitFailing; }
    // Changes the file does not hold yet, committed or not: progress that closing the store now would lose.
    bool HasUncommittedChanges() const { return HasChanges(); }

    // Transactions actually committed, and values they wrote: for checking that a frame costs at most one.
    int CommitCount() const { return _commitCount; }
    int WrittenValueCount() const { return _writtenValueCount; }
    const std::string &Path() const { return _path; }

private:
    struct Slot {
        StoreValue current;
        StoreValue saved;
        bool inFile = false;
        bool queued = false;

        bool Changed() const { return !inFile || !(current == saved); }
    };
    using SlotMap = std::map<std::string, Slot, std::less<>>;

    const StoreValue *Find(std::string_view key) const;
    void Set(std::string_view key, const StoreValue &value);
    bool HasChanges() const;
    void AdoptRows(std::vector<StoreRow> rows);
    [[nodiscard]] Result<void> CommitChanges();
    [[nodiscard]] Result<void> Reconnect();
    [[nodiscard]] Result<void> WriteChanges();
    void MarkCommitted();

    std::string _path;
    // Empty after the file vanished under us, until the next Commit recreates it.
    std::optional<StoreFile> _file;
    SlotMap _slots;
    // Slots written since the last commit; map iterators stay valid as keys are added.
    std::vector<SlotMap::iterator> _queue;
    int _commitCount = 0;
    int _writtenValueCount = 0;
    bool _commitFailing = false;
};

} // namespace platform
