#pragma once

#include <functional>
#include <string>

namespace common {

// A yes/no alert with "确定" and "取消": both answers close it, and yes then runs `yes`.
void Confirm(const std::string& text, std::function<void()> yes);

}  // namespace common
