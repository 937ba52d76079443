#pragma once

#include <string>

#include "engine/core/component.h"

namespace engine {

class Button;
class GameObject;
class InputField;
class Slider;
class Text;
class Toggle;

// The behaviour of the engine's sample view: every control reports into a status text, and
// a cover button shows a full-screen blocker that a click takes away.
class SampleActions : public Component {
 public:
  static void Register();  // as "SampleActions", for views

  void Fields(FieldVisitor& v) override;

 protected:
  void Start() override;

 private:
  void Show(std::string status);

  Button* okButton_ = nullptr;
  Button* coverButton_ = nullptr;
  GameObject* cover_ = nullptr;
  Text* status_ = nullptr;
  Toggle* agree_ = nullptr;
  Slider* volume_ = nullptr;
  InputField* name_ = nullptr;
  int clicks_ = 0;
};

}  // namespace engine
