/*
 * Names the unsigned result numbers from 0, which means success, up to 16, so that callers can
 * compare a code with a constant instead of a bare number.
 */
#pragma once

#include <cstdint>

namespace session {

// The values of ErrCode::code.
struct ErrorCode {
  // These are plain integers, not enumerators, so they compare with a 32-bit code without a cast;
  // nothing limits a received code to the values listed here.
  static constexpr std::uint32_t OK = 0;
  static constexpr std::uint32_t Unknown = 1;
  static constexpr std::uint32_t SysError = 2;
  static constexpr std::uint32_t NetError = 3;
  static constexpr std::uint32_t LoginFail = 4;
  static constexpr std::uint32_t CharNameExisted = 5;
  static constexpr std::uint32_t InvalidName = 6;
  static constexpr std::uint32_t NotEnoughCoin = 7;
  static constexpr std::uint32_t NotEnoughDiamond = 8;
  static constexpr std::uint32_t NotEnoughMoney = 9;
  static constexpr std::uint32_t NotEnoughEnergy = 10;
  static constexpr std::uint32_t AccountExisted = 11;
  static constexpr std::uint32_t PasswordError = 12;
  static constexpr std::uint32_t NeedRealName = 13;
  static constexpr std::uint32_t PlayerNotExisting = 14;
  static constexpr std::uint32_t AlreadyInTeam = 15;
  static constexpr std::uint32_t RepeatLogin = 16;
};

}  // namespace session
