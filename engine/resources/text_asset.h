/*
 * Owns one file's content under a name and lends it out as bytes or characters without copying.
 */
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// A file's bytes (tables, JSON, plain text).
class TextAsset {
 public:
  TextAsset(std::string name, std::vector<std::uint8_t> bytes) : name_(std::move(name)), bytes_(std::move(bytes)) {}
  const std::string& name() const { return name_; }
  const std::vector<std::uint8_t>& bytes() const { return bytes_; }
  // The view borrows bytes_, so it must not outlive this asset.
  std::string_view text() const { return {reinterpret_cast<const char*>(bytes_.data()), bytes_.size()}; }

 private:
  std::string name_;
  std::vector<std::uint8_t> bytes_;
};

}  // namespace engine
