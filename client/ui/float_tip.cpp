#include "client/ui/float_tip.h"

#include "engine/core/game_object.h"
#include "engine/core/time.h"

namespace ui {

void FloatTip::Init(float delay, const std::string& /*tip*/) { liveTime = delay; }

void FloatTip::Update() {
  if (liveTime <= 0) return;
  liveTime -= engine::Time::deltaTime();
  if (liveTime < 0) engine::GameObject::Destroy(gameObject());
}

}  // namespace ui
