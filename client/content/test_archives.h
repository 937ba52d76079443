#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/resources/zip_archive.h"

namespace content::testing {

// The bytes of a real archive written by libzip, entries by name and content (through a
// scratch file in `folder`).
inline std::string ZipBytes(const std::filesystem::path& folder,
                            const std::vector<std::pair<std::string, std::string>>& entries) {
  std::filesystem::create_directories(folder);
  const auto path = folder / "scratch.zip";
  auto writer = engine::ZipWriter::Create(path);
  for (const auto& [name, text] : entries) writer->AddBytes(name, std::vector<std::uint8_t>(text.begin(), text.end()));
  writer->Close();
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::filesystem::remove(path);
  return bytes;
}

}  // namespace content::testing
