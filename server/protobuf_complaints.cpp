/*
 * Sends libprotobuf's log lines to the innermost live collector of the current thread. The first
 * collector installs one handler for the whole process, which stays in place and passes lines on
 * to the earlier handler when the thread has no collector.
 */
#include "server/protobuf_complaints.h"

#include <google/protobuf/stubs/logging.h>

#include <mutex>

namespace pawarena::server {
namespace {

thread_local ProtobufComplaints* collecting = nullptr;
thread_local std::vector<std::string>* collected = nullptr;
google::protobuf::LogHandler* previous = nullptr;

void Handle(google::protobuf::LogLevel level, const char* filename, int line, const std::string& message) {
  if (collected) {
    collected->push_back(message);
    return;
  }
  if (previous) previous(level, filename, line, message);
}

}  // namespace

ProtobufComplaints::ProtobufComplaints() : outer_(collecting) {
  static std::once_flag installed;
  std::call_once(installed, [] { previous = google::protobuf::SetLogHandler(&Handle); });
  collecting = this;
  collected = &lines_;
}

// Collectors must end in reverse order on the thread that made them, as scoped locals do.
ProtobufComplaints::~ProtobufComplaints() {
  collecting = outer_;
  collected = outer_ ? &outer_->lines_ : nullptr;
}

}  // namespace pawarena::server
