/*
 * Keeps a process-wide table that makes components from a name and finds the name of an existing
 * component. Two maps are filled together: one leads from name to factory, the other from type to
 * name. The table is created with the engine's widgets in it on first use, and later registrations
 * go into the same table.
 */
#include "engine/view/component_registry.h"

#include <map>
#include <mutex>

#include "engine/input/event_system.h"
#include "engine/input/event_trigger.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/image.h"
#include "engine/ui/input_field.h"
#include "engine/ui/layout_element.h"
#include "engine/ui/layout_group.h"
#include "engine/ui/outline.h"
#include "engine/ui/raw_image.h"
#include "engine/ui/rect_mask.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/shadow.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "engine/ui/toggle.h"

namespace engine {
namespace {

struct Registry {
  // The transparent comparator lets a string_view be looked up without building a string.
  std::map<std::string, ComponentRegistry::Factory, std::less<>> byName;
  std::map<std::type_index, std::string> byType;
};

// A name registered again gets the new factory. A type registered again under another name is
// reported by the new name, while the old name still creates it.
void AddTo(Registry& r, std::string name, std::type_index type, ComponentRegistry::Factory factory) {
  // This copy has to come first, because the next statement moves the name away.
  r.byType[type] = name;
  r.byName[std::move(name)] = std::move(factory);
}

template <typename T>
void Builtin(Registry& r, const char* name) {
  AddTo(r, name, std::type_index(typeid(T)), [] { return std::unique_ptr<Component>(new T()); });
}

// Built inside a function, the table is complete before its first use, even when a registration
// runs during static initialisation.
Registry& R() {
  static Registry r = [] {
    Registry r;
    Builtin<Canvas>(r, "Canvas");
    Builtin<CanvasGroup>(r, "CanvasGroup");
    Builtin<Image>(r, "Image");
    Builtin<RawImage>(r, "RawImage");
    Builtin<Text>(r, "Text");
    Builtin<Outline>(r, "Outline");
    Builtin<Shadow>(r, "Shadow");
    Builtin<Button>(r, "Button");
    Builtin<Toggle>(r, "Toggle");
    Builtin<Slider>(r, "Slider");
    Builtin<InputField>(r, "InputField");
    Builtin<ScrollRect>(r, "ScrollRect");
    Builtin<RectMask>(r, "RectMask");
    Builtin<VerticalLayoutGroup>(r, "VerticalLayoutGroup");
    Builtin<HorizontalLayoutGroup>(r, "HorizontalLayoutGroup");
    Builtin<GridLayoutGroup>(r, "GridLayoutGroup");
    Builtin<ContentSizeFitter>(r, "ContentSizeFitter");
    Builtin<LayoutElement>(r, "LayoutElement");
    Builtin<EventTrigger>(r, "EventTrigger");
    Builtin<EventSystem>(r, "EventSystem");
    return r;
  }();
  return r;
}

}  // namespace

void ComponentRegistry::Add(std::string name, std::type_index type, Factory factory) {
  AddTo(R(), std::move(name), type, std::move(factory));
}

// Null can also come from a registered factory that returns null, so callers check the result even
// for a known name.
std::unique_ptr<Component> ComponentRegistry::Create(std::string_view name) {
  auto& r = R();
  auto it = r.byName.find(name);
  return it == r.byName.end() ? nullptr : it->second();
}

bool ComponentRegistry::Has(std::string_view name) { return R().byName.find(name) != R().byName.end(); }

std::string ComponentRegistry::NameOf(const Component& component) {
  auto& r = R();
  // The lookup uses the exact run-time type. A class derived from a registered one has no name
  // until it is registered itself.
  auto it = r.byType.find(std::type_index(typeid(component)));
  return it == r.byType.end() ? std::string{} : it->second;
}

// The names come out sorted, as the map keeps them, not in registration order.
std::vector<std::string> ComponentRegistry::Names() {
  std::vector<std::string> names;
  for (auto& [name, f] : R().byName) names.push_back(name);
  return names;
}

}  // namespace engine
