/*
 * Builds a screen of SDK buttons in code and lays it out again every frame. Awake starts the
 * store, then creates the background, one button for each entry of the Buttons table and the
 * label. Place positions the buttons by index, so buttons_ and the table must keep the same order.
 * A click runs the entry's action, which calls the SDK; a fetched profile comes back through
 * `label`, which the next Place copies to the text on screen. OnDestroy clears the flag that
 * pending profile requests share.
 */
#include "client/session/antiaddiction_scene.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "client/session/login_impl.h"
#include "client/session/login_steps.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/rect_transform.h"
#include "engine/math/color.h"
#include "engine/render/screen.h"
#include "engine/resources/resources.h"
#include "engine/scene/scene_manager.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/outline.h"
#include "engine/ui/shadow.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_camera.h"
#include "sdk/store/anti_addiction.h"
#include "sdk/store/store_sdk.h"

namespace session {

// The action is a plain function pointer, so a lambda in the table can capture nothing and reaches
// the screen through its argument.
struct AntiaddictionScene::ButtonEntry {
  const char* name;
  const char* caption;
  bool halfWidth;
  void (*action)(AntiaddictionScene& scene);
};

namespace {

// The game's first scene.
constexpr int kStartScene = 0;

void Back(AntiaddictionScene&) { engine::SceneManager::LoadSceneAsync(kStartScene); }

// A rectangle in window pixels, origin at the top left, as the screen is laid out.
struct PixelRect {
  int x, top, width, height;
};

// The rectangle counts from the top while ScreenToCanvas is given a y counted from the bottom, so
// the centre is flipped: on a screen 1080 pixels high, top 8 and height 43 give y = 1080 - 29.5 =
// 1050.5.
void PlaceAt(engine::GameObject* object, PixelRect r) {
  const float scale = engine::UICamera::scaleFactor();
  const engine::Vector2 centre = engine::UICamera::ScreenToCanvas(
      {r.x + r.width / 2.0f, static_cast<float>(engine::Screen::height()) - (r.top + r.height / 2.0f)});
  auto& t = object->transform();
  // Both anchors sit on one point, so the size delta below is the object's whole size and not a
  // difference from its parent's.
  t.SetAnchorMin({0.5f, 0.5f});
  t.SetAnchorMax({0.5f, 0.5f});
  t.SetPivot({0.5f, 0.5f});
  t.SetAnchoredPosition(centre);
  t.SetSizeDelta({r.width / scale, r.height / scale});
}

// A font size in pixels as canvas units.
int CanvasFontSize(int pixels) {
  // Rounds to the nearest unit but never below 1: 20 pixels at a scale of 1.5 become 13.
  return std::max(1, static_cast<int>(std::lround(pixels / engine::UICamera::scaleFactor())));
}

// The anchors span the parent from corner to corner with no size difference, so the text follows
// the parent's size. It is no raycast target, which leaves the pointer to the button underneath.
engine::Text* AddText(engine::GameObject* parent, const char* caption, engine::Color color) {
  auto* o = engine::GameObject::Create("Text", parent);
  o->transform().SetAnchorMin({0, 0});
  o->transform().SetAnchorMax({1, 1});
  o->transform().SetSizeDelta({0, 0});
  auto* text = o->AddComponent<engine::Text>();
  text->SetText(caption);
  text->SetColor(color);
  text->SetRaycastTarget(false);
  return text;
}

}  // namespace

// The order is the layout: Place puts even indices on the left and odd ones on the right, so an
// entry inserted in the middle moves all later ones to the other side.
const std::vector<AntiaddictionScene::ButtonEntry>& AntiaddictionScene::Buttons() {
  static const std::vector<ButtonEntry> buttons = {
      {"_bt_back_left", "返回", true, &Back},
      {"_bt_back_right", "返回", true, &Back},
      {"_bt_quick_verify", "快速认证", false,
       [](AntiaddictionScene&) { store::AntiAddiction::Startup(kQuickVerifyIdentifier); }},
      {"_bt_exit", "登出", false, [](AntiaddictionScene&) { store::AntiAddiction::Exit(); }},
      {"_bt_age_range", "获取玩家年龄段", false,
       [](AntiaddictionScene&) { static_cast<void>(store::AntiAddiction::AgeRange()); }},
      {"_bt_remaining_time", "获取剩余时长(分钟)", false,
       [](AntiaddictionScene&) { static_cast<void>(store::AntiAddiction::RemainingMinutes()); }},
      {"_bt_pay_limit", "检查消费上限", false,
       [](AntiaddictionScene&) {
         store::AntiAddiction::CheckPayLimit(
             kPayLimitAmount, [](bool) {}, [](const std::string&) {});
       }},
      {"_bt_login", "登录", false, [](AntiaddictionScene&) { StoreLoginStep([](std::optional<store::CloudUser>) {}); }},
      {"_bt_login_state", "登录状态", false, [](AntiaddictionScene&) { LoginImpl::IsLogin(); }},
      {"_bt_logout", "退出登录", false, [](AntiaddictionScene&) { store::StoreSdk::Logout(); }},
      {"_bt_profile", "获取用户信息", false, [](AntiaddictionScene& scene) { scene.FetchProfile(); }},
  };
  return buttons;
}

AntiaddictionScene::AntiaddictionScene(store::StoreSettings settings) : settings_(std::move(settings)) {}

void AntiaddictionScene::Awake() {
  StartStore(settings_, &OnAntiAddictionResult);

  if (!gameObject()->GetComponent<engine::Canvas>()) gameObject()->AddComponent<engine::Canvas>();
  background_ = engine::GameObject::Create("background", gameObject());
  auto* ground = background_->AddComponent<engine::Image>();
  ground->SetColor(engine::Color::FromBytes(58, 70, 112));
  // Without the sprite the background stays a plain colour.
  if (auto pattern = engine::Resources::LoadSprite("textures/bg/lobby_2")) {
    ground->SetSprite(pattern);
    ground->SetType(engine::Image::Type::Tiled);
    ground->SetGradient(engine::Color::FromBytes(28, 35, 64));
  }
  auto buttonShape = engine::Resources::LoadSprite("atlas/comm:button_blue");
  for (const auto& entry : Buttons()) {
    auto* o = engine::GameObject::Create(entry.name, gameObject());
    auto* face = o->AddComponent<engine::Image>();
    face->SetColor(engine::Color::FromBytes(225, 225, 230));
    // The caption's look depends on the face: white with an outline on the blue sprite, black on
    // the light grey that remains when the sprite is not found.
    const bool kit = buttonShape != nullptr;
    if (kit) {
      face->SetSprite(buttonShape);
      face->SetType(engine::Image::Type::Sliced);
      face->SetColor(engine::Color::white());
    }
    auto* text = AddText(o, entry.caption, kit ? engine::Color::white() : engine::Color::black());
    text->SetAlignment(engine::TextAnchor::MiddleCenter);
    if (kit) text->gameObject()->AddComponent<engine::Outline>()->SetEffectColor(engine::Color::FromBytes(29, 90, 146));
    auto action = entry.action;
    auto* button = o->AddComponent<engine::Button>();
    button->SetPressedSprite(engine::Resources::LoadSprite("atlas/comm:button_blue_pressed"));
    button->onClick().AddListener([this, action] { action(*this); });
    buttons_.push_back(o);
  }
  labelText_ = engine::GameObject::Create("_txt_label", gameObject())->AddComponent<engine::Text>();
  labelText_->SetColor(engine::Color::white());
  labelText_->gameObject()->AddComponent<engine::Shadow>();
  labelText_->SetAlignment(engine::TextAnchor::UpperCenter);
  labelText_->SetRaycastTarget(false);
  Place();
}

void AntiaddictionScene::Update() { Place(); }

void AntiaddictionScene::OnDestroy() { *alive_ = false; }

// Integer divisions round every size down. At 1920x1080 the height is 43, the width 768, the gap 8
// and the centre 960, so a full left button starts at 960 - 4 - 768 = 188 and a right one at 964.
// A half-width button keeps its inner edge and gives up the outer half.
void AntiaddictionScene::Place() {
  const int screenWidth = engine::Screen::width();
  const int screenHeight = engine::Screen::height();
  if (screenWidth <= 0 || screenHeight <= 0) return;  // a minimised window
  const int height = screenHeight / 25;
  const int width = (screenWidth / 5) * 2;
  const int gap = height / 5;
  const int centre = screenWidth / 2;

  PlaceAt(background_, {0, 0, screenWidth, screenHeight});
  const auto& entries = Buttons();
  int top = gap;
  for (std::size_t i = 0; i < buttons_.size(); ++i) {
    const bool left = i % 2 == 0;
    const int w = entries[i].halfWidth ? width / 2 : width;
    PlaceAt(buttons_[i], {left ? centre - gap / 2 - w : centre + gap / 2, top, w, height});
    buttons_[i]->GetComponentInChildren<engine::Text>()->SetFontSize(CanvasFontSize(kButtonFontSize));
    // A row ends after its right button, or after a last button without a partner. The 11 entries
    // make 6 rows, so at 1080 pixels the label starts at 8 + 6 * 51 = 314.
    if (!left || i + 1 == buttons_.size()) top += height + gap;
  }
  PlaceAt(labelText_->gameObject(),
          {centre - gap / 2 - width, top, 2 * width + gap, std::max(0, screenHeight - top - gap)});
  labelText_->SetFontSize(CanvasFontSize(kLabelFontSize));
  // Copied every frame, so code that sets `label` needs no further call to show it.
  labelText_->SetText(label);
}

// Static, so the service's callback holds no pointer to a screen that may be gone. A code without
// a log line is passed over silently.
void AntiaddictionScene::OnAntiAddictionResult(int code, const std::string&) {
  if (auto line = AntiAddictionLogLine(code); !line.empty()) engine::Log::Info("{}", line);
  // Play begins for the service's clock only; this screen never logs in to the game server.
  if (code == store::AntiAddiction::kPlayAllowed) store::AntiAddiction::EnterGame();
}

// The answer may come after the screen is destroyed. The lambda holds its own share of the flag,
// which therefore outlives the component, and tests it before touching `label`; the log lines use
// no member and are written either way.
void AntiaddictionScene::FetchProfile() {
  store::StoreSdk::FetchProfile([this, alive = alive_](store::StoreOutcome<std::string> outcome) {
    if (outcome.failed()) {
      engine::Log::Warning("profile failed: {}", ErrorText(outcome.error));
      return;
    }
    engine::Log::Info("profile: {}", *outcome.value);
    if (*alive) label = *outcome.value;
  });
}

}  // namespace session
