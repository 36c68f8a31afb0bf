/*
 * Ties one object's activation to the engine's music: activating starts the loops, deactivating
 * stops them, and requests for intensity are counted in between. Intensify and Calm work as a pair
 * on _intensity, and the audio is told only when the count leaves zero or returns to it.
 * CheckContent looks the loop names up in sounds.json; the play call itself passes them on
 * unchecked.
 */
#include "platform/audio/MusicPlayer.h"

#include "platform/audio/Audio.h"
#include "platform/audio/SoundLibrary.h"
#include "platform/core/Engine.h"

#include <algorithm>

namespace platform {

GAME_REGISTER(MusicPlayer) {
    c.Field("loop", &MusicPlayer::loop);
    c.Field("intenseLoop", &MusicPlayer::intenseLoop);
    c.Field("volume", &MusicPlayer::volume, FieldRange{0.0, 1.0});
    c.Check(&MusicPlayer::CheckContent);
}

void MusicPlayer::OnActivated() {
    // Requests left over from an earlier activation don't carry into this one.
    _intensity = 0;
    if (Audio *audio = HasContext() ? Context().GetAudio() : nullptr)
        audio->PlayMusic(loop, intenseLoop, volume);
}

void MusicPlayer::OnDeactivated() {
    if (Audio *audio = HasContext() ? Context().GetAudio() : nullptr)
        audio->StopMusic();
}

void MusicPlayer::Intensify() {
    // Only the step from 0 to 1 reaches the audio; a second Intensify makes the count 2 and sends
    // nothing. The increment stands first so that it happens even without a context.
    if (++_intensity == 1 && HasContext())
        if (Audio *audio = Context().GetAudio())
            audio->SetMusicIntense(true);
}

void MusicPlayer::Calm() {
    // An unmatched Calm is ignored: at -1 the next Intensify would only reach 0 and never switch
    // the music.
    if (_intensity == 0)
        return;
    if (--_intensity == 0 && HasContext())
        if (Audio *audio = Context().GetAudio())
            audio->SetMusicIntense(false);
}

Result<void> MusicPlayer::CheckContent() const {
    if (loop.empty())
        return Error{"loop: must name a music loop of sounds.json"};
    // Without content on the engine (a scene made on its own) there is no sounds.json to look in.
    const ContentLibrary *content = HasContext() ? Context().Content() : nullptr;
    if (!content)
        return Success();
    Result<SoundLibraryEntries> sounds = ReadSoundLibrary(*content);
    if (!sounds)
        return Error{"loop: " + sounds.Fault().message};
    const MusicList &music = sounds.Value().music;
    const auto known = [&music](const std::string &name) {
        return std::any_of(music.begin(), music.end(), [&name](const auto &entry) { return entry.first == name; });
    };
    if (!known(loop))
        return Error{"loop: \"" + loop + "\" is not a music loop of sounds.json"};
    if (!intenseLoop.empty() && !known(intenseLoop))
        return Error{"intenseLoop: \"" + intenseLoop + "\" is not a music loop of sounds.json"};
    return Success();
}

} // namespace platform
