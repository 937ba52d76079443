#pragma once

#include <string>

namespace engine {

class GameObject;

// A subtree as JSON for people and tests: per object its name, active flags, rectangle
// (canvas units) and screen rectangle, and the fields of its registered components (texts,
// sprites, colours ...), with children in order.
std::string DumpObject(const GameObject* object, int indent = 2);

}  // namespace engine
