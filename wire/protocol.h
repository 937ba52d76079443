/*
 * Compile-time numbers that tell one message from another, with no state and nothing to construct.
 * Each identifier already includes its range, so it is used as it stands, without adding a base.
 * The values are all distinct, so they can be case labels of one switch. They are not declared in
 * numeric order, so a new one must be checked against the whole list, not just its neighbours.
 */
#pragma once

#include <cstdint>

namespace wire {

// The message identifiers of client and server. Every identifier fits the 16 bits it occupies
// on the wire; the route bases only name the ranges. C2S_ requests are answered under the same
// identifier.
struct Protocol {
  // The bases are 0x1000 apart, so masking an identifier with 0xF000 gives its range: 0x1305 gives
  // 0x1000. They are signed while the identifiers are unsigned; as none is negative, comparing the
  // two still gives the right result.
  static constexpr std::int32_t C2LOGIN = 0x0000;
  static constexpr std::int32_t C2AGENT = 0x1000;
  static constexpr std::int32_t C2LOGIC = 0x2000;
  static constexpr std::int32_t C2WORLD = 0x3000;
  static constexpr std::int32_t C2BATELE = 0x4000;

  static constexpr std::uint32_t C2S_LOGIN = 0x0001;
  static constexpr std::uint32_t S2C_ERROR_CODE = 0x0100;
  static constexpr std::uint32_t C2S_PING = 0x1001;
  static constexpr std::uint32_t S2C_ENTER_GAME = 0x1002;
  static constexpr std::uint32_t C2S_NEW_GAME = 0x1003;  // travels from server to client only
  static constexpr std::uint32_t S2C_SKINS = 0x1010;
  static constexpr std::uint32_t C2S_EXCHANGE = 0x1011;
  static constexpr std::uint32_t C2S_CHANGE_BG = 0x1012;
  static constexpr std::uint32_t C2S_CHANGE_HAT = 0x1013;
  static constexpr std::uint32_t S2C_PLAYER_INFO = 0x1101;
  static constexpr std::uint32_t S2C_PLAYER_PETS = 0x1102;
  static constexpr std::uint32_t S2C_PLAYER_PET = 0x1103;
  static constexpr std::uint32_t S2C_SHOP_UPDATE = 0x1104;
  static constexpr std::uint32_t S2C_OPPONENT_PETS = 0x1152;
  static constexpr std::uint32_t S2C_OPPONENT_PET = 0x1153;
  static constexpr std::uint32_t S2C_PET_EXP = 0x1201;
  static constexpr std::uint32_t S2C_PET_LEVELUP = 0x1202;
  static constexpr std::uint32_t C2S_PET_LEVELUP = 0x1203;
  static constexpr std::uint32_t S2C_CHESS_STARTTURN = 0x1221;
  static constexpr std::uint32_t C2S_CHESS_STARTTURN = 0x1301;
  static constexpr std::uint32_t C2S_CHESS_ENDTURN = 0x1302;
  static constexpr std::uint32_t S2C_CHESS_STARTOFBATTLE = 0x1222;
  static constexpr std::uint32_t C2S_CHESS_STARTOFBATTLE = 0x1303;
  static constexpr std::uint32_t C2S_CHESS_ENDOFBATTLE = 0x1304;
  static constexpr std::uint32_t S2C_CHESS_ENDOFBATTLE = 0x1224;
  static constexpr std::uint32_t C2S_CHESS_BUY = 0x1305;
  static constexpr std::uint32_t C2S_CHESS_SELL = 0x1306;
  static constexpr std::uint32_t C2S_CHESS_ROLL = 0x1307;
  static constexpr std::uint32_t C2S_CHESS_FREEZE = 0x1308;
  static constexpr std::uint32_t S2C_CHESS_FREEZE = 0x1309;
  // The digits are hexadecimal, so this does not directly follow 0x1309: 0x130A to 0x130F lie
  // unused between them.
  static constexpr std::uint32_t C2S_CHESS_USEGOODS = 0x1310;
  static constexpr std::uint32_t C2S_CHESS_FORMATION = 0x1313;
  static constexpr std::uint32_t C2S_CHESS_GIVEUP = 0x1321;
  static constexpr std::uint32_t S2C_CHESS_CMD = 0x1901;
  static constexpr std::uint32_t C2S_MATCH = 0x1210;
  static constexpr std::uint32_t C2S_MATCH_CANCEL = 0x1211;
  static constexpr std::uint32_t S2C_MATCH_UPDATE = 0x1212;
  static constexpr std::uint32_t S2C_ENTER_CHESS = 0x1213;
  // Lies between the S2C_ values 0x1222 and 0x1224, so a number's position in a range does not
  // tell its direction.
  static constexpr std::uint32_t C2S_CHESS_PLAY_END = 0x1223;
  static constexpr std::uint32_t S2C_CHESS_END = 0x1225;
};

}  // namespace wire
