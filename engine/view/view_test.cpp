/*
 * Takes small JSON views through parsing, building, copying, dumping and path checking, and
 * compares the live objects with the text they came from. A view is parsed first, with sprites
 * found under a temporary resource folder, then built under a canvas, and the resulting tree is
 * searched by slash paths. Problems in a view are observed through a log sink kept in memory. The
 * component registry, resource root, log and screen size are reached through static calls, so the
 * fixture sets up what a test needs before it parses anything.
 */
#include "engine/view/view_asset.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>

#include "engine/core/engine.h"
#include "engine/core/field_visitor.h"
#include "engine/core/game_object.h"
#include "engine/core/memory_log_sink.h"
#include "engine/core/time.h"
#include "engine/render/screen.h"
#include "engine/render/png_encoder.h"
#include "engine/resources/resources.h"
#include "engine/resources/sprite.h"
#include "engine/testing/temp_dir.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "engine/ui/toggle.h"
#include "engine/ui/ui_camera.h"
#include "engine/view/component_registry.h"
#include "engine/view/instantiate.h"
#include "engine/view/view_check.h"
#include "engine/view/view_dump.h"

namespace engine {
namespace {

// A client-side component with references, as a toast keeps its text.
class Toast : public Component {
 public:
  Text* label = nullptr;
  GameObject* hat = nullptr;
  GameObject* outside = nullptr;
  float seconds = 2;
  // Three states: -1 until Awake runs, 0 when it ran with no label, 1 when the label was already
  // in place.
  int awakeSawLabel = -1;

  // One list of fields serves reading, dumping and copying, and the names double as the JSON keys.
  // A reference left out here would be neither filled from a view nor remapped in a copy.
  void Fields(FieldVisitor& v) override {
    v.Field("label", label);
    v.Field("hat", hat);
    v.Field("outside", outside);
    v.Field("seconds", seconds);
  }

 protected:
  void Awake() override { awakeSawLabel = label ? 1 : 0; }
};

// The root's component refers to objects further down, so its references can be resolved only once
// the children exist. The hat sits under an inactive parent, which makes lookups cross inactive
// objects too. No "outside" key is given, so that field stays null after a build.
constexpr const char* kToastView = R"({
  // comments are allowed
  "name": "toast",
  "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
  "components": [{"type": "Toast", "label": "box/_txt_msg", "hat": "box/icon/hat", "seconds": 3.5}],
  "children": [
    {"name": "box", "rect": {"anchoredPosition": [0, 200, -5], "sizeDelta": [600, 80], "rotation": 15},
     "components": [{"type": "Image", "color": "#FF000080", "sprite": "atlas/comm:bg"}],
     "children": [
       {"name": "_txt_msg", "components": [{"type": "Text", "text": "你好", "fontSize": 32, "alignment": 4}]},
       {"name": "icon", "active": false, "children": [{"name": "hat"}]}
     ]}
  ]
})";

class ViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Time::SetFixedStep(0.02f);
    ComponentRegistry::Register<Toast>("Toast");
    // 256 bytes are 8 x 8 pixels of 4 channels, all at 255, and the sprite "bg" covers the whole
    // image.
    dir_.Write("atlas/comm.png", EncodePng(8, 8, 4, std::vector<std::uint8_t>(256, 255)));
    dir_.Write("atlas/comm.json", R"({"sprites": {"bg": [0, 0, 8, 8]}})");
    Resources::SetRoot(dir_.path());
    log_ = std::make_shared<MemoryLogSink>();
    Log::AddSink(log_);
    canvas_ = GameObject::Create("ui");
    canvas_->AddComponent<Canvas>();
  }
  void TearDown() override {
    // The sink was added to the shared log, so it has to come off here or it would go on
    // collecting lines from later tests.
    Log::RemoveSink(log_);
    // The page layout test leaves the screen at 1440x1080; this puts back one known size for
    // whichever test follows.
    Screen::SetSize(1920, 1080);
  }

  testing::TempDir dir_;
  std::shared_ptr<MemoryLogSink> log_;
  GameObject* canvas_;
};

