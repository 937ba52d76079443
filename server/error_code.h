#pragma once

#include <cstdint>

namespace pawarena::server {

// The values of ErrCode::code that the client knows.
enum class ErrorCode : uint32_t {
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

}  // namespace pawarena::server
