/*
 * Keeps one clip record per sound name and turns the state of audio sources into calls on the
 * engine's audio backend. Sources reach the backend through the engine on each call, so they still
 * track their state when there is no engine or backend. A voice number of 0 means that nothing
 * needs stopping.
 */
#include "platform/audio.h"

#include <map>
#include <memory>

#include "platform/engine.h"

namespace vel {
namespace {
std::map<std::string, std::unique_ptr<AudioClip>>& clipTable() {
    static std::map<std::string, std::unique_ptr<AudioClip>> t;
    return t;
}
}  // namespace

// Creates the record on first request without checking the file: "horn" gives "sounds/horn.wav".
// Later requests return the same address, which a backend can use as a key.
const AudioClip* audioClip(const std::string& name) {
    if (name.empty()) return nullptr;
    auto& t = clipTable();
    auto it = t.find(name);
    if (it != t.end()) return it->second.get();
    auto c = std::make_unique<AudioClip>(AudioClip{name, "sounds/" + name + ".wav"});
    const AudioClip* raw = c.get();
    t.emplace(name, std::move(c));
    return raw;
}

std::vector<const AudioClip*> allAudioClips() {
    std::vector<const AudioClip*> out;
    for (auto& [n, c] : clipTable()) out.push_back(c.get());
    return out;
}

void AudioSystem::setPaused(bool p) {
    paused_ = p;
    if (backend_) backend_->setPaused(p);
}

// Hands the remembered pause to the new backend, since setPaused() may have run before it was
// attached.
void AudioSystem::setBackend(AudioBackend* b) {
    backend_ = b;
    if (backend_) backend_->setPaused(paused_);
}

// The count and flag change even when no sound can start. Playing again cuts off the source's
// earlier voice.
void AudioSource::Play() {
    ++playCount;
    playing_ = true;
    if (!Engine::exists()) return;
    AudioBackend* b = engine().audio.backend();
    if (!b || !clip) return;
    if (voice_) b->stop(voice_);
    voice_ = b->play(*clip, loop, volume);
}

void AudioSource::Stop() {
    playing_ = false;
    if (voice_ && Engine::exists())
        if (AudioBackend* b = engine().audio.backend()) b->stop(voice_);
    // Cleared so that OnDestroy after OnDisable does not stop the same voice twice.
    voice_ = 0;
}

void AudioSource::OnEnable() {
    if (playOnAwake) Play();
}

void AudioSource::OnDisable() { Stop(); }
void AudioSource::OnDestroy() { Stop(); }

void AudioSource::describe(Describer& d) {
    d.field("loop", loop);
    d.field("playOnAwake", playOnAwake);
    d.field("volume", volume);
    d.field("playCount", playCount);
}

}  // namespace vel