TEST_F(ViewTest, BuildsTheTreeWithRectsFieldsAndReferencesBeforeAwake) {
  auto view = ViewAsset::Parse("UI/toast", kToastView);
  ASSERT_TRUE(view);
  GameObject* toast = Instantiate(*view, canvas_);
  EXPECT_EQ(toast->name(), "toast(Clone)");
  auto* box = toast->Find("box");
  ASSERT_TRUE(box);
  EXPECT_EQ(box->transform().anchoredPosition3D(), (Vector3{0, 200, -5}));
  // The view gives rotation as the single number 15, which becomes the angle about z.
  EXPECT_EQ(box->transform().localEulerAngles(), (Vector3{0, 0, 15}));
  auto* image = box->GetComponent<Image>();
  ASSERT_TRUE(image && image->sprite());
  EXPECT_EQ(image->sprite()->name(), "bg");
  // The colour's last byte, 80 in hex, is 128, so alpha is 128 / 255, about 0.502.
  EXPECT_NEAR(image->color().a, 128 / 255.0f, 1e-6f);
  auto* text = toast->Find("box/_txt_msg")->GetComponent<Text>();
  EXPECT_EQ(text->text(), "你好");
  EXPECT_EQ(text->alignment(), TextAnchor::MiddleCenter);
  EXPECT_FALSE(toast->Find("box/icon")->activeSelf());
  auto* component = toast->GetComponent<Toast>();
  EXPECT_EQ(component->label, text);
  EXPECT_EQ(component->hat, toast->Find("box/icon/hat"));
  EXPECT_FLOAT_EQ(component->seconds, 3.5f);
  // Seeing 1 here means references were resolved before Awake ran, not merely by the time Build
  // returned.
  EXPECT_EQ(component->awakeSawLabel, 1);
  EXPECT_TRUE(view->HasPath("box/icon/hat"));
  // The hat exists but one level deeper: a path has to name each step and is not a search by name.
  EXPECT_FALSE(view->HasPath("box/hat"));
}

TEST_F(ViewTest, InstantiateOfALiveObjectCopiesDeeplyAndRemapsInnerReferences) {
  // Build keeps the plain name "toast", so the copy made below carries "(Clone)" just once.
  GameObject* original = ViewAsset::Parse("UI/toast", kToastView)->Build(canvas_);
  auto* elsewhere = GameObject::Create("elsewhere", canvas_);
  auto* source = original->GetComponent<Toast>();
  // This object is a sibling of the original, outside the copied subtree, so the copy must keep
  // pointing at this same object.
  source->outside = elsewhere;
  // Differs from the view's 3.5, as the text set below differs from the view's, so a copy rebuilt
  // from the view instead of the live object would fail.
  source->seconds = 9;
  original->Find("box/_txt_msg")->GetComponent<Text>()->SetText("changed");
  auto* button = original->Find("box")->AddComponent<Button>();
  int clicks = 0;
  // Gives the original a listener, without which the zero count expected of the copy would prove
  // nothing.
  button->onClick().AddListener([&] { ++clicks; });

  GameObject* copy = Instantiate(original, canvas_);
  EXPECT_EQ(copy->name(), "toast(Clone)");
  auto* copied = copy->GetComponent<Toast>();
  ASSERT_TRUE(copied);
  EXPECT_EQ(copied->label, copy->Find("box/_txt_msg")->GetComponent<Text>());
  EXPECT_NE(copied->label, source->label);
  EXPECT_EQ(copied->hat, copy->Find("box/icon/hat"));
  EXPECT_EQ(copied->outside, elsewhere);
  EXPECT_FLOAT_EQ(copied->seconds, 9);
  EXPECT_EQ(copied->label->text(), "changed");
  EXPECT_FALSE(copy->Find("box/icon")->activeSelf());
  EXPECT_EQ(copy->Find("box")->transform().anchoredPosition3D(), (Vector3{0, 200, -5}));
  // The sprite is shared, not duplicated: both images hold the same one.
  EXPECT_EQ(copy->Find("box")->GetComponent<Image>()->sprite(), original->Find("box")->GetComponent<Image>()->sprite());
  // Listeners stay with the original.
  EXPECT_EQ(copy->Find("box")->GetComponent<Button>()->onClick().count(), 0);
  // Changing the copy leaves the original alone.
  copied->label->SetText("copy");
  EXPECT_EQ(source->label->text(), "changed");
}

// A component that takes what it needs at creation, as settings kept out of views.
class Greeter : public Component {
 public:
  // With no default constructor this type can't use the plain Register, which calls new T(); it
  // needs the overload that takes a factory.
  explicit Greeter(std::string greeting) : greeting(std::move(greeting)) {}
  std::string greeting;
};

