#include "sdk/store/store_login_screen.h"

#include <utility>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/rect_transform.h"
#include "engine/math/color.h"
#include "engine/resources/resources.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/input_field.h"
#include "engine/ui/text.h"

namespace store {
namespace {

// Above every page of the game.
constexpr int kSortingOrder = 32000;
constexpr int kFieldLimit = 32;

// A rounded shape of the game's shared atlas when the build has it, else a plain box of the colour.
engine::GameObject* Box(const char* name, engine::GameObject* parent, engine::Vector2 position, engine::Vector2 size,
                        engine::Color color, const char* shape = nullptr) {
  auto* o = engine::GameObject::Create(name, parent);
  o->transform().SetAnchoredPosition(position);
  o->transform().SetSizeDelta(size);
  auto* image = o->AddComponent<engine::Image>();
  image->SetColor(color);
  if (auto sprite = shape ? engine::Resources::LoadSprite(std::string("atlas/comm:") + shape) : nullptr) {
    image->SetSprite(sprite);
    image->SetType(engine::Image::Type::Sliced);
    image->SetColor(engine::Color::white());
  }
  return o;
}

engine::Button* AddButton(engine::GameObject* o, const char* pressedShape) {
  auto* button = o->AddComponent<engine::Button>();
  button->SetPressedSprite(engine::Resources::LoadSprite(std::string("atlas/comm:") + pressedShape));
  return button;
}

engine::Text* Label(engine::GameObject* parent, std::string text, int size, engine::Color color,
                    const char* name = "Text") {
  auto* o = engine::GameObject::Create(name, parent);
  o->transform().SetAnchorMin({0, 0});
  o->transform().SetAnchorMax({1, 1});
  o->transform().SetSizeDelta({0, 0});
  auto* label = o->AddComponent<engine::Text>();
  label->SetText(std::move(text));
  label->SetFontSize(size);
  label->SetAlignment(engine::TextAnchor::MiddleCenter);
  label->SetColor(color);
  label->SetRaycastTarget(false);
  return label;
}

engine::InputField* Field(engine::GameObject* panel, const char* name, float y, const char* hint,
                          engine::InputField::ContentType type) {
  auto* box = Box(name, panel, {0, y}, {480, 84}, engine::Color::white(), "inset");
  auto* field = box->AddComponent<engine::InputField>();
  field->SetCharacterLimit(kFieldLimit);
  field->SetContentType(type);
  field->SetTextComponent(Label(box, "", 34, engine::Color::black()));
  field->SetPlaceholder(Label(box, hint, 34, engine::Color(0.55f, 0.5f, 0.45f), "Placeholder"));
  return field;
}

std::string Trimmed(const std::string& s) {
  const auto first = s.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

}  // namespace

StoreLoginScreen::~StoreLoginScreen() { Close(); }

void StoreLoginScreen::Close() {
  if (!*root_) return;
  engine::Engine::RemoveDestroyedListener(destroyListener_);
  engine::GameObject::Destroy(*root_);
  *root_ = nullptr;
}

void StoreLoginScreen::Ask(std::function<void(std::optional<StoreCredentials>)> answer) {
  // One screen at a time: an earlier question still open counts as cancelled.
  if (*root_) Answer(std::nullopt);
  answer_ = std::move(answer);

  auto* root = engine::GameObject::Create("store_login");
  *root_ = root;
  destroyListener_ = engine::Engine::AddObjectDestroyedListener(
      [held = std::weak_ptr<engine::GameObject*>(root_)](engine::GameObject* o) {
        if (auto r = held.lock(); r && *r == o) *r = nullptr;
      });
  root->DontDestroyOnLoad();
  root->AddComponent<engine::Canvas>()->SetSortingOrder(kSortingOrder);
  auto* shade = Box("shade", root, {0, 0}, {0, 0}, engine::Color(0, 0, 0, 0.6f));
  shade->transform().SetAnchorMin({0, 0});
  shade->transform().SetAnchorMax({1, 1});

  auto* panel = Box("panel", root, {0, 0}, {600, 480}, engine::Color::FromBytes(245, 245, 245), "panel_white");
  auto* title = engine::GameObject::Create("title", panel);
  title->transform().SetAnchoredPosition({0, 170});
  title->transform().SetSizeDelta({520, 60});
  Label(title, "商店账号登录", 38, engine::Color::FromBytes(40, 48, 64));

  auto* field = Field(panel, "name", 70, "账号名", engine::InputField::ContentType::Standard);
  auto* password = Field(panel, "password", -30, "密码", engine::InputField::ContentType::Password);

  auto* confirm = Box("confirm", panel, {130, -155}, {220, 84}, engine::Color::FromBytes(60, 150, 240), "button_blue");
  Label(confirm, "确定", 34, engine::Color::white());
  AddButton(confirm, "button_blue_pressed")->onClick().AddListener([this, field, password] {
    std::string name = Trimmed(field->text());
    if (!name.empty() && !password->text().empty()) Answer(StoreCredentials{std::move(name), password->text(), ""});
  });
  auto* cancel = Box("cancel", panel, {-130, -155}, {220, 84}, engine::Color::FromBytes(180, 180, 180), "button_grey");
  Label(cancel, "取消", 34, engine::Color::white());
  AddButton(cancel, "button_grey_pressed")->onClick().AddListener([this] { Answer(std::nullopt); });
}

void StoreLoginScreen::Answer(std::optional<StoreCredentials> name) {
  Close();
  // The answer may ask again; take it out first.
  auto answer = std::move(answer_);
  answer_ = nullptr;
  if (answer) answer(std::move(name));
}

}  // namespace store
