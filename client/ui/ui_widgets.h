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

}  // namespace ui
