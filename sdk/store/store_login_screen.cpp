#include "sdk/store/store_login_screen.h"

#include <utility>

#include "engine/core/game_object.h"
#include "engine/core/rect_transform.h"
#include "engine/math/color.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/input_field.h"
#include "engine/ui/text.h"

namespace store {
namespace {

// Above every page of the game.
constexpr int kSortingOrder = 32000;
constexpr int kNameLimit = 32;

engine::GameObject* Box(const char* name, engine::GameObject* parent, engine::Vector2 position,
                        engine::Vector2 size, engine::Color color) {
  auto* o = engine::GameObject::Create(name, parent);
  o->transform().SetAnchoredPosition(position);
  o->transform().SetSizeDelta(size);
  o->AddComponent<engine::Image>()->SetColor(color);
  return o;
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

std::string Trimmed(const std::string& s) {
  const auto first = s.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

}  // namespace

StoreLoginScreen::~StoreLoginScreen() {
  if (root_) engine::GameObject::Destroy(root_);
}

void StoreLoginScreen::Ask(std::function<void(std::optional<std::string>)> answer) {
  // One screen at a time: an earlier question still open counts as cancelled.
  if (root_) Answer(std::nullopt);
  answer_ = std::move(answer);

  root_ = engine::GameObject::Create("store_login");
  root_->DontDestroyOnLoad();
  root_->AddComponent<engine::Canvas>()->SetSortingOrder(kSortingOrder);
  auto* shade = Box("shade", root_, {0, 0}, {0, 0}, engine::Color(0, 0, 0, 0.6f));
  shade->transform().SetAnchorMin({0, 0});
  shade->transform().SetAnchorMax({1, 1});

  auto* panel = Box("panel", root_, {0, 0}, {560, 360}, engine::Color::FromBytes(245, 245, 245));
  auto* title = engine::GameObject::Create("title", panel);
  title->transform().SetAnchoredPosition({0, 120});
  title->transform().SetSizeDelta({520, 60});
  Label(title, "商店账号登录", 34, engine::Color::black());

  auto* nameBox = Box("name", panel, {0, 20}, {460, 70}, engine::Color::white());
  auto* field = nameBox->AddComponent<engine::InputField>();
  field->SetCharacterLimit(kNameLimit);
  field->SetTextComponent(Label(nameBox, "", 30, engine::Color::black()));
  auto* hint = Label(nameBox, "账号名", 30, engine::Color(0.6f, 0.6f, 0.6f), "Placeholder");
  field->SetPlaceholder(hint);

  auto* confirm = Box("confirm", panel, {115, -110}, {200, 70}, engine::Color::FromBytes(60, 150, 240));
  Label(confirm, "确定", 30, engine::Color::white());
  confirm->AddComponent<engine::Button>()->onClick().AddListener([this, field] {
    std::string name = Trimmed(field->text());
    if (!name.empty()) Answer(std::move(name));
  });
  auto* cancel = Box("cancel", panel, {-115, -110}, {200, 70}, engine::Color::FromBytes(180, 180, 180));
  Label(cancel, "取消", 30, engine::Color::white());
  cancel->AddComponent<engine::Button>()->onClick().AddListener([this] { Answer(std::nullopt); });
}

void StoreLoginScreen::Answer(std::optional<std::string> name) {
  if (root_) engine::GameObject::Destroy(root_);
  root_ = nullptr;
  // The answer may ask again; take it out first.
  auto answer = std::move(answer_);
  answer_ = nullptr;
  if (answer) answer(std::move(name));
}

}  // namespace store
