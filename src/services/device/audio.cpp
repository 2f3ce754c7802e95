/*
 * Looks up sound clips by name in one shared table, and turns a source's plays and stops into
 * calls on the backend of the AudioSystem currently lent. Without a system or backend a source
 * still counts plays and reports itself playing, so game logic does not depend on sound.
 */
#include "services/device/audio.h"

#include "services/current.h"
#include "services/scene/asset_table.h"

namespace vel {
namespace {
AssetTable<AudioClip>& clipTable() {
    static AssetTable<AudioClip> t("sounds", ".ogg");
    return t;
}
}  // namespace

const AudioClip* audioClip(const std::string& name) {
    return clipTable().get(name);
}

std::vector<const AudioClip*> allAudioClips() {
    return clipTable().all();
}

void AudioSystem::setPaused(bool p) {
    paused_ = p;
    if (backend_) backend_->setPaused(p);
}

void AudioSystem::setBackend(AudioBackend* b) {
    backend_ = b;
    // A backend attached during a pause learns of it here.
    if (backend_) backend_->setPaused(paused_);
}

void AudioSource::play() {
    ++playCount;
    playing_ = true;
    AudioSystem* audio = Current<AudioSystem>::get();
    if (!audio) return;
    AudioBackend* b = audio->backend();
    if (!b || !clip) return;
    // The old voice goes first: its id is overwritten next, and nothing could stop it afterwards.
    if (voice_) b->stop(voice_);
    voice_ = b->play(*clip, loop, volume);
}

void AudioSource::stop() {
    playing_ = false;
    if (AudioSystem* audio = Current<AudioSystem>::get(); voice_ && audio)
        if (AudioBackend* b = audio->backend()) b->stop(voice_);
    // With the id at 0, OnDestroy after OnDisable does not stop the same voice twice.
    voice_ = 0;
}

void AudioSource::OnEnable() {
    if (playOnAwake) play();
}

void AudioSource::OnDisable() {
    stop();
}
void AudioSource::OnDestroy() {
    stop();
}

void AudioSource::describe(Describer& d) {
    d.field("loop", loop);
    d.field("playOnAwake", playOnAwake);
    d.field("volume", volume);
    d.field("playCount", playCount);
}

}  // namespace vel
