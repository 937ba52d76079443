#include "client/ui/float_tip.h"

#include "engine/core/field_visitor.h"
#include "engine/core/game_object.h"
#include "engine/core/rect_transform.h"
#include "engine/core/time.h"
#include "engine/tween/value_tweens.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/text.h"

namespace ui {

void FloatTip::Init(float delay, const std::string& tip) {
  liveTime = delay;
  if (!txt_label) txt_label = gameObject()->GetComponentInChildren<engine::Text>(true);
  if (txt_label) txt_label->SetText(tip);
  auto* rect = &gameObject()->transform();
  const float to = rect->anchoredPosition().y + kRise;
  engine::tween::FloatTo([rect] { return rect->anchoredPosition().y; },
                         [rect](float y) {
                           rect->SetAnchoredPosition({rect->anchoredPosition().x, y});
                         },
                         to, delay)
      .SetLink(gameObject())
      .SetUpdate(true);
  // Fades over the last part of its life, so it leaves rather than vanishes.
  auto* group = gameObject()->GetComponent<engine::CanvasGroup>();
  if (!group) group = gameObject()->AddComponent<engine::CanvasGroup>();
  engine::tween::FloatTo([group] { return group->alpha(); }, [group](float a) { group->SetAlpha(a); }, 0,
                         delay * kFadeShare)
      .SetDelay(delay * (1 - kFadeShare))
      .SetTarget(group)
      .SetLink(gameObject())
      .SetUpdate(true);
}

void FloatTip::Fields(engine::FieldVisitor& v) {
  v.Field("liveTime", liveTime);
  v.Field("txt_label", txt_label);
}

void FloatTip::Update() {
  if (liveTime <= 0) return;
  // Real time: a paused or fast replay must not freeze a toast or cut it short.
  liveTime -= engine::Time::unscaledDeltaTime();
  if (liveTime < 0) engine::GameObject::Destroy(gameObject());
}

}  // namespace ui
