#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

#include "engine/math/color.h"
#include "engine/math/vector2.h"
#include "engine/math/vector3.h"

namespace engine {

class Component;
class GameObject;
class Sprite;
class Texture;

// One walk over a component's fields that either reads them in (view loading, copies) or
// writes them out (copies, dumps). A component lists its fields once in Component::Fields;
// a field the source does not carry is left as it is.
class FieldVisitor {
 public:
  virtual ~FieldVisitor() = default;

  // True when the visit assigns to the fields.
  virtual bool reading() const = 0;

  virtual void Field(std::string_view name, bool& value) = 0;
  virtual void Field(std::string_view name, int& value) = 0;
  virtual void Field(std::string_view name, float& value) = 0;
  virtual void Field(std::string_view name, std::string& value) = 0;
  virtual void Field(std::string_view name, Vector2& value) = 0;
  virtual void Field(std::string_view name, Vector3& value) = 0;
  virtual void Field(std::string_view name, Color& value) = 0;
  virtual void Field(std::string_view name, std::shared_ptr<Sprite>& value) = 0;
  virtual void Field(std::string_view name, std::shared_ptr<Texture>& value) = 0;
  // References to objects and components; inside a copied subtree they point at the copy.
  virtual void Field(std::string_view name, GameObject*& value) = 0;
  // `matches` tells whether a component has the field's type (a reader picks the first
  // component of the referenced object that matches).
  using ComponentMatcher = bool (*)(const Component*);
  virtual void ComponentRef(std::string_view name, Component*& value, ComponentMatcher matches) = 0;

  template <typename E>
  requires std::is_enum_v<E>
  void Field(std::string_view name, E& value) {
    int raw = static_cast<int>(value);
    Field(name, raw);
    if (reading()) value = static_cast<E>(raw);
  }

  template <typename T>
  requires std::is_base_of_v<Component, T>
  void Field(std::string_view name, T*& value) {
    Component* raw = value;
    ComponentRef(name, raw, [](const Component* c) { return dynamic_cast<const T*>(c) != nullptr; });
    if (reading()) value = dynamic_cast<T*>(raw);
  }
};

}  // namespace engine
