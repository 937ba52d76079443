#include "client/ui/float_tip.h"

#include "engine/core/game_object.h"
#include "engine/core/rect_transform.h"
#include "engine/core/time.h"
#include "engine/tween/value_tweens.h"
#include "engine/ui/text.h"

namespace ui {

void FloatTip::Init(float delay, const std::string& tip) {
  liveTime = delay;
  if (!txt_label) txt_label = gameObject()->GetComponentInChildren<engine::Text>(true);
  if (txt_label) txt_label->SetText(tip);
  auto* rect = &gameObject()->transform();
  const float to = rect->anchoredPosition().y + kRise;
  engine::tween::FloatTo([rect] { return rect->anchoredPosition().y; },
                         [rect](float y) { rect->SetAnchoredPosition({rect->anchoredPosition().x, y}); }, to, delay)
      .SetLink(gameObject());
}

void FloatTip::Update() {
  if (liveTime <= 0) return;
  liveTime -= engine::Time::deltaTime();
  if (liveTime < 0) engine::GameObject::Destroy(gameObject());
}

}  // namespace ui
