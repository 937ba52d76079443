#pragma once

#include <memory>

#include "engine/core/component.h"

namespace engine {
class AudioClip;
class AudioSource;
}  // namespace engine

namespace audio {

// One effect source on its own child object: plays a clip once and stops it again after the
// clip's length on the scaled clock, so a pause (time scale 0) lets the clip end by itself.
class AudioSourceManager : public engine::Component {
 public:
  engine::AudioSource* audioSource = nullptr;

  // Plays at `volume` (0..1), the manager's effect level.
  void PlayClip(const std::shared_ptr<const engine::AudioClip>& clip, float volume = 1);
  bool isPlaying() const;

 protected:
  void Start() override;
  void OnDestroy() override;

 private:
  engine::AudioSource* EnsureSource();

  int stopTimer = 0;
};

}  // namespace audio