TEST_F(ViewTest, AFactoryRegistrationMakesTheViewsAndTheCopiesComponents) {
  int made = 0;
  // Registered before the view is parsed, since a type unknown at that point is reported and left
  // out. The running number in the greeting tells which call made which component.
  ComponentRegistry::Register<Greeter>("Greeter", [&made] {
    ++made;
    return std::make_unique<Greeter>("hello " + std::to_string(made));
  });
  GameObject* built =
      ViewAsset::Parse("UI/greeter", R"({"name": "g", "components": [{"type": "Greeter"}]})")->Build(canvas_);
  ASSERT_TRUE(built->GetComponent<Greeter>());
  EXPECT_EQ(built->GetComponent<Greeter>()->greeting, "hello 1");
  GameObject* copy = Instantiate(built, canvas_);
  ASSERT_TRUE(copy->GetComponent<Greeter>());
  // Greeter lists no fields, so its greeting isn't carried over from the original; "hello 2" shows
  // that the copy came from a second call of the factory.
  EXPECT_EQ(copy->GetComponent<Greeter>()->greeting, "hello 2");
  EXPECT_EQ(made, 2);
  EXPECT_EQ(ComponentRegistry::NameOf(*copy->GetComponent<Greeter>()), "Greeter");
}

// One bad text and its outcome: `loads` false means the whole view is refused, true means that
// only the faulty part is dropped and the rest still builds.
struct BadView {
  std::string name;
  std::string json;
  bool loads;
  std::string logged;
};

TEST_F(ViewTest, BadViewsSayWhichFileAndFieldAndNeverCrash) {
  // The first three are refused: broken JSON, a number past the double range (which ends near
  // 1.8e308), and a root without a name. The others load, and their log lines give the object path
  // where shown, with "(root)" standing for the empty path.
  const BadView cases[] = {
      {"not json", R"({"name": "x", )", false, "view UI/bad: does not parse"},
      {"a number beyond a double", R"({"name": "x", "rect": {"scale": [1e400, 1, 1]}})", false,
       "view UI/bad: does not parse"},
      {"no name", R"({"children": []})", false, "needs a \"name\""},
      {"unknown component", R"({"name": "x", "children": [{"name": "a", "components": [{"type": "Wobble"}]}]})", true,
       "view UI/bad: a: unknown component \"Wobble\""},
      {"missing sprite", R"({"name": "x", "components": [{"type": "Image", "sprite": "atlas/comm:none"}]})", true,
       "view UI/bad: (root): Image.sprite: missing sprite \"atlas/comm:none\""},
      {"wrong field form", R"({"name": "x", "components": [{"type": "Text", "fontSize": "big"}]})", true,
       "Text.fontSize: expects a whole number"},
      {"dangling reference", R"({"name": "x", "components": [{"type": "Toggle", "graphic": "nope"}]})", true,
       "Toggle.graphic: no object at \"nope\""},
      {"unknown field", R"({"name": "x", "components": [{"type": "Text", "txet": "a"}]})", true,
       "Text has no field \"txet\""},
  };
  for (const auto& c : cases) {
    // Without this, a line logged by an earlier case could satisfy the check for this one.
    log_->Clear();
    auto view = ViewAsset::Parse("UI/bad", c.json);
    EXPECT_EQ(view != nullptr, c.loads) << c.name;
    if (view) {
      EXPECT_NE(view->Build(canvas_), nullptr) << c.name;
    }
    // Read after Build, so a problem counts whether parsing or building reported it.
    EXPECT_TRUE(log_->Contains(c.logged)) << c.name << ": wanted a line with " << c.logged;
  }
}

TEST_F(ViewTest, DumpCarriesNamesTextsSpritesAndColours) {
  GameObject* toast = ViewAsset::Parse("UI/toast", kToastView)->Build(canvas_);
  auto dump = nlohmann::json::parse(DumpObject(toast));
  EXPECT_EQ(dump["name"], "toast");
  const auto& box = dump["children"][0];
  EXPECT_EQ(box["components"][0]["type"], "Image");
  EXPECT_EQ(box["components"][0]["sprite"], "atlas/comm:bg");
  // Alpha survives the round trip through float: 128 / 255 is written back as 80 in hex.
  EXPECT_EQ(box["components"][0]["color"], "#FF000080");
  EXPECT_EQ(box["children"][0]["components"][0]["text"], "你好");
  EXPECT_EQ(box["children"][1]["active"], false);
  // The live pointer is turned back into a path from the dumped root, the same form the view used.
  EXPECT_EQ(dump["components"][0]["label"], "box/_txt_msg");
}

