#include "platform/store/Store.h"

#include "platform/core/Assert.h"
#include "platform/core/Log.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace platform {
namespace {

constexpr const char *kGameFolder = "arena-game";

// The shortest text that reads back as the same float: "0.1", not "0.100000001".
std::string FloatText(float value) {
    constexpr int kMaxDigits = 9;
    char text[32];
    for (int digits = 1; digits <= kMaxDigits; ++digits) {
        std::snprintf(text, sizeof text, "%.*g", digits, static_cast<double>(value));
        if (std::strtof(text, nullptr) == value)
            break;
    }
    return text;
}

std::string ValueText(const StoreValue &value) {
    return value.kind == StoreKind::Int ? std::to_string(value.intValue) : FloatText(value.floatValue);
}

std::string WithoutTrailingSlashes(std::string folder) {
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

} // namespace

Result<std::unique_ptr<Store>> Store::Open(const std::string &path) {
    Result<StoreFile> file = StoreFile::Open(path);
    if (!file)
        return file.Fault();
    return std::make_unique<Store>(PrivateTag{}, path, std::move(file.Value()));
}

std::string Store::DefaultPath() {
    // The XDG rules say a relative XDG_DATA_HOME is invalid and must be ignored.
    const char *dataHome = std::getenv("XDG_DATA_HOME");
    if (dataHome != nullptr && dataHome[0] == '/')
        return WithoutTrailingSlashes(dataHome) + "/" + kGameFolder + "/save.db";
    const char *home = std::getenv("HOME");
    if (home != nullptr && home[0] != '\0')
        return WithoutTrailingSlashes(home) + "/.local/share/" + kGameFolder + "/save.db";
    return std::string(kGameFolder) + "/save.db";
}

Result<void> Store::CheckIntegrity(const std::string &path) {
    return StoreFile::Check(path);
}

Store::Store(PrivateTag, std::string path, StoreFile file) : _path(std::move(path)), _file(std::move(file)) {
    AdoptRows(_file->TakeLoadedRows());
}

Store::~Store() {
    if (HasChanges())
        Log::Warning("store", "closing " + _path + " with changes that were never committed; they are lost");
}

const StoreValue *Store::Find(std::string_view key) const {
    const auto found = _slots.find(key);
    return found == _slots.end() ? nullptr : &found->second.current;
}

int Store::GetInt(std::string_view key) const {
    const StoreValue *value = Find(key);
    return value != nullptr && value->kind == StoreKind::Int ? value->intValue : 0;
}

float Store::GetFloat(std::string_view key) const {
    const StoreValue *value = Find(key);
    return value != nullptr && value->kind == StoreKind::Float ? value->floatValue : 0.0f;
}

bool Store::HasKey(std::string_view key) const {
    return Find(key) != nullptr;
}

void Store::SetInt(std::string_view key, int value) {
    Set(key, StoreValue::OfInt(value));
}

void Store::SetFloat(std::string_view key, float value) {
    // SQLite cannot store NaN (it becomes NULL), so every later commit would fail: a NaN here is a bug upstream.
    if (std::isnan(value)) {
        GAME_ASSERT(false, "store: NaN written to " + std::string(key) + "; the write is ignored");
        return;
    }
    // The NUMERIC column keeps -0.0 as integer 0; reading +0 from the start keeps reads the same across restarts.
    if (value == 0.0f)
        value = 0.0f;
    Set(key, StoreValue::OfFloat(value));
}

void Store::Set(std::string_view key, const StoreValue &value) {
    auto slot = _slots.find(key);
    if (slot == _slots.end()) {
        slot = _slots.emplace(std::string(key), Slot{value, value, false, false}).first;
    } else if (slot->second.current == value) {
        return;
    } else {
        slot->second.current = value;
    }
    if (!slot->second.queued) {
        slot->second.queued = true;
        _queue.push_back(slot);
    }
}

bool Store::HasChanges() const {
    for (const SlotMap::iterator &slot : _queue)
        if (slot->second.Changed())
            return true;
    return false;
}

// Takes in keys the mirror does not hold yet; for keys it holds, the mirror is the newer truth.
void Store::AdoptRows(std::vector<StoreRow> rows) {
    for (StoreRow &row : rows) {
        const auto [slot, added] = _slots.try_emplace(std::move(row.key));
        if (added)
            slot->second = Slot{row.value, row.value, true, false};
    }
}

Result<void> Store::Commit() {
    Result<void> committed = CommitChanges();
    _commitFailing = !committed;
    return committed;
}

Result<void> Store::CommitChanges() {
    if (!HasChanges()) {
        // Values written and then put back within the frame: nothing to store.
        for (const SlotMap::iterator &slot : _queue)
            slot->second.queued = false;
        _queue.clear();
        return Success();
    }
    if (!_file) {
        if (Result<void> reopened = Reconnect(); !reopened)
            return reopened;
    }
    if (!_file->StillAtPath()) {
        // Closed now, before a new file exists at the path: closing removes the log by name, which must not be
        // the new file's.
        _file.reset();
        return Error{"save file " + _path +
                     " was deleted or replaced while the game was running; progress is kept in memory and the next "
                     "commit writes all of it to a new file there"};
    }
    if (Result<void> written = WriteChanges(); !written) {
        _file->AbandonWrite();
        return Error{"could not save progress to " + _path + ": " + written.Fault().message +
                     " (the changes are kept and the next commit retries them)"};
    }
    MarkCommitted();
    return Success();
}

Result<void> Store::Reconnect() {
    Result<StoreFile> file = StoreFile::Open(_path);
    if (!file)
        return Error{"could not recreate save file " + _path + ": " + file.Fault().message +
                     " (progress is kept in memory and the next commit tries again)"};
    _file.emplace(std::move(file.Value()));
    AdoptRows(_file->TakeLoadedRows());
    // The new file holds none of our progress: write every value again.
    for (auto slot = _slots.begin(); slot != _slots.end(); ++slot) {
        slot->second.inFile = false;
        if (!slot->second.queued) {
            slot->second.queued = true;
            _queue.push_back(slot);
        }
    }
    Log::Warning("store", "recreated save file " + _path + " and wrote all progress to it");
    return Success();
}

Result<void> Store::WriteChanges() {
    if (Result<void> begun = _file->BeginWrite(); !begun)
        return begun;
    const bool logging = Log::Enabled(LogLevel::Debug);
    for (const SlotMap::iterator &slot : _queue) {
        if (!slot->second.Changed())
            continue;
        if (Result<void> written = _file->Write(slot->first, slot->second.current); !written)
            return written;
        // Said before the file commits, so that a process killed between the commit and its "committed" line still
        // tells what the file may hold.
        if (logging)
            Log::Debug("store", "committing " + slot->first + "=" + ValueText(slot->second.current));
    }
    return _file->FinishWrite();
}

void Store::MarkCommitted() {
    ++_commitCount;
    const bool logging = Log::Enabled(LogLevel::Debug);
    for (const SlotMap::iterator &slot : _queue) {
        Slot &entry = slot->second;
        entry.queued = false;
        if (!entry.Changed())
            continue;
        ++_writtenValueCount;
        entry.saved = entry.current;
        entry.inFile = true;
        if (logging)
            Log::Debug("store", "committed " + slot->first + "=" + ValueText(entry.current));
    }
    _queue.clear();
}

} // namespace platform
