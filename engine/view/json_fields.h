#pragma once

// JSON forms of the field values and the field visitors that read and write them. Internal to
// engine/view (it pulls in the JSON library).

#include <functional>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/field_visitor.h"

namespace engine {

namespace json_form {
bool ReadVector2(const nlohmann::json& j, Vector2& out);
bool ReadVector3(const nlohmann::json& j, Vector3& out);
bool ReadColor(const nlohmann::json& j, Color& out);
nlohmann::json Write(Vector2 v);
nlohmann::json Write(Vector3 v);
// "#RRGGBBAA".
std::string Write(Color c);
// "atlas/pet:1001" for an atlas sprite, else the texture path.
std::string SpriteReference(const Sprite& sprite);
}  // namespace json_form

// Reads fields from a component's JSON object. References are paths relative to the view root.
class JsonFieldReader : public FieldVisitor {
 public:
  using Resolve = std::function<GameObject*(const std::string& path)>;
  using Report = std::function<void(const std::string& field, const std::string& problem)>;

  JsonFieldReader(const nlohmann::json& fields, Resolve resolve, Report report)
      : fields_(fields), resolve_(std::move(resolve)), report_(std::move(report)) {}

  bool reading() const override { return true; }
  void Field(std::string_view name, bool& value) override;
  void Field(std::string_view name, int& value) override;
  void Field(std::string_view name, float& value) override;
  void Field(std::string_view name, std::string& value) override;
  void Field(std::string_view name, Vector2& value) override;
  void Field(std::string_view name, Vector3& value) override;
  void Field(std::string_view name, Color& value) override;
  void Field(std::string_view name, std::shared_ptr<Sprite>& value) override;
  void Field(std::string_view name, std::shared_ptr<Texture>& value) override;
  void Field(std::string_view name, GameObject*& value) override;
  void ComponentRef(std::string_view name, Component*& value, ComponentMatcher matches) override;
  using FieldVisitor::Field;

  // Keys the component never asked for.
  std::set<std::string> Unvisited() const;

 private:
  const nlohmann::json* Find(std::string_view name);
  void Problem(std::string_view name, const std::string& what);

  const nlohmann::json& fields_;
  Resolve resolve_;
  Report report_;
  std::set<std::string, std::less<>> visited_;
};

// Writes fields into a JSON object (dumps). References become paths from `root`.
class JsonFieldWriter : public FieldVisitor {
 public:
  explicit JsonFieldWriter(const GameObject* root) : root_(root) {}
  bool reading() const override { return false; }
  void Field(std::string_view name, bool& value) override { out_[std::string(name)] = value; }
  void Field(std::string_view name, int& value) override { out_[std::string(name)] = value; }
  void Field(std::string_view name, float& value) override { out_[std::string(name)] = value; }
  void Field(std::string_view name, std::string& value) override { out_[std::string(name)] = value; }
  void Field(std::string_view name, Vector2& value) override { out_[std::string(name)] = json_form::Write(value); }
  void Field(std::string_view name, Vector3& value) override { out_[std::string(name)] = json_form::Write(value); }
  void Field(std::string_view name, Color& value) override { out_[std::string(name)] = json_form::Write(value); }
  void Field(std::string_view name, std::shared_ptr<Sprite>& value) override;
  void Field(std::string_view name, std::shared_ptr<Texture>& value) override;
  void Field(std::string_view name, GameObject*& value) override;
  void ComponentRef(std::string_view name, Component*& value, ComponentMatcher matches) override;
  using FieldVisitor::Field;

  nlohmann::json& result() { return out_; }
  // The path of `object` from the root ("" for the root itself); its name when outside.
  static std::string PathFrom(const GameObject* root, const GameObject* object);

 private:
  const GameObject* root_;
  nlohmann::json out_ = nlohmann::json::object();
};

}  // namespace engine
