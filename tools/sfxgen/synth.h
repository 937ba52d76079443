#pragma once

#include <cstdint>
#include <vector>

namespace sfxgen {

enum class Wave { Sine, Triangle, Square, Saw };

struct Envelope {
  double attack = 0.005;
  double decay = 0.1;
  double sustain = 0.6;  // level held until the note's end
  double release = 0.1;  // after the note's end
};

struct Tone {
  double start = 0;     // seconds
  double length = 0.2;  // seconds until release begins
  double freq = 440;
  double freqEnd = 0;  // glide target; 0 keeps the pitch
  Wave wave = Wave::Sine;
  Envelope env;
  double gain = 0.3;
  double vibratoHz = 0;
  double vibratoDepth = 0;  // fraction of the frequency
};

struct Noise {
  double start = 0;
  double length = 0.1;
  Envelope env;
  double gain = 0.3;
  double lowpassHz = 8000;  // at the start
  double lowpassEndHz = 0;  // sweep target; 0 keeps it
  bool highpass = false;    // keep what the lowpass removes instead
};

// A mono buffer that notes are mixed into. A looping buffer wraps every tail round to its
// start, so the clip joins itself without a click.
class Synth {
 public:
  Synth(int sampleRate, double seconds, bool loop, std::uint32_t seed);

  void Add(const Tone& tone);
  void Add(const Noise& noise);
  void Kick(double start, double gain);
  void Snare(double start, double gain);
  void Hat(double start, double gain);

  // Scales the peak to `peak` (0..1) and converts to 16-bit samples.
  std::vector<std::int16_t> Render(double peak = 0.85) const;

  int sampleRate() const { return rate_; }

 private:
  void Mix(std::int64_t index, double value);
  double NextNoise();

  int rate_;
  bool loop_;
  std::uint32_t noiseState_;
  std::vector<double> buffer_;
};

double MidiToHz(int note);

}  // namespace sfxgen
