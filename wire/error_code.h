#pragma once

#include <cstdint>

namespace wire {

// The values of ErrCode::code that the client knows.
enum class ErrorCode : std::uint32_t {
  OK = 0,
  Unknown = 1,
  SysError = 2,
  NetError = 3,
  LoginFail = 4,
  CharNameExisted = 5,
  InvalidName = 6,
  NotEnoughCoin = 7,
  NotEnoughDiamond = 8,
  NotEnoughMoney = 9,
  NotEnoughEnergy = 10,
  AccountExisted = 11,
  PasswordError = 12,
  NeedRealName = 13,
  PlayerNotExisting = 14,
  AlreadyInTeam = 15,
  RepeatLogin = 16,
};

// ErrCode::code is a plain uint32 field: it compares with the code it carries.
constexpr bool operator==(ErrorCode code, std::uint32_t value) { return static_cast<std::uint32_t>(code) == value; }

}  // namespace wire
