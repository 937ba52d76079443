#pragma once

namespace engine {

class GameObject;
class ViewAsset;

// A new object tree from a view, under `parent` (a scene root when null), named after the
// view's root with "(Clone)".
GameObject* Instantiate(const ViewAsset& view, GameObject* parent = nullptr);

// A deep copy of a live object: every object, every registered component with its fields, and
// references inside the copied subtree pointed at the copy's own objects (references outside
// stay). Listeners, tweens and routines are not copied. Named after the original with
// "(Clone)". With `worldPositionStays` the copy takes the original's world position,
// otherwise its local values.
GameObject* Instantiate(const GameObject* original, GameObject* parent = nullptr, bool worldPositionStays = false);

}  // namespace engine
