/*
 * Turns clip names into 16-bit samples by synthesis, with no recorded sound as input. RenderClip
 * looks a name up in the recipe table and runs its function, which queues tones, noise and drum
 * hits on a Synth and renders them into one buffer. Music goes through RenderSong, which expands
 * chords and a melody into pad, bass, drums and lead, while effects place their sounds by hand.
 * Clips() is a separate list that tells callers which names exist and which of them loop, so a new
 * clip has to be entered in both tables. Seeds are constants, so no recipe takes in anything that
 * varies between runs.
 */
#include "tools/sfxgen/clip_book.h"

#include <cmath>
#include <functional>
#include <map>

namespace sfxgen {
namespace {

// The root is the reference for the whole bar: the pad sounds an octave above it and the bass line
// an octave below. With {60, false} the pad plays 72, 76 and 79, and the bass alternates 48 and
// 55.
struct Chord {
  int root;  // MIDI note of the bass
  bool minor;
};

// The songs below fill this struct by position, so reordering the fields would silently change
// their meaning or break the build. The melody needs eight entries per chord: 4 chords go with 32
// entries and 8 chords with 64.
struct Song {
  double bpm;
  std::vector<Chord> chords;  // one a bar, four beats a bar
  std::vector<int> melody;    // scale-free MIDI notes, one an eighth; 0 rests
  Wave lead;
  double swing;   // 0 straight
  int drumStyle;  // 0 soft, 1 bouncy, 2 driving
  std::uint32_t seed;
};

// Lays down the accompaniment bar by bar, then runs the melody over the whole song on the same
// eighth-note grid. The number of chords alone sets the clip's length: at 96 bpm a beat is 0.625 s
// and a bar 2.5 s, so four chords give 10 s.
std::vector<std::int16_t> RenderSong(const Song& song) {
  const double beat = 60.0 / song.bpm;
  const double bar = beat * 4;
  const double length = bar * static_cast<double>(song.chords.size());
  // Music passes true here where Effect passes false. The tests hold music to a smooth join
  // between its last and first sample, and effects to silence at both ends.
  Synth s(kSampleRate, length, true, song.seed);
  for (std::size_t b = 0; b < song.chords.size(); ++b) {
    const Chord& c = song.chords[b];
    const double t0 = static_cast<double>(b) * bar;
    // A minor third is 3 semitones and a major third 4. Root 57 in minor gives 57, 60, 64.
    const int third = c.root + (c.minor ? 3 : 4);
    const int fifth = c.root + 7;
    // Pad: the chord held through the bar, an octave up, soft.
    for (int note : {c.root + 12, third + 12, fifth + 12}) {
      // Designated initialisers must keep the declaration order of the struct's members, and the
      // members left out take their defaults. This holds for every Tone and Noise below.
      s.Add(Tone{.start = t0,
                 .length = bar * 0.9,
                 .freq = MidiToHz(note),
                 .wave = Wave::Triangle,
                 .env = {0.08, 0.3, 0.7, 0.25},
                 .gain = 0.06,
                 .vibratoHz = 5,
                 .vibratoDepth = 0.002});
    }
    // Bass on every beat, root and fifth.
    for (int k = 0; k < 4; ++k) {
      // Even beats take the root and odd beats the fifth, both an octave down.
      const int note = (k % 2 == 0 ? c.root : fifth) - 12;
      s.Add(Tone{.start = t0 + k * beat,
                 .length = beat * 0.55,
                 .freq = MidiToHz(note),
                 .wave = Wave::Saw,
                 .env = {0.005, 0.12, 0.5, 0.08},
                 .gain = song.drumStyle == 2 ? 0.16 : 0.13});
    }
    // Drums.
    for (int k = 0; k < 8; ++k) {
      // k counts eighths, so beats fall on even k. Swing delays the odd ones: at 96 bpm with swing
      // 0.12 they come 0.12 * 0.3125 = 0.0375 s late. The melody below uses the same delay, which
      // keeps lead and drums together.
      const double t = t0 + k * beat / 2 + ((k % 2) ? song.swing * beat / 2 : 0);
      if (song.drumStyle == 0) {
        // The soft style kicks on the first beat and on the eighth after the third beat, puts its
        // one snare on the third beat, and plays hats only between beats.
        if (k == 0 || k == 5) s.Kick(t, 0.28);
        if (k == 4) s.Snare(t, 0.10);
        if (k % 2 == 1) s.Hat(t, 0.04);
      } else if (song.drumStyle == 1) {
        // The bouncy style kicks on beats 1 and 3 and snares on 2 and 4, with the hats louder
        // between the beats than on them.
        if (k % 4 == 0) s.Kick(t, 0.32);
        if (k % 4 == 2) s.Snare(t, 0.14);
        s.Hat(t, k % 2 ? 0.06 : 0.035);
      } else {
        // The driving style, also reached by any value other than 0 and 1, kicks on every beat.
        // The second hat sits a sixteenth later, so hats run at twice the rate of the loop.
        if (k % 2 == 0) s.Kick(t, 0.34);
        if (k == 2 || k == 6) s.Snare(t, 0.18);
        s.Hat(t, 0.06);
        s.Hat(t + beat / 4, 0.03);
      }
    }
  }
  const double eighth = beat / 2;
  for (std::size_t i = 0; i < song.melody.size(); ++i) {
    const int note = song.melody[i];
    if (note == 0) continue;
    std::size_t held = 1;
    while (i + held < song.melody.size() && song.melody[i + held] == -1) ++held;
    // An entry's position in the list fixes its start time, so inserting or removing one shifts
    // all that follow against the chords.
    const double t = static_cast<double>(i) * eighth + ((i % 2) ? song.swing * eighth : 0);
    s.Add(Tone{.start = t,
               .length = eighth * (static_cast<double>(held) - 0.25),
               .freq = MidiToHz(note),
               .wave = song.lead,
               .env = {0.01, 0.08, 0.6, 0.12},
               .gain = 0.12,
               .vibratoHz = 6,
               .vibratoDepth = 0.003});
  }
  return s.Render(0.8);
}

// -1 holds the previous note for another eighth; 0 is a rest.
Song LoginSong() {
  return {96,
          {{60, false}, {57, true}, {53, false}, {55, false}},
          {72, -1, 76, 79, 77, -1, 76, 74, 72, -1, 69, 72, 76, -1, 0, 0,
           69, -1, 72, 77, 76, -1, 74, 72, 71, -1, 74, 79, 74, -1, 0, 0},
          Wave::Sine,
          0.12,
          0,
          0xD1A6u};
}

// Four bars at 118 bpm last about 8.1 s, within the 4 to 20 s the tests allow for music.
Song RecruitSong() {
  return {118,
          {{65, false}, {62, true}, {58, false}, {60, false}},
          {77, 0, 77, 81, 84, 0,  81, 77, 74, 0, 74, 77, 81, -1, 79, 0,
           70, 0, 74, 77, 79, 77, 74, 70, 72, 0, 76, 79, 84, -1, 0,  0},
          Wave::Square,
          0.0,
          1,
          0x2B0Bu};
}

// Eight bars at 140 bpm last about 13.7 s. The chords on 52 are major, so they contain 56, and the
// melody's 80 in those bars is the same note two octaves up.
Song BattleSong() {
  return {140,
          {{57, true}, {53, false}, {55, false}, {52, false}, {57, true}, {53, false}, {50, true}, {52, false}},
          {69, 72, 76, 72, 69, 72, 76, 79, 77, -1, 76, 74, 72, -1, 71, 72, 74, 77, 81, 77, 74, 72,
           71, 74, 76, -1, 80, -1, 83, -1, 80, 76, 81, -1, 79, 77, 76, 77, 79, 76, 77, -1, 76, 74,
           72, 74, 76, 72, 74, 72, 71, 69, 71, 74, 77, 74, 76, -1, -1, 80, 83, -1, 76, 0},
          Wave::Saw,
          0.0,
          2,
          0xBA77u};
}

// Short effects: each starts from silence and dies away to silence.
Synth Effect(double seconds, std::uint32_t seed) { return Synth(kSampleRate, seconds, false, seed); }

// A tone dropping from 1320 to 990 Hz in 30 ms gives the click its pitch, and 5 ms of noise on top
// gives it a sharp front.
std::vector<std::int16_t> ButtonClick() {
  Synth s = Effect(0.16, 1);
  s.Add(Tone{.start = 0,
             .length = 0.03,
             .freq = 1320,
             .freqEnd = 990,
             .wave = Wave::Sine,
             .env = {0.002, 0.03, 0.3, 0.06},
             .gain = 0.5});
  s.Add(Noise{.start = 0, .length = 0.005, .env = {0.001, 0.01, 0.2, 0.01}, .gain = 0.15, .lowpassHz = 5000});
  return s.Render(0.7);
}

// Two rising chirps with a 20 ms gap. The second starts and ends higher than the first, so the
// pair climbs as a whole.
std::vector<std::int16_t> TouchPet() {
  Synth s = Effect(0.3, 2);
  s.Add(Tone{.start = 0,
             .length = 0.07,
             .freq = 880,
             .freqEnd = 1480,
             .wave = Wave::Triangle,
             .env = {0.004, 0.05, 0.6, 0.06},
             .gain = 0.4});
  s.Add(Tone{.start = 0.09,
             .length = 0.06,
             .freq = 1175,
             .freqEnd = 1760,
             .wave = Wave::Triangle,
             .env = {0.004, 0.05, 0.6, 0.09},
             .gain = 0.35});
  return s.Render(0.7);
}

std::vector<std::int16_t> BuyPet() {
  Synth s = Effect(0.6, 3);
  s.Add(Tone{.start = 0,
             .length = 0.06,
             .freq = MidiToHz(83),
             .wave = Wave::Square,
             .env = {0.002, 0.06, 0.5, 0.1},
             .gain = 0.25});
  // The second note is five semitones above the first and is held for 0.2 s against 0.06 s, so the
  // ear takes it as the goal.
  s.Add(Tone{.start = 0.07,
             .length = 0.2,
             .freq = MidiToHz(88),
             .wave = Wave::Square,
             .env = {0.002, 0.15, 0.4, 0.25},
             .gain = 0.25});
  // A quiet sine an octave above note 88 starts together with it and brightens it without being
  // heard as a third note.
  s.Add(Tone{.start = 0.07,
             .length = 0.2,
             .freq = MidiToHz(100),
             .wave = Wave::Sine,
             .env = {0.002, 0.1, 0.2, 0.2},
             .gain = 0.1});
  return s.Render(0.75);
}

std::vector<std::int16_t> FeedPet() {
  Synth s = Effect(0.5, 4);
  for (int i = 0; i < 3; ++i) {
    // Three bites fall at 0, 0.12 and 0.24 s, each a burst of darkening noise over a short falling
    // tone.
    const double t = i * 0.12;
    s.Add(Noise{.start = t,
                .length = 0.03,
                .env = {0.003, 0.04, 0.3, 0.04},
                .gain = 0.35,
                .lowpassHz = 2400,
                .lowpassEndHz = 900});
    // The starting pitch drops with each bite, 260, 240, then 220 Hz, but all three end at 180 Hz,
    // so the fall gets smaller.
    s.Add(Tone{.start = t,
               .length = 0.04,
               .freq = 260.0 - i * 20,
               .freqEnd = 180,
               .wave = Wave::Triangle,
               .env = {0.003, 0.05, 0.3, 0.04},
               .gain = 0.3});
  }
  // This rising tone comes at 0.36 s, where a fourth bite would have been, so it keeps the rhythm
  // while closing the sound.
  s.Add(Tone{.start = 0.36,
             .length = 0.05,
             .freq = 660,
             .freqEnd = 990,
             .wave = Wave::Sine,
             .env = {0.005, 0.05, 0.5, 0.05},
             .gain = 0.25});
  return s.Render(0.7);
}

std::vector<std::int16_t> RollShop() {
  Synth s = Effect(0.55, 5);
  // The noise cutoff climbs from 500 to 6000 Hz, so the sweep brightens while the four notes rise
  // through it, from 0.05 s to 0.31 s.
  s.Add(Noise{
      .start = 0, .length = 0.3, .env = {0.08, 0.1, 0.7, 0.12}, .gain = 0.25, .lowpassHz = 500, .lowpassEndHz = 6000});
  const int notes[] = {72, 76, 79, 84};
  for (int i = 0; i < 4; ++i) {
    s.Add(Tone{.start = 0.05 + i * 0.07,
               .length = 0.05,
               .freq = MidiToHz(notes[i]),
               .wave = Wave::Triangle,
               .env = {0.003, 0.04, 0.5, 0.06},
               .gain = 0.25});
  }
  return s.Render(0.7);
}

std::vector<std::int16_t> Freeze() {
  Synth s = Effect(0.8, 6);
  const int notes[] = {96, 91, 88, 84, 79};
  for (int i = 0; i < 5; ++i) {
    // Each note starts as the one before reaches its 0.05 s length, so the falling run has no
    // gaps. Changing the step or the length alone would open gaps or make the notes overlap.
    s.Add(Tone{.start = i * 0.05,
               .length = 0.05,
               .freq = MidiToHz(notes[i]),
               .wave = Wave::Sine,
               .env = {0.002, 0.1, 0.3, 0.3},
               .gain = 0.25,
               .vibratoHz = 11,
               .vibratoDepth = 0.004});
  }
  s.Add(Noise{
      .start = 0, .length = 0.25, .env = {0.01, 0.1, 0.4, 0.2}, .gain = 0.08, .lowpassHz = 9000, .highpass = true});
  return s.Render(0.7);
}

// The freeze run backwards and warmer: ice giving way.
std::vector<std::int16_t> Unfreeze() {
  Synth s = Effect(0.8, 11);
  const int notes[] = {79, 84, 88, 91, 96};
  for (int i = 0; i < 5; ++i) {
    s.Add(Tone{.start = i * 0.05,
               .length = 0.05,
               .freq = MidiToHz(notes[i]),
               .wave = Wave::Triangle,
               .env = {0.002, 0.08, 0.3, 0.25},
               .gain = 0.25});
  }
  // The noise waits until 0.2 s, the moment the fifth and last note starts (4 * 0.05).
  s.Add(Noise{.start = 0.2,
              .length = 0.15,
              .env = {0.005, 0.08, 0.3, 0.15},
              .gain = 0.12,
              .lowpassHz = 3000,
              .lowpassEndHz = 600});
  return s.Render(0.7);
}

// A short glassy shimmer for the freeze marks.
std::vector<std::int16_t> FreezeMark() {
  Synth s = Effect(0.35, 12);
  s.Add(Tone{.start = 0,
             .length = 0.12,
             .freq = MidiToHz(98),
             .wave = Wave::Sine,
             .env = {0.002, 0.08, 0.3, 0.15},
             .gain = 0.2,
             .vibratoHz = 14,
             .vibratoDepth = 0.006});
  s.Add(Noise{
      .start = 0, .length = 0.1, .env = {0.002, 0.05, 0.2, 0.1}, .gain = 0.06, .lowpassHz = 10000, .highpass = true});
  return s.Render(0.6);
}

// A dull thud of a hit taken.
std::vector<std::int16_t> Hit() {
  Synth s = Effect(0.3, 13);
  // The pitch slides from 140 down to 60 Hz, which gives the weight, while the short noise burst
  // below supplies the impact.
  s.Add(Tone{.start = 0,
             .length = 0.1,
             .freq = 140,
             .freqEnd = 60,
             .wave = Wave::Sine,
             .env = {0.001, 0.08, 0.4, 0.1},
             .gain = 0.6});
  s.Add(Noise{.start = 0, .length = 0.04, .env = {0.001, 0.03, 0.3, 0.05}, .gain = 0.3, .lowpassHz = 1800});
  return s.Render(0.8);
}

// A falling whistle: a pet leaving the field.
std::vector<std::int16_t> Away() {
  Synth s = Effect(0.6, 14);
  // The glide from note 84 to 60 covers two octaves, so the frequency falls to a quarter.
  s.Add(Tone{.start = 0,
             .length = 0.4,
             .freq = MidiToHz(84),
             .freqEnd = MidiToHz(60),
             .wave = Wave::Triangle,
             .env = {0.01, 0.2, 0.5, 0.15},
             .gain = 0.3});
  s.Add(Noise{
      .start = 0, .length = 0.35, .env = {0.02, 0.15, 0.3, 0.1}, .gain = 0.08, .lowpassHz = 4000, .lowpassEndHz = 500});
  return s.Render(0.7);
}

std::vector<std::int16_t> LevelUp() {
  Synth s = Effect(1.0, 7);
  const int notes[] = {72, 76, 79, 84, 88};
  for (int i = 0; i < 5; ++i) {
    // The last of the five notes starts at 4 * 0.07 = 0.28 s and is held five times as long as the
    // others, so the run lands on it.
    s.Add(Tone{.start = i * 0.07,
               .length = i == 4 ? 0.3 : 0.06,
               .freq = MidiToHz(notes[i]),
               .wave = Wave::Square,
               .env = {0.003, 0.06, 0.5, i == 4 ? 0.3 : 0.06},
               .gain = 0.18});
  }
  // Starts and lasts exactly as the held note does, an octave above its 88. If the step in the
  // loop changes, this start time has to follow.
  s.Add(Tone{.start = 0.28,
             .length = 0.3,
             .freq = MidiToHz(100),
             .wave = Wave::Sine,
             .env = {0.01, 0.2, 0.3, 0.2},
             .gain = 0.08,
             .vibratoHz = 8,
             .vibratoDepth = 0.01});
  return s.Render(0.75);
}

std::vector<std::int16_t> Attack() {
  Synth s = Effect(0.4, 8);
  s.Add(Noise{
      .start = 0, .length = 0.06, .env = {0.001, 0.05, 0.4, 0.1}, .gain = 0.5, .lowpassHz = 7000, .lowpassEndHz = 800});
  // The sine drops two octaves, from 220 to 55 Hz, under a noise burst whose cutoff closes from
  // 7000 to 800 Hz.
  s.Add(Tone{.start = 0,
             .length = 0.08,
             .freq = 220,
             .freqEnd = 55,
             .wave = Wave::Sine,
             .env = {0.001, 0.08, 0.5, 0.1},
             .gain = 0.6});
  return s.Render(0.8);
}

std::vector<std::int16_t> Victory() {
  Synth s = Effect(2.2, 9);
  const struct {
    double t, len;
    int note;
  } kNotes[] = {{0, 0.12, 67}, {0.14, 0.12, 72}, {0.28, 0.12, 76}, {0.42, 0.5, 79}, {1.0, 0.14, 76}, {1.16, 0.7, 79}};
  for (const auto& n : kNotes) {
    // Each note is doubled an octave up at less than half the gain, so 79 also sounds as 91 but is
    // still heard as one voice.
    for (int shift : {0, 12}) {
      s.Add(Tone{.start = n.t,
                 .length = n.len,
                 .freq = MidiToHz(n.note + shift),
                 .wave = Wave::Square,
                 .env = {0.005, 0.1, 0.6, 0.15},
                 .gain = shift ? 0.08 : 0.18,
                 .vibratoHz = 6,
                 .vibratoDepth = 0.004});
    }
  }
  // This chord enters at 1.0 s with the fifth fanfare note and the kick below, and the snare marks
  // the long note at 0.42 s. These times are written out by hand, so moving a note means moving
  // its accompaniment too.
  for (int note : {48, 55, 64}) {
    s.Add(Tone{.start = 1.0,
               .length = 0.7,
               .freq = MidiToHz(note),
               .wave = Wave::Triangle,
               .env = {0.02, 0.2, 0.7, 0.25},
               .gain = 0.12});
  }
  s.Snare(0.42, 0.15);
  s.Kick(1.0, 0.3);
  return s.Render(0.8);
}

std::vector<std::int16_t> Defeat() {
  Synth s = Effect(1.8, 10);
  const int notes[] = {67, 66, 65, 64};
  for (int i = 0; i < 4; ++i) {
    // Four notes step down a semitone every 0.3 s. The last is held longer and wavers more deeply,
    // as the ending.
    s.Add(Tone{.start = i * 0.3,
               .length = i == 3 ? 0.6 : 0.25,
               .freq = MidiToHz(notes[i]),
               .wave = Wave::Triangle,
               .env = {0.01, 0.15, 0.6, 0.2},
               .gain = 0.25,
               .vibratoHz = 5,
               .vibratoDepth = i == 3 ? 0.01 : 0.003});
  }
  // The low note enters with the last melody note at 3 * 0.3 = 0.9 s, two octaves below its 64,
  // and lasts as long.
  s.Add(Tone{.start = 0.9,
             .length = 0.6,
             .freq = MidiToHz(40),
             .wave = Wave::Saw,
             .env = {0.01, 0.3, 0.4, 0.2},
             .gain = 0.12});
  return s.Render(0.75);
}

// The table is built once, on first use, but a clip is synthesised only when its function is
// called. Check the pairs before editing: "attack" plays Hit while "gongji_pet" plays Attack, and
// "freeze" plays FreezeMark while "dongjie" plays Freeze.
const std::map<std::string, std::function<std::vector<std::int16_t>()>>& Recipes() {
  static const std::map<std::string, std::function<std::vector<std::int16_t>()>> kRecipes{
      {"denglu_BGM", [] { return RenderSong(LoginSong()); }},
      {"zhunbei_BGM", [] { return RenderSong(RecruitSong()); }},
      {"zhandou_BGM", [] { return RenderSong(BattleSong()); }},
      {"anniu_button", ButtonClick},
      {"dianji_pet", TouchPet},
      {"goumai_pet", BuyPet},
      {"feed_pet", FeedPet},
      {"shuaxin", RollShop},
      {"dongjie", Freeze},
      {"jiedong", Unfreeze},
      {"freeze", FreezeMark},
      {"attack", Hit},
      {"away", Away},
      {"shengji_pet", LevelUp},
      {"gongji_pet", Attack},
      {"zhandou_win", Victory},
      {"zhandou_defeat", Defeat},
  };
  return kRecipes;
}

}  // namespace

// The loop flag only informs callers and does not reach the renderer: RenderSong asks for a
// looping buffer by itself. The tests expect the flag exactly on names ending in "_BGM".
const std::vector<ClipInfo>& Clips() {
  static const std::vector<ClipInfo> kClips{
      {"denglu_BGM", true},      {"zhunbei_BGM", true},  {"zhandou_BGM", true}, {"anniu_button", false},
      {"dianji_pet", false},     {"goumai_pet", false},  {"feed_pet", false},   {"shuaxin", false},
      {"dongjie", false},        {"shengji_pet", false}, {"gongji_pet", false}, {"zhandou_win", false},
      {"zhandou_defeat", false}, {"jiedong", false},     {"freeze", false},     {"attack", false},
      {"away", false},
  };
  return kClips;
}

// Nothing is cached, so each call synthesises the clip again.
std::vector<std::int16_t> RenderClip(const std::string& name) {
  const auto& recipes = Recipes();
  const auto it = recipes.find(name);
  return it == recipes.end() ? std::vector<std::int16_t>{} : it->second();
}

}  // namespace sfxgen
