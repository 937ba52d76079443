#pragma once

#include <functional>
#include <string>

namespace engine {
class GameObject;
}

namespace ui {

// The few widget operations the page framework and the common pages need.

// Places `view` under `parent` at (0, 0), scale 1, stretched over the whole parent.
void FillParent(engine::GameObject* view, engine::GameObject* parent);
// A listener on the object's button; the id removes it again.
int AddClickListener(engine::GameObject* button, std::function<void()> listener);
void RemoveClickListener(engine::GameObject* button, int id);
// The text of the object's text widget, or of the first text below it (a button's label).
void SetLabel(engine::GameObject* go, const std::string& text);
std::string GetLabel(const engine::GameObject* go);
// The value of the object's slider, 0 to 1.
void SetSliderValue(engine::GameObject* slider, float value);
float GetSliderValue(const engine::GameObject* slider);

}  // namespace ui
