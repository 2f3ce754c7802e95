/*
 * Finds clips by name in one shared table, relays the global pause to the backend, and runs each
 * source's voice on it. Sources track their own state even when no backend is set.
 */
#include "services/audio.h"

#include "engine/engine.h"
#include "services/asset_table.h"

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
    // A new backend takes over a pause set before it arrived.
    if (backend_) backend_->setPaused(paused_);
}

void AudioSource::play() {
    // Counted before the early returns, so silent plays register too.
    ++playCount;
    playing_ = true;
    if (!Engine::exists()) return;
    AudioBackend* b = engine().audio.backend();
    if (!b || !clip) return;
    // Ends the previous voice so a restart does not overlap it.
    if (voice_) b->stop(voice_);
    voice_ = b->play(*clip, loop, volume);
}

void AudioSource::stop() {
    playing_ = false;
    if (voice_ && Engine::exists())
        if (AudioBackend* b = engine().audio.backend()) b->stop(voice_);
    // Zero means no voice, so a second stop() leaves the backend alone.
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
