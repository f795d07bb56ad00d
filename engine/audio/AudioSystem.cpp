/*
 * Runs a fixed pool of voices on its own clock and mirrors them to OpenAL sources where the device
 * supplied them. startVoice() takes a voice, computes the owner's gain, pitch and direction, binds
 * the clip's buffer and starts the device. Each update() then reads the listener pose, recomputes
 * each sounding source once, moves the playheads, ends finished voices and pushes the rest to the
 * device. The playhead, not the device, is the main measure of position, so timing also works when
 * silent. An active voice must have a live owner and a clip.
 */
#include "engine/audio/AudioSystem.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioWorld.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"

namespace engine {

namespace {

// Every live system of every engine: a clip shared between engines leaves each device.
std::vector<AudioSystem*>& liveSystems() {
  static std::vector<AudioSystem*> systems;
  return systems;
}

// A lower bound above 0 keeps every running playhead moving forward.
constexpr float kMinPitch = 0.01f;
constexpr float kMaxPitch = 8.f;

// A NaN setting (e.g. a pitch computed from a broken speed) would stick in the playhead and the
// device state: it reads as the fallback instead.
float orIfNan(float v, float fallback) { return std::isnan(v) ? fallback : v; }

float attenuation(const AudioSource& s, float distance) {
  // The floor keeps the division below away from 0, and maxD is never less than minD.
  const float minD = std::max(orIfNan(s.minDistance, 1.f), 1e-3f);
  const float maxD = std::max(orIfNan(s.maxDistance, minD), minD);
  if (distance <= minD) return 1.f;
  if (s.rolloffMode == AudioRolloffMode::Linear)
    return maxD > minD ? std::clamp(1.f - (distance - minD) / (maxD - minD), 0.f, 1.f) : 0.f;
  // With distances 1 and 500, a source at 4 m gets 0.25, and from 500 m on it stays at 0.002. In
  // linear mode with 1 and 11, a source at 6 m gets 0.5.
  return minD / std::min(distance, maxD);
}

}  // namespace

AudioSystem::AudioSystem(bool silent)
    : voices_(kVoiceCount), engine_(&Engine::current()), world_(&AudioWorld::of(*engine_)) {
  world_->systems.push_back(this);
  liveSystems().push_back(this);
  if (!silent) openDevice();
  engine_->addSystem(this);
}

AudioSystem::~AudioSystem() {
  // Voices end while the device is still open, so their sources are stopped on it. A clip whose
  // last reference goes here gets its buffer deleted through releaseClip().
  stopAll();
  closeDevice();
  engine_->removeSystem(this);
  std::erase(world_->systems, this);
  std::erase(liveSystems(), this);
}

AudioSystem* AudioSystem::of(Engine& engine) {
  const auto& systems = AudioWorld::of(engine).systems;
  return systems.empty() ? nullptr : systems.back();
}

AudioSystem* AudioSystem::current() { return Engine::exists() ? of(Engine::current()) : nullptr; }

void AudioSystem::releaseClipEverywhere(const AudioClip* clip) {
  for (AudioSystem* s : liveSystems()) s->releaseClip(clip);
}

void AudioSystem::openDevice() {
  ALCdevice* device = alcOpenDevice(nullptr);
  if (!device) {
    log::warn("audio: no output device could be opened; running silent");
    // device_ stays null, which is what silent() reports; voices keep alSource 0 and run on time
    // alone.
    return;
  }
  ALCcontext* context = alcCreateContext(device, nullptr);
  if (!context || !alcMakeContextCurrent(context)) {
    log::warn("audio: cannot create a context on the output device; running silent");
    if (context) alcDestroyContext(context);
    alcCloseDevice(device);
    return;
  }
  device_ = device;
  context_ = context;
  const ALCchar* name = alcGetString(device, ALC_DEVICE_SPECIFIER);
  deviceName_ = name ? name : "";
  // Distance attenuation and Doppler are computed here (per source, with the spatial blend), so
  // OpenAL only pans and resamples.
  alDistanceModel(AL_NONE);
  // alGetError() returns a stored error and clears it, so an earlier one must go before the loop
  // tests its own calls.
  alGetError();
  for (int i = 0; i < kVoiceCount; ++i) {
    ALuint src = 0;
    alGenSources(1, &src);
    // The voices left over keep alSource 0. If the device gives 16, voices 0 to 15 sound;
    // acquireVoice() takes the lowest free index, so these are used first.
    if (alGetError() != AL_NO_ERROR) break;
    // Positions are then relative to the listener, so the OpenAL listener need not be moved;
    // pushVoice() sends a direction already in listener space.
    alSourcei(src, AL_SOURCE_RELATIVE, AL_TRUE);
    alSourcef(src, AL_ROLLOFF_FACTOR, 0.f);
    alSources_.push_back(src);
    voices_[static_cast<std::size_t>(i)].alSource = src;
  }
  if (alSources_.size() < static_cast<std::size_t>(kVoiceCount))
    log::warn("audio: the device gave {} of {} voices; the rest play inaudibly", alSources_.size(), kVoiceCount);
  log::info("audio: output device '{}' with {} voices", deviceName_, alSources_.size());
}

void AudioSystem::closeDevice() {
  if (!device_) return;
  for (ALuint src : alSources_) {
    alSourceStop(src);
    alSourcei(src, AL_BUFFER, 0);
  }
  // Sources go before buffers, since OpenAL refuses to delete a buffer that a source still uses.
  if (!alSources_.empty()) alDeleteSources(static_cast<ALsizei>(alSources_.size()), alSources_.data());
  alSources_.clear();
  for (auto& [clip, buffer] : buffers_) alDeleteBuffers(1, &buffer);
  buffers_.clear();
  for (Voice& v : voices_) v.alSource = 0;
  // The context must stop being current before it is destroyed, and must be gone before the device
  // closes.
  alcMakeContextCurrent(nullptr);
  alcDestroyContext(static_cast<ALCcontext*>(context_));
  alcCloseDevice(static_cast<ALCdevice*>(device_));
  context_ = nullptr;
  device_ = nullptr;
}

void AudioSystem::releaseClip(const AudioClip* clip) {
  auto it = buffers_.find(clip);
  if (it == buffers_.end()) return;
  if (device_) {
    // A voice that ended naturally may still be finishing this buffer on the device.
    for (ALuint src : alSources_) {
      ALint bound = 0;
      alGetSourcei(src, AL_BUFFER, &bound);
      if (static_cast<unsigned>(bound) == it->second) {
        alSourceStop(src);
        alSourcei(src, AL_BUFFER, 0);
      }
    }
    // Comes after the detaching above, because deleting a buffer that is still bound fails and
    // would leave it on the device.
    alDeleteBuffers(1, &it->second);
  }
  buffers_.erase(it);
}

// Uploads a clip on its first start and returns the cached buffer afterwards, keyed by the clip's
// address. A failed upload returns 0 and is not cached, so the next start tries again.
unsigned AudioSystem::bufferFor(const AudioClip& clip) {
  if (auto it = buffers_.find(&clip); it != buffers_.end()) return it->second;
  ALuint buffer = 0;
  alGetError();
  alGenBuffers(1, &buffer);
  std::vector<std::int16_t> pcm = clip.toPcm16();
  alBufferData(buffer, AL_FORMAT_MONO16, pcm.data(), static_cast<ALsizei>(pcm.size() * sizeof(std::int16_t)),
               clip.sampleRate());
  if (ALenum err = alGetError(); err != AL_NO_ERROR) {
    log::error("audio: uploading clip '{}' failed (AL error {:#x})", clip.name(), err);
    alDeleteBuffers(1, &buffer);
    return 0;
  }
  buffers_[&clip] = buffer;
  return buffer;
}

int AudioSystem::activeVoiceCount() const {
  return static_cast<int>(std::count_if(voices_.begin(), voices_.end(), [](const Voice& v) { return v.active; }));
}

void AudioSystem::stopAll() {
  for (Voice& v : voices_)
    if (v.active) endVoice(v);
}

int AudioSystem::acquireVoice() {
  for (std::size_t i = 0; i < voices_.size(); ++i)
    if (!voices_[i].active) return static_cast<int>(i);
  // All busy: the one-shot that has played longest makes room; clips of sources are never cut.
  int oldest = -1;
  // Every voice is active at this point. The smallest serial started first: among one-shots with
  // serials 5, 9 and 3, the one with 3 is ended.
  for (std::size_t i = 0; i < voices_.size(); ++i)
    if (voices_[i].oneShot && (oldest < 0 || voices_[i].startSerial < voices_[static_cast<std::size_t>(oldest)].startSerial))
      oldest = static_cast<int>(i);
  if (oldest >= 0) endVoice(voices_[static_cast<std::size_t>(oldest)]);
  // Is -1 when all voices play clips of sources; startVoice() then logs and gives up.
  return oldest;
}

void AudioSystem::endVoice(Voice& v, bool naturalEnd) {
  // The clock here and the device's mixer drift by a few ms; cutting the device at this clock's end
  // could clip the clip's tail, so a natural end lets the device run out (it stops by itself).
  if (v.alSource && !naturalEnd) {
    // Stopping comes first because OpenAL rejects a buffer change on a playing or paused source.
    alSourceStop(v.alSource);
    alSourcei(v.alSource, AL_BUFFER, 0);
  }
  v.active = false;
  v.owner = nullptr;
  // May destroy the clip, whose destructor calls back into releaseClip() on every live system.
  v.clip.reset();
  v.paused = v.held = v.alPlaying = false;
  v.playhead = 0;
}

// A source has at most one voice that is not a one-shot, since startVoice() reuses it, so the
// first match is the one.
AudioSystem::Voice* AudioSystem::mainVoice(const AudioSource& owner) {
  for (Voice& v : voices_)
    if (v.active && v.owner == &owner && !v.oneShot) return &v;
  return nullptr;
}

const AudioSystem::Voice* AudioSystem::mainVoice(const AudioSource& owner) const {
  for (const Voice& v : voices_)
    if (v.active && v.owner == &owner && !v.oneShot) return &v;
  return nullptr;
}

// A voice held by the listener pause still counts as playing; only the source's own pause changes
// the answer.
bool AudioSystem::anyPlaying(const AudioSource& owner) const {
  return std::any_of(voices_.begin(), voices_.end(),
                     [&](const Voice& v) { return v.active && v.owner == &owner && !v.paused; });
}

bool AudioSystem::anyPaused(const AudioSource& owner) const {
  const Voice* v = mainVoice(owner);
  return v && v->paused;
}

void AudioSystem::startVoice(AudioSource& owner, std::shared_ptr<AudioClip> clip, bool oneShot, float volumeScale) {
  if (!clip) return;
  // Waits here if the clip's samples are still being made. A clip whose samples failed has none
  // and stops here as well.
  if (clip->sampleCount() == 0) {
    log::warn("audio: clip '{}' is empty; nothing plays", clip->name());
    return;
  }
  // Must be read before a voice is taken: acquireVoice() may end a one-shot of this same owner,
  // and the new voice would itself count as sounding.
  const bool wasSounding = std::any_of(voices_.begin(), voices_.end(),
                                       [&](const Voice& v) { return v.active && v.owner == &owner; });
  Voice* v = oneShot ? nullptr : mainVoice(owner);
  if (!v) {
    int index = acquireVoice();
    if (index < 0) {
      log::warn("audio: all {} voices busy; '{}' on '{}' does not play", kVoiceCount, clip->name(), owner.name());
      return;
    }
    v = &voices_[static_cast<std::size_t>(index)];
  }
  if (v->alSource) alSourceStop(v->alSource);  // it may still be finishing a clip that ended
  // A source that was quiet may have moved a long way since; no Doppler spike from that.
  if (!wasSounding) owner.hasLastPosition_ = false;
  v->active = true;
  v->owner = &owner;
  v->clip = std::move(clip);
  v->oneShot = oneShot;
  v->loop = !oneShot && owner.loop;
  v->paused = false;
  // Set now rather than at the next update(), so a source started during the listener pause makes
  // no sound first.
  v->held = world_->pause && !owner.ignoreListenerPause;
  v->volumeScale = std::clamp(orIfNan(volumeScale, 0.f), 0.f, 1.f);
  v->playhead = 0;
  v->startSerial = ++serial_;
  // The device source was stopped above. Were this left true on a restart, pushVoice() would see
  // no change and never start it again.
  v->alPlaying = false;
  // A zero dt gives the source no velocity. If the source was already computed this frame, its
  // values are kept until the next update().
  computeSource(owner, 0.f);
  if (v->alSource) {
    const ALuint buffer = bufferFor(*v->clip);  // 0 when the upload failed: the voice plays nothing
    alSourcei(v->alSource, AL_BUFFER, static_cast<ALint>(buffer));
    if (buffer) alSourcef(v->alSource, AL_SEC_OFFSET, 0.f);
    pushVoice(*v);
  }
}

void AudioSystem::stopVoices(AudioSource& owner) {
  for (Voice& v : voices_)
    if (v.active && v.owner == &owner) endVoice(v);
}

void AudioSystem::setPaused(AudioSource& owner, bool paused) {
  for (Voice& v : voices_)
    if (v.active && v.owner == &owner) {
      v.paused = paused;
      // Takes effect on the device at once instead of at the next update(). A voice that is also
      // held stays quiet after unpausing until the listener pause ends.
      pushVoice(v);
    }
}

void AudioSystem::seek(AudioSource& owner, float seconds) {
  Voice* v = mainVoice(owner);
  if (!v) return;
  const double len = v->clip->length();
  // Stops just short of the end, so seeking to 5 s in a 2 s clip gives 1.999999 and the voice ends
  // by playing on. The inner max keeps the upper bound from falling below 0.
  v->playhead = std::clamp(static_cast<double>(orIfNan(seconds, 0.f)), 0.0, std::max(0.0, len - 1e-6));
  if (v->alSource) alSourcef(v->alSource, AL_SEC_OFFSET, static_cast<float>(v->playhead));
}

void AudioSystem::computeSource(AudioSource& s, float dt) {
  // A source with several voices is computed once per frame. A second pass would find the position
  // unchanged, get a velocity of 0 and lose the Doppler shift.
  if (s.computedFrame_ == frameIndex_ && s.hasLastPosition_) return;
  s.computedFrame_ = frameIndex_;
  const Vec3 p = s.transform().position();
  Vec3 velocity{0, 0, 0};
  if (s.hasLastPosition_ && dt > 0) velocity = (p - s.lastPosition_) / dt;
  s.lastPosition_ = p;
  s.hasLastPosition_ = true;

  const float blend = std::clamp(orIfNan(s.spatialBlend, 0.f), 0.f, 1.f);
  const Vec3 rel = p - listenerPosition_;
  const float distance = glm::length(rel);
  // The blend fades the distance effect in: volume 0.5, attenuation 0.25 and blend 0.5 give 0.5 *
  // (1 - 0.75 * 0.5) = 0.3125.
  const float gain = std::clamp(orIfNan(s.volume, 0.f), 0.f, 1.f) * (1.f + (attenuation(s, distance) - 1.f) * blend);
  s.computedGain_ = s.mute ? 0.f : gain;

  float pitch = std::clamp(orIfNan(s.pitch, 1.f), kMinPitch, kMaxPitch);
  const float doppler = std::clamp(orIfNan(s.dopplerLevel, 0.f), 0.f, 5.f) * blend;
  if (doppler > 0 && distance > 1e-3f) {
    const Vec3 toListener = -rel / distance;
    // Capping both speeds at 171.5 m/s keeps the divisor below positive and the shift between 1/3
    // and 3.
    const float limit = kSpeedOfSound * 0.5f;
    const float vs = std::clamp(glm::dot(velocity, toListener) * doppler, -limit, limit);  // approaching > 0
    const float vl = std::clamp(glm::dot(listenerVelocity_, toListener) * doppler, -limit, limit);  // receding > 0
    // A source approaching a still listener at 34.3 m/s with full blend and level 1 is raised by
    // 343 / 308.7, about 1.11.
    pitch = std::clamp(pitch * (kSpeedOfSound - vl) / (kSpeedOfSound - vs), kMinPitch, kMaxPitch);
  }
  s.computedPitch_ = pitch;

  if (blend <= 0.f || distance < 1e-4f) {
    // A zero vector puts the OpenAL source at the listener itself, so it is not panned.
    s.panDirection_ = Vec3(0, 0, 0);
  } else {
    const Vec3 local = glm::inverse(listenerRotation_) * (rel / distance);
    // Moves from straight ahead towards the true direction: a source directly to the right at
    // blend 0.5 gives (0.5, 0, 0.5), which is 45 degrees right once normalised.
    Vec3 dir = Vec3(0, 0, 1) + (local - Vec3(0, 0, 1)) * blend;
    const float len = glm::length(dir);
    // A source directly behind at blend 0.5 cancels to zero length; straight up is a unit
    // direction that favours neither side.
    s.panDirection_ = len > 1e-4f ? dir / len : Vec3(0, 1, 0);
  }
}

void AudioSystem::pushVoice(Voice& v) {
  if (!v.alSource || !v.owner) return;
  const AudioSource& s = *v.owner;
  alSourcef(v.alSource, AL_GAIN, s.computedGain_ * v.volumeScale);
  alSourcef(v.alSource, AL_PITCH, s.computedPitch_);
  // Engine space is x right, y up, z forward; OpenAL's listener looks down -z.
  const Vec3& d = s.panDirection_;
  alSource3f(v.alSource, AL_POSITION, d.x, d.y, -d.z);
  alSourcei(v.alSource, AL_LOOPING, v.loop ? AL_TRUE : AL_FALSE);
  const bool want = !v.paused && !v.held;
  // Play and pause are sent only on a change, since alSourcePlay on a source that is already
  // playing restarts it from the beginning.
  if (want != v.alPlaying) {
    if (want)
      alSourcePlay(v.alSource);
    else
      alSourcePause(v.alSource);
    v.alPlaying = want;
  }
}

void AudioSystem::lateFrame() {
  // Added twice to the engine by mistake, a frame must still count once.
  if (Time::frameCount() == lastEngineFrame_) return;
  // Starts at the largest 64-bit value, so the first frame is not taken for a repeat.
  lastEngineFrame_ = Time::frameCount();
  // Real time, so sounds keep their speed when game time is scaled.
  update(Time::unscaledDeltaTime());
}

void AudioSystem::update(float realSeconds) {
  const float dt = std::max(realSeconds, 0.f);
  // Makes the values cached in each source stale, so computeSource() works them out anew below.
  ++frameIndex_;

  if (AudioListener* l = AudioListener::active(*engine_)) {
    const Vec3 p = l->transform().position();
    // Without a position from the previous frame the velocity is 0; a listener that has just
    // appeared must not seem to have jumped from the origin.
    listenerVelocity_ = hasListenerPosition_ && dt > 0 ? (p - listenerPosition_) / dt : Vec3(0, 0, 0);
    listenerPosition_ = p;
    listenerRotation_ = l->transform().rotation();
    hasListenerPosition_ = true;
  } else {
    listenerPosition_ = listenerVelocity_ = Vec3(0, 0, 0);
    listenerRotation_ = Quat(1, 0, 0, 0);
    hasListenerPosition_ = false;
  }
  if (device_) alListenerf(AL_GAIN, std::clamp(world_->volume, 0.f, 1.f));

  for (Voice& v : voices_) {
    if (!v.active) continue;
    // Not null for an active voice: sources end their voices when disabled or destroyed.
    AudioSource& s = *v.owner;
    if (!v.oneShot) {
      if (s.clip != v.clip) {  // another clip was assigned: the old one stops
        endVoice(v);
        continue;
      }
      // Read again each frame, so clearing loop lets the current pass play to its end.
      v.loop = s.loop;
    }
    computeSource(s, dt);
    v.held = world_->pause && !s.ignoreListenerPause;
    if (!v.paused && !v.held) {
      // Counts seconds of clip, not real time: 0.016 s at pitch 2 advances it by 0.032.
      v.playhead += static_cast<double>(dt) * s.computedPitch_;
      const double len = v.clip->length();
      if (v.playhead >= len) {
        if (v.loop && len > 0) {
          // Keeps the overshoot so the loop stays in time: 2.03 in a 2 s clip becomes 0.03. It
          // also copes with a step longer than the whole clip.
          v.playhead = std::fmod(v.playhead, len);
        } else {
          endVoice(v, true);
          continue;
        }
      }
      // The device finished first (the game ran slower than real time): it is over.
      if (v.alSource && v.alPlaying && !v.loop) {
        // Preset to playing, so a query that writes nothing does not end the voice.
        ALint state = AL_PLAYING;
        alGetSourcei(v.alSource, AL_SOURCE_STATE, &state);
        if (state == AL_STOPPED) {
          endVoice(v, true);
          continue;
        }
      }
    }
    // Paused and held voices come here too; this is how a changed listener pause reaches the
    // device.
    pushVoice(v);
  }
}

}  // namespace engine
