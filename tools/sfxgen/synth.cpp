/*
 * Mixes tones and filtered noise into one buffer of doubles and turns the sum into 16-bit samples
 * at the end. The drum methods build on the two Add overloads, which multiply gain, envelope and
 * waveform and pass each sample to Mix. Nothing is limited while mixing; Render scales by the
 * loudest sample, so gains only matter relative to one another. The noise state runs on from one
 * noise call to the next, so changing the order of calls changes the samples.
 */
#include "tools/sfxgen/synth.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace sfxgen {
namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;

// The release fades whatever level the attack and decay have reached, and these keep running under
// it. With attack 0.002, decay 0.05, sustain 0.8 and length 0.02, the fade starts from 1 - 0.2 *
// 0.018 / 0.05 = 0.928, not from 0.8. A zero attack or decay skips its branch, so neither divides
// by zero.
double EnvelopeAt(const Envelope& env, double length, double t) {
  double level;
  if (t < env.attack) {
    level = t / env.attack;
  } else if (t < env.attack + env.decay) {
    level = 1.0 - (1.0 - env.sustain) * (t - env.attack) / env.decay;
  } else {
    level = env.sustain;
  }
  if (t > length) {
    const double r = (t - length) / env.release;
    // Squaring bends the fade: halfway through the release 0.25 of the level is left.
    level *= r >= 1 ? 0.0 : (1.0 - r) * (1.0 - r);
  }
  return level;
}

// Additive, band-limited below Nyquist, so high notes do not alias into noise.
double WaveAt(Wave wave, double phase, double freq, int rate) {
  if (wave == Wave::Sine) return std::sin(phase);
  const double nyquist = rate * 0.5;
  double sum = 0;
  // Partials stop below Nyquist: at 44100 samples a second a 5000 Hz note gets k = 1 to 4, since
  // the fifth would lie at 25000 Hz. The cap of 24 bounds the work for low notes.
  for (int k = 1; k * freq < nyquist && k <= 24; ++k) {
    switch (wave) {
      case Wave::Square:
        if (k % 2 == 1) sum += std::sin(k * phase) / k;
        break;
      case Wave::Saw:
        sum += ((k % 2 == 1) ? 1.0 : -1.0) * std::sin(k * phase) / k;
        break;
      case Wave::Triangle:
        // The integer division flips the sign on every other odd partial: k = 1 gives +, 3 gives
        // -, 5 gives +.
        if (k % 2 == 1) sum += (((k / 2) % 2 == 0) ? 1.0 : -1.0) * std::sin(k * phase) / (k * k);
        break;
      case Wave::Sine:
        break;
    }
  }
  switch (wave) {
    case Wave::Square:
      // 4 / pi is the Fourier factor that brings the series to an amplitude of 1; 0.7 then lowers
      // square and saw, while the triangle keeps its full level.
      return sum * 4 / std::numbers::pi * 0.7;
    case Wave::Saw:
      return sum * 2 / std::numbers::pi * 0.7;
    case Wave::Triangle:
      return sum * 8 / (std::numbers::pi * std::numbers::pi);
    case Wave::Sine:
      break;
  }
  return 0;
}

}  // namespace

// Note 69 is 440 Hz and 12 steps double the frequency: 81 gives 880, 57 gives 220.
double MidiToHz(int note) { return 440.0 * std::pow(2.0, (note - 69) / 12.0); }

// A zero state would stay zero through every xorshift step, so seed 0 becomes 1. The buffer gets
// its final size here; later notes never lengthen it.
Synth::Synth(int sampleRate, double seconds, bool loop, std::uint32_t seed)
    : rate_(sampleRate),
      loop_(loop),
      noiseState_(seed ? seed : 1u),
      buffer_(static_cast<std::size_t>(std::llround(seconds * sampleRate)), 0.0) {}

void Synth::Mix(std::int64_t index, double value) {
  const auto size = static_cast<std::int64_t>(buffer_.size());
  if (size == 0) return;
  if (loop_) {
    // In a loop of 1000 samples, index 1003 lands on sample 3.
    index %= size;
  } else if (index >= size) {
    return;
  }
  buffer_[static_cast<std::size_t>(index)] += value;
}

double Synth::NextNoise() {
  // xorshift32: the same noise on every machine and every build.
  noiseState_ ^= noiseState_ << 13;
  noiseState_ ^= noiseState_ >> 17;
  noiseState_ ^= noiseState_ << 5;
  // The state is never 0, so the result lies just above -1 and goes up to 1.
  return (noiseState_ / 4294967295.0) * 2.0 - 1.0;
}

