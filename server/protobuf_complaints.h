#pragma once

#include <string>
#include <vector>

namespace pawarena::server {

// While one lives, libprotobuf's log lines on this thread (an ERROR line for every frame with
// a bad string, say) are collected here instead of written, so a connection can log the first
// one only. Lines on other threads go out as before.
class ProtobufComplaints {
 public:
  ProtobufComplaints();
  ~ProtobufComplaints();
  ProtobufComplaints(const ProtobufComplaints&) = delete;
  ProtobufComplaints& operator=(const ProtobufComplaints&) = delete;

  const std::vector<std::string>& lines() const { return lines_; }

 private:
  std::vector<std::string> lines_;
  ProtobufComplaints* outer_;
};

}  // namespace pawarena::server
