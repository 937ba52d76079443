/*
 * Picks the protobuf type for a client identifier and tries to parse the body as that type.
 * Several identifiers share a type, as the four that carry Shopping do.
 */
#include "wire/client_body.h"

#include "wire/Player.pb.h"
#include "wire/protocol.h"

namespace wire {
namespace {

// The parsed message is discarded, because what counts is whether parsing succeeds. An empty body
// can pass, with the fields left at their defaults, while a string field that isn't UTF-8 fails.
template <typename M>
FrameStatus Check(std::string_view body) {
  M message;
  return message.ParseFromArray(body.data(), static_cast<int>(body.size())) ? FrameStatus::Ok : FrameStatus::BadBody;
}

}  // namespace

FrameStatus CheckClientBody(std::uint16_t id, std::string_view body) {
  switch (id) {
    case Protocol::C2S_LOGIN:
      return Check<Login>(body);
    case Protocol::C2S_PET_LEVELUP:
    case Protocol::C2S_CHESS_BUY:
    case Protocol::C2S_CHESS_FREEZE:
    case Protocol::C2S_CHESS_USEGOODS:
      return Check<Shopping>(body);
    case Protocol::C2S_CHESS_SELL:
      return Check<PlayerPet>(body);
    case Protocol::C2S_CHESS_FORMATION:
    case Protocol::C2S_CHESS_ENDTURN:
      return Check<PetsFormation>(body);
    case Protocol::C2S_EXCHANGE:
      return Check<Exchange>(body);
    case Protocol::C2S_CHANGE_BG:
    case Protocol::C2S_CHANGE_HAT:
      return Check<SkinChange>(body);
    case Protocol::C2S_MATCH:
      return Check<Match>(body);
    case Protocol::C2S_MATCH_CANCEL:
      return Check<MatchCancel>(body);
    default:
      return FrameStatus::Ok;
  }
}

}  // namespace wire