void Synth::Add(const Tone& tone) {
  const double total = tone.length + tone.env.release;
  const auto first = static_cast<std::int64_t>(std::llround(tone.start * rate_));
  const auto count = static_cast<std::int64_t>(std::llround(total * rate_));
  // Phase is summed sample by sample rather than computed from freq * t, so a glide or vibrato
  // bends the pitch without a jump in the wave.
  double phase = 0;
  for (std::int64_t i = 0; i < count; ++i) {
    const double t = static_cast<double>(i) / rate_;
    double freq = tone.freq;
    if (tone.freqEnd > 0) {
      // The glide ends with the length and the release holds the final pitch. The floor of 1e-6
      // keeps a zero length from dividing by zero.
      const double u = std::min(1.0, t / std::max(tone.length, 1e-6));
      // The glide is even in pitch, not in hertz: from 120 to 42 the halfway point is about 71 Hz,
      // not 81.
      freq = tone.freq * std::pow(tone.freqEnd / tone.freq, u);
    }
    if (tone.vibratoDepth > 0) {
      freq *= 1.0 + tone.vibratoDepth * std::sin(kTwoPi * tone.vibratoHz * t);
    }
    Mix(first + i, tone.gain * EnvelopeAt(tone.env, tone.length, t) * WaveAt(tone.wave, phase, freq, rate_));
    phase += kTwoPi * freq / rate_;
    // Dropping whole turns leaves every partial unchanged, because k is an integer, and keeps the
    // argument of sin small enough to stay precise.
    if (phase > kTwoPi * 64) phase = std::fmod(phase, kTwoPi);
  }
}

void Synth::Add(const Noise& noise) {
  const double total = noise.length + noise.env.release;
  const auto first = static_cast<std::int64_t>(std::llround(noise.start * rate_));
  const auto count = static_cast<std::int64_t>(std::llround(total * rate_));
  double low = 0;
  for (std::int64_t i = 0; i < count; ++i) {
    const double t = static_cast<double>(i) / rate_;
    double cutoff = noise.lowpassHz;
    if (noise.lowpassEndHz > 0) {
      const double u = std::min(1.0, t / std::max(noise.length, 1e-6));
      cutoff = noise.lowpassHz * std::pow(noise.lowpassEndHz / noise.lowpassHz, u);
    }
    // Coefficient of a one-pole lowpass: a 7000 Hz cutoff at 44100 samples a second gives about
    // 0.63, the share of the gap to the input that low closes on each sample.
    const double a = 1.0 - std::exp(-kTwoPi * cutoff / rate_);
    // Drawn for every sample, even one that Mix drops past the end, so the state advances by count
    // whatever the buffer size.
    const double x = NextNoise();
    low += a * (x - low);
    const double y = noise.highpass ? x - low : low;
    Mix(first + i, noise.gain * EnvelopeAt(noise.env, noise.length, t) * y);
  }
}

void Synth::Kick(double start, double gain) {
  Add(Tone{.start = start,
           .length = 0.02,
           .freq = 150,
           .freqEnd = 0,
           .wave = Wave::Sine,
           .env = {0.002, 0.05, 0.8, 0.22},
           .gain = gain});
  // The pitch drop is what makes it a kick rather than a boom.
  Add(Tone{.start = start,
           .length = 0.12,
           .freq = 120,
           .freqEnd = 42,
           .wave = Wave::Sine,
           .env = {0.001, 0.12, 0.3, 0.1},
           .gain = gain * 0.8});
}

void Synth::Snare(double start, double gain) {
  Add(Noise{.start = start, .length = 0.02, .env = {0.001, 0.05, 0.5, 0.12}, .gain = gain, .lowpassHz = 6000});
  Add(Tone{.start = start,
           .length = 0.02,
           .freq = 190,
           .freqEnd = 160,
           .wave = Wave::Triangle,
           .env = {0.001, 0.04, 0.3, 0.06},
           .gain = gain * 0.6});
}

// The length is shorter than attack plus decay, so the release starts in mid-decay, at a level of
// 0.76.
void Synth::Hat(double start, double gain) {
  Add(Noise{.start = start,
            .length = 0.005,
            .env = {0.001, 0.01, 0.4, 0.03},
            .gain = gain,
            .lowpassHz = 7000,
            .highpass = true});
}

std::vector<std::int16_t> Synth::Render(double peak) const {
  double max = 0;
  for (double v : buffer_) max = std::max(max, std::abs(v));
  // A silent buffer gets scale 0 instead of a division by zero. With peak 0.85 the loudest sample
  // becomes 27852.
  const double scale = max > 0 ? peak * 32767.0 / max : 0.0;
  std::vector<std::int16_t> out(buffer_.size());
  for (std::size_t i = 0; i < buffer_.size(); ++i) {
    // Only a peak above 1 reaches these limits; without them the cast to 16 bits could wrap.
    const double v = std::clamp(buffer_[i] * scale, -32767.0, 32767.0);
    out[i] = static_cast<std::int16_t>(std::lround(v));
  }
  return out;
}

}  // namespace sfxgen
