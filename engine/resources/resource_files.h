#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/resources/resources.h"

namespace engine {

// The files read for one resource: the main file and, for atlases, the descriptor.
struct ResourceFiles {
  std::string extension;
  std::vector<std::uint8_t> bytes;
  std::vector<std::uint8_t> extra;
};

// Reads one file by its path relative to a store ("atlas/pet.png"); none when it is absent.
using ResourceFileReader = std::function<std::optional<std::vector<std::uint8_t>>(const std::string& file)>;

// The files of `path` as `kind`, tried in the order of the store's extensions. Shared by the
// built-in folder and the asset bundles, so both serve the same files the same way. Any thread.
std::optional<ResourceFiles> ReadResourceFiles(ResourceKind kind, const std::string& path,
                                               const ResourceFileReader& read);

// Main thread: textures and views are decoded as the engine uses them.
std::shared_ptr<void> DecodeResource(ResourceKind kind, const std::string& path, ResourceFiles files);

}  // namespace engine
