#pragma once

#include <memory>

#include "engine/audio/audio_device.h"
#include "engine/core/component.h"

namespace engine {

class AudioClip;

// Plays one clip at a time on the current audio device: music (looping) or effects (once).
// Disabling or destroying the source stops its sound.
class AudioSource : public Component {
 public:
  ~AudioSource() override;

  const std::shared_ptr<AudioClip>& clip() const { return clip_; }
  // A new clip stops the sound of the old one.
  void SetClip(std::shared_ptr<AudioClip> clip);
  float volume() const { return volume_; }
  void SetVolume(float volume);
  bool loop() const { return loop_; }
  void SetLoop(bool loop) { loop_ = loop; }
  bool playOnAwake() const { return playOnAwake_; }
  void SetPlayOnAwake(bool on) { playOnAwake_ = on; }

  // Starts the clip from its beginning (again, if it was playing).
  void Play();
  void Stop();
  bool isPlaying() const;
  // Seconds into the clip while playing.
  float time() const;

  void Fields(FieldVisitor& v) override;

 protected:
  void OnEnable() override;
  void OnDisable() override { Stop(); }

 private:
  std::shared_ptr<AudioClip> clip_;
  float volume_ = 1;
  bool loop_ = false;
  bool playOnAwake_ = false;
  VoiceId voice_ = 0;
};

}  // namespace engine
