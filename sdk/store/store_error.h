#pragma once

#include <stdexcept>
#include <string>

namespace store {

// A failure reported by the store itself, with its numeric code.
class StoreError : public std::runtime_error {
 public:
  StoreError(int code, const std::string& message) : std::runtime_error(message), code_(code) {}
  int code() const { return code_; }

 private:
  int code_;
};

}  // namespace store
