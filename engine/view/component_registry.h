#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "engine/core/component.h"

namespace engine {

// Component types by name, so views can carry them and copies can make them. The engine's
// own widgets are there from the start; the client registers its own types at start-up.
class ComponentRegistry {
 public:
  using Factory = std::function<std::unique_ptr<Component>()>;

  template <typename T>
  static void Register(std::string name) {
    Add(std::move(name), std::type_index(typeid(T)), [] { return std::unique_ptr<Component>(new T()); });
  }
  // For a type that needs something handed in at creation (settings the view must not carry).
  template <typename T>
  static void Register(std::string name, std::function<std::unique_ptr<T>()> make) {
    Add(std::move(name), std::type_index(typeid(T)),
        [make = std::move(make)]() -> std::unique_ptr<Component> { return make(); });
  }

  // Null for an unknown name.
  static std::unique_ptr<Component> Create(std::string_view name);
  static bool Has(std::string_view name);
  // The registered name of a component's type, or empty.
  static std::string NameOf(const Component& component);
  static std::vector<std::string> Names();

 private:
  static void Add(std::string name, std::type_index type, Factory factory);
};

}  // namespace engine
