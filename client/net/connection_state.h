/*
 * Names the stages of the game-server connection and the reasons it can end, and turns either into
 * fixed text.
 */
#pragma once

#include <string_view>

namespace net {

// Where the game-server connection is in its life.
enum class ConnectionState { none, connecting, connected, alive, lost, closed };

// Why the last connection attempt or connection ended; none while nothing failed.
enum class ConnectionFailure { none, refused, timedOut, closedByPeer, writeFailed, badFrame, silent };

// The views point at string literals, so they stay valid for the whole run and need no allocation.
constexpr std::string_view ToString(ConnectionState state) {
  switch (state) {
    case ConnectionState::none:
      return "none";
    case ConnectionState::connecting:
      return "connecting";
    case ConnectionState::connected:
      return "connected";
    case ConnectionState::alive:
      return "alive";
    case ConnectionState::lost:
      return "lost";
    case ConnectionState::closed:
      return "closed";
  }
  // Reached only when the value matches no enumerator, such as one cast from an integer. With no
  // default label above, compilers can warn when an enumerator is added without its text.
  return "?";
}

constexpr std::string_view ToString(ConnectionFailure failure) {
  switch (failure) {
    case ConnectionFailure::none:
      return "none";
    case ConnectionFailure::refused:
      return "refused";
    case ConnectionFailure::timedOut:
      return "timed out";
    case ConnectionFailure::closedByPeer:
      return "closed by the peer";
    case ConnectionFailure::writeFailed:
      return "write failed";
    case ConnectionFailure::badFrame:
      return "bad frame";
    case ConnectionFailure::silent:
      return "silent";
  }
  return "?";
}

}  // namespace net
