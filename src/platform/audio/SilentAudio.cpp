/*
 * Does the bookkeeping of an audio device without making sound: descriptions are checked and
 * stored by name, and play calls become records and state to read back. Names must be added before
 * they are played; an unknown one is reported to _unknownClips and changes nothing else. The
 * recorded clips and the current music are views of the map keys, so nothing may erase from those
 * maps.
 */
#include "platform/audio/SilentAudio.h"

#include "platform/core/Log.h"
#include "platform/core/Math.h"

namespace platform {

SilentAudio::SilentAudio() {
    // Play stops recording at this same count, so its push_back never has to reallocate.
    _plays.reserve(kMaxRecordedPlays);
}

void SilentAudio::AddClip(std::string name, const SoundDesc &desc) {
    if (auto valid = Validate(desc); !valid) {
        Log::Error("audio", "clip \"" + name + "\": " + valid.Fault().message);
        return;
    }
    // Assigning in place keeps the stored key, so views of it in Plays() and Music() stay valid.
    auto found = _clips.find(name);
    if (found != _clips.end())
        found->second = desc;
    else
        _clips.emplace(std::move(name), desc);
}

bool SilentAudio::HasClip(std::string_view name) const {
    return _clips.find(name) != _clips.end();
}

void SilentAudio::Play(std::string_view clip, float volume) {
    const auto found = _clips.find(clip);
    if (found == _clips.end()) {
        _unknownClips.Report(clip);
        return;
    }
    // Tested after the lookup, so an unknown clip is reported even while muted.
    if (_muted || !_effectsOn || _plays.size() >= kMaxRecordedPlays)
        return;
    // The view is of the stored key, not of the argument, whose text may be gone after the call.
    _plays.push_back({found->first, Clamp01(volume)});
}

void SilentAudio::AddMusic(std::string name, const MusicDesc &desc) {
    if (auto valid = Validate(desc); !valid) {
        Log::Error("audio", "music \"" + name + "\": " + valid.Fault().message);
        return;
    }
    auto found = _loops.find(name);
    if (found != _loops.end())
        found->second = desc;
    else
        _loops.emplace(std::move(name), desc);
}

bool SilentAudio::HasMusic(std::string_view name) const {
    return _loops.find(name) != _loops.end();
}

void SilentAudio::PlayMusic(std::string_view loop, std::string_view intenseLoop, float volume) {
    const auto found = _loops.find(loop);
    const auto intense = intenseLoop.empty() ? _loops.end() : _loops.find(intenseLoop);
    if (found == _loops.end() || (!intenseLoop.empty() && intense == _loops.end())) {
        // When both names are unknown, the main loop is the one reported.
        _unknownClips.Report(found == _loops.end() ? loop : intenseLoop);
        return;
    }
    // Asking again for the loop already playing keeps its intensity; a different loop starts calm.
    if (_music != found->first)
        _musicIntense = false;
    _music = found->first;
    _intenseMusic = intense == _loops.end() ? std::string_view() : std::string_view(intense->first);
    _musicVolume = Clamp01(volume);
}

void SilentAudio::SetMusicIntense(bool intense) {
    _musicIntense = intense;
}

void SilentAudio::StopMusic() {
    _music = {};
    _intenseMusic = {};
    _musicIntense = false;
    _musicVolume = 0.0f;
}

void SilentAudio::SetMuted(bool muted) {
    _muted = muted;
}

void SilentAudio::SetEffectsOn(bool on) {
    _effectsOn = on;
}

void SilentAudio::SetMusicOn(bool on) {
    // Only the flag changes: Music() goes on naming the loop while music is off.
    _musicOn = on;
}

} // namespace platform
