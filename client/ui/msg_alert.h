#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace ui {

enum class AlertMsgType : std::int32_t { String = 1, Title = 2, TitleYes = 3, TitleNo = 4, TitleOK = 4 };

// What a caller fills to show the alert dialog; a string left unset is absent.
struct MsgAlert {
  AlertMsgType msgType = static_cast<AlertMsgType>(0);
  std::function<void()> callOK;
  std::function<void()> callNO;
  std::function<void()> callYES;
  std::optional<std::string> msg;
  std::optional<std::string> msgTitle;
  std::optional<std::string> msgOK;
  std::optional<std::string> msgNO;
  std::optional<std::string> msgYES;
};

}  // namespace ui
