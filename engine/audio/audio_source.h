#pragma once

#include <cstdint>
#include <memory>

#include "engine/audio/audio_backend.h"
#include "engine/core/component.h"
#include "engine/resources/audio_clip.h"

namespace engine {

// A component that plays one clip at a time. The clip plays out on the unscaled clock, so a
// time scale of 0 does not stop it. Disabling or destroying the source stops it.
class AudioSource : public Component {
 public:
  const std::shared_ptr<const AudioClip>& clip() const { return clip_; }
  // A different clip stops the one playing.
  void SetClip(std::shared_ptr<const AudioClip> clip);

  float volume() const { return volume_; }
  void SetVolume(float volume);
  bool loop() const { return loop_; }
  void SetLoop(bool loop);

  // From the start of the clip; nothing without a clip or while the source is not live.
  void Play();
  void Stop();
  bool isPlaying() const;
  // Seconds into the clip while playing, else 0.
  float time() const;

  // Views carry the volume and the loop flag; the clip is set by code.
  void Fields(FieldVisitor& v) override;

 protected:
  void OnDisable() override;
  void OnDestroy() override;

 private:
  bool OwnsVoice() const;

  std::shared_ptr<const AudioClip> clip_;
  float volume_ = 1;
  bool loop_ = false;
  AudioBackend::VoiceId voice_ = 0;
  std::uint64_t generation_ = 0;
};

}  // namespace engine
