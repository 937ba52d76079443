/*
 * Renders every listed clip in order and writes each as a WAV file into the Audio folder. The
 * first failed write ends the run with exit code 1, leaving the files already written in place.
 */
#include <CLI/CLI.hpp>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "tools/sfxgen/clip_book.h"
#include "tools/sfxgen/wav_writer.h"

int main(int argc, char** argv) {
  CLI::App app{"Synthesises the game's music and sound effects as WAV files."};
  std::string out = "Resources";
  std::string stamp;
  app.add_option("--out", out, "the Resources folder; clips go to its Audio folder");
  app.add_option("--stamp", stamp, "a file touched when everything was written");
  CLI11_PARSE(app, argc, argv);

  const std::filesystem::path audio = std::filesystem::path(out) / "Audio";
  double seconds = 0;
  for (const sfxgen::ClipInfo& clip : sfxgen::Clips()) {
    const auto samples = sfxgen::RenderClip(clip.name);
    std::string error;
    if (!sfxgen::WriteFile(audio / (clip.name + ".wav"), sfxgen::EncodeWav(samples, sfxgen::kSampleRate), &error)) {
      std::fprintf(stderr, "sfxgen: %s\n", error.c_str());
      return 1;
    }
    // Samples divided by the rate give seconds: 22050 samples add 1 s.
    seconds += static_cast<double>(samples.size()) / sfxgen::kSampleRate;
  }
  std::printf("sfxgen: %zu clips, %.1f s of sound -> %s\n", sfxgen::Clips().size(), seconds, audio.c_str());
  // Written last, so a run that failed on a clip never refreshes the stamp.
  if (!stamp.empty()) std::ofstream(stamp, std::ios::trunc) << "ok\n";
  return 0;
}
