#pragma once

#include <memory>

#include "engine/core/component.h"
#include "engine/math/color.h"

namespace engine {

class Graphic;
class Sprite;

// Base of the controls: an interactable flag and the graphic that shows the control. A view
// may give state tints (normal, pressed, disabled); by default there are none, so fades and
// colours set by code stay as they are. With a `pressedSprite`, an image as the target graphic
// shows that sprite while pressed (the kit's sunk buttons) and its own sprite otherwise.
class Selectable : public Component {
 public:
  bool interactable() const { return interactable_; }
  void SetInteractable(bool on);
  Graphic* targetGraphic() const { return targetGraphic_; }
  void SetTargetGraphic(Graphic* graphic) { targetGraphic_ = graphic; }
  // Interactable, live, and no group above switches controls off.
  bool IsInteractable() const;

  const std::shared_ptr<Sprite>& pressedSprite() const { return pressedSprite_; }
  void SetPressedSprite(std::shared_ptr<Sprite> sprite) { pressedSprite_ = std::move(sprite); }
  bool pressed() const { return pressed_; }

  void Fields(FieldVisitor& v) override;

 protected:
  void Awake() override;
  void SetPressed(bool pressed);
  void ApplyTint();

  bool interactable_ = true;
  bool pressed_ = false;
  Graphic* targetGraphic_ = nullptr;
  Color normalColor_ = Color::white();
  Color pressedColor_ = Color::white();
  Color disabledColor_ = Color::white();
  Color baseColor_ = Color::white();  // the graphic's own colour, which the tint multiplies
  bool baseColorKnown_ = false;
  std::shared_ptr<Sprite> pressedSprite_;
  std::shared_ptr<Sprite> normalSprite_;  // the image's sprite, kept while the pressed one shows
  bool showsPressedSprite_ = false;

 private:
  void ApplySprite();
};

}  // namespace engine
