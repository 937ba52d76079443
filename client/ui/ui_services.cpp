#include "client/ui/ui_services.h"

namespace ui {

UIServices& UIServices::Get() {
  static UIServices services;
  return services;
}

void PlaySoundEffect(const std::string& clip) {
  if (auto& play = UIServices::Get().playEffect) play(clip);
}

}  // namespace ui