TEST_F(ViewTest, ViewCheckNamesTheFileAndTheMissingPath) {
  dir_.Write("UI/toast.json", kToastView);
  // A comment line, a path that exists, one that doesn't (the icon holds "hat", not "cap") and a
  // view with no file: two problems are expected, in list order.
  dir_.Write("paths.txt", "# page paths\nUI/toast box/_txt_msg\nUI/toast box/icon/cap\nUI/absent _bt_x\n");
  std::vector<ViewPaths> required;
  std::string error;
  ASSERT_TRUE(ReadViewPathLists(dir_.path() / "paths.txt", required, error)) << error;
  auto problems = CheckViewPaths(dir_.path(), required);
  ASSERT_EQ(problems.size(), 2u);
  EXPECT_NE(problems[0].find("toast.json: missing widget path \"box/icon/cap\""), std::string::npos);
  EXPECT_NE(problems[1].find("absent.json: the view is missing"), std::string::npos);
  // A view name with no path after it is malformed, and the error gives the file and the line,
  // counted from 1.
  dir_.Write("bad.txt", "UI/toast\n");
  EXPECT_FALSE(ReadViewPathLists(dir_.path() / "bad.txt", required, error));
  EXPECT_NE(error.find("bad.txt:1"), std::string::npos);
}

// A page as the views lay one out: a ground stretched to every edge, a bar along the top, a
// close button in the top-right corner, the main action in the bottom-right one, a centred panel.
constexpr const char* kPageView = R"({
  "name": "page",
  "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
  "children": [
    {"name": "ground", "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}},
    {"name": "top_bar", "rect": {"anchorMin": [0, 1], "anchorMax": [1, 1], "anchoredPosition": [0, -64],
                                 "sizeDelta": [-40, 112]}},
    {"name": "close", "rect": {"anchorMin": [1, 1], "anchorMax": [1, 1], "anchoredPosition": [-70, -70],
                               "sizeDelta": [100, 100]}},
    {"name": "turn", "rect": {"anchorMin": [1, 0], "anchorMax": [1, 0], "anchoredPosition": [-200, 80],
                              "sizeDelta": [300, 100]}},
    {"name": "panel", "rect": {"sizeDelta": [600, 400]}}
  ]
})";

TEST_F(ViewTest, EdgeAndCornerControlsKeepTheirPlaceAtEveryPhoneShape) {
  // Window pixels of an object's rectangle: left, bottom, right, top.
  auto screenRect = [](GameObject* o) {
    // Corner 0 is the bottom left and corner 2 the top right, which is enough for an upright
    // rectangle.
    const auto corners = o->transform().GetWorldCorners();
    const Vector3 lo = UICamera::WorldToScreenPoint(corners[0]), hi = UICamera::WorldToScreenPoint(corners[2]);
    return std::array<float, 4>{lo.x, lo.y, hi.x, hi.y};
  };
  for (auto [width, height] : {std::pair{2340, 1080}, {1920, 1080}, {1440, 1080}}) {
    const std::string name = std::to_string(width) + "x" + std::to_string(height);
    Screen::SetSize(width, height);
    GameObject* page = ViewAsset::Parse("UI/page", kPageView)->Build(canvas_);
    // The frame runs after the new size is set and before the scale factor and corners are read,
    // so both belong to this screen shape.
    Engine::RunFrame();
    const float w = static_cast<float>(width), h = static_cast<float>(height), s = UICamera::scaleFactor();
    struct Want {
      const char* path;
      std::array<float, 4> rect;
    };
    // Offsets are in canvas units, times s for pixels, with pivots at the centre. The close
    // button's centre is 70 in from the right and it is 100 wide, so it spans w - 120 to w - 20.
    // The top bar's width of -40 is relative to its stretched anchors, leaving 20 at each side;
    // its centre at 64 down and height of 112 give 8 to 120 below the top.
    const Want wants[] = {
        {"ground", {0, 0, w, h}},
        {"top_bar", {20 * s, h - 120 * s, w - 20 * s, h - 8 * s}},
        {"close", {w - 120 * s, h - 120 * s, w - 20 * s, h - 20 * s}},
        {"turn", {w - 350 * s, 30 * s, w - 50 * s, 130 * s}},
        {"panel", {w / 2 - 300 * s, h / 2 - 200 * s, w / 2 + 300 * s, h / 2 + 200 * s}},
    };
    for (const auto& want : wants) {
      GameObject* o = page->Find(want.path);
      ASSERT_NE(o, nullptr) << want.path;
      const auto got = screenRect(o);
      // A twentieth of a pixel absorbs float rounding while still catching a visible shift.
      for (int i = 0; i < 4; ++i) EXPECT_NEAR(got[i], want.rect[i], 0.05f) << name << " " << want.path << " side " << i;
    }
    GameObject::Destroy(page);
    Engine::RunFrame();
  }
}

}  // namespace
}  // namespace engine
