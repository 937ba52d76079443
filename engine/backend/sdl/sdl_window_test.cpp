#include "engine/backend/sdl/sdl_window.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "engine/backend/platform.h"
#include "engine/backend/test_picture.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/input/input.h"
#include "engine/render/graphics.h"
#include "engine/render/screen.h"
#include "engine/resources/sprite.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"

// Under ASan this executable skips the leak check: SDL's video start-up leaves allocations in
// D-Bus and in X libraries it loads and unloads itself, which the checker cannot name once they
// are gone. Memory errors are still caught; the headless tests check our drawing code for leaks.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

namespace engine {
namespace {

// A private X server for one test. Xvfb writes its display number to a pipe once it accepts
// clients, so the test waits on that pipe and never on the clock. Without -noreset the server
// would start over (and write to the pipe again) whenever its last client leaves.
class Xvfb {
 public:
  Xvfb() {
    if (access("/usr/bin/Xvfb", X_OK) != 0) {
      why_ = "Xvfb is not installed";
      return;
    }
    // Tests run in parallel: each process tries displays of its own, a few in a row.
    const int base = 200 + static_cast<int>(getpid() % 4000) * 4;
    for (int attempt = 0; attempt < 4 && display_.empty(); ++attempt) Launch(base + attempt);
    if (display_.empty()) why_ = "Xvfb did not start";
  }
  ~Xvfb() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  bool running() const { return !display_.empty(); }
  const std::string& why() const { return why_; }
  const std::string& display() const { return display_; }

 private:
  void Launch(int number) {
    int fds[2];
    if (pipe(fds) != 0) return;
    const std::string display = ":" + std::to_string(number);
    pid_ = fork();
    if (pid_ == 0) {
      close(fds[0]);
      const std::string fd = std::to_string(fds[1]);
      execl("/usr/bin/Xvfb", "Xvfb", display.c_str(), "-displayfd", fd.c_str(), "-screen", "0", "1280x720x24",
            "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    // The number and its newline come in two writes; closing before the second kills the server.
    std::string answer;
    char c = 0;
    while (pid_ > 0 && read(fds[0], &c, 1) == 1 && c != '\n') answer += c;
    close(fds[0]);
    if (!answer.empty() && std::atoi(answer.c_str()) == number) {
      display_ = display;
      return;
    }
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    pid_ = -1;
  }

  pid_t pid_ = -1;
  std::string display_;
  std::string why_;
};

class SdlWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!xvfb_.running()) GTEST_SKIP() << "window test skipped: " << xvfb_.why();
    setenv("DISPLAY", xvfb_.display().c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    PlatformOptions options;
    options.window.width = 1280;
    options.window.height = 720;
    options.sound = false;
#if defined(__SANITIZE_ADDRESS__)
    // The GL driver's own start-up allocations cannot be told apart from ours by the leak
    // checker; the software window renderer runs the same drawing code.
    options.window.software = true;
#endif
    ASSERT_TRUE(Platform::Start(options)) << "a window should open on " << xvfb_.display();
  }
  void TearDown() override {
    Engine::Shutdown();
    Platform::Stop();
  }

  Xvfb xvfb_;
};

TEST_F(SdlWindowTest, WindowDrawsTheViewAndCapturesIt) {
  ASSERT_EQ(Screen::width(), 1280);
  ASSERT_EQ(Screen::height(), 720);
  auto* root = GameObject::Create("ui");
  root->AddComponent<Canvas>();
  auto sprite = Sprite::Whole(HalvesTexture());
  auto place = [&](const char* name, Vector2 at, Vector2 size) {
    auto* o = GameObject::Create(name, root);
    o->transform().SetAnchoredPosition(at);
    o->transform().SetSizeDelta(size);
    return o;
  };
  // 1280 x 720 shows the canvas at 2/3: canvas (x, y) lands at (640 + x * 2/3, 360 - y * 2/3) from the top.
  place("green", {-600, 300}, {300, 150})->AddComponent<Image>()->SetColor(Color(0, 1, 0));
  auto* mirrored = place("mirrored", {300, 300}, {384, 192})->AddComponent<Image>();
  mirrored->SetSprite(sprite);
  mirrored->rectTransform().SetLocalScale({-1, 1, 1});
  auto* text = place("label", {0, -200}, {600, 120})->AddComponent<Text>();
  text->SetText("准备战斗");
  text->SetFontSize(72);
  text->SetAlignment(TextAnchor::MiddleCenter);
  Graphics::RenderFrame();
  const Picture p(Platform::renderer()->CapturePng({0, 0, 1280, 720}));
  ASSERT_TRUE(p.ok());
  ASSERT_EQ(p.width(), 1280);
  ExpectNear(p.At(240, 160), {0, 255, 0}, "green");
  ExpectNear(p.At(380, 160), {0, 0, 0}, "right of green");
  ExpectNear(p.At(780, 160), {0, 0, 255}, "mirrored left");
  ExpectNear(p.At(940, 160), {255, 0, 0}, "mirrored right");
  // The label: x 440..840, rows 453..533.
  EXPECT_GT(p.Bright(440, 453, 400, 80), 500);
  EXPECT_EQ(p.Bright(0, 560, 1280, 160), 0);
}

TEST_F(SdlWindowTest, MouseAndKeysBecomeEngineInput) {
  Input::TakeEvents();
  SDL_Event e{};
  e.type = SDL_MOUSEBUTTONDOWN;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.x = 100;
  e.button.y = 20;
  SDL_PushEvent(&e);
  e = {};
  e.type = SDL_TEXTINPUT;
  std::snprintf(e.text.text, sizeof e.text.text, "%s", "好");
  SDL_PushEvent(&e);
  e = {};
  e.type = SDL_KEYDOWN;
  e.key.keysym.sym = SDLK_BACKSPACE;
  SDL_PushEvent(&e);
  Input::Poll();
  bool down = false, typed = false, key = false;
  for (const InputEvent& event : Input::TakeEvents()) {
    if (event.kind == InputEvent::Kind::PointerDown) {
      down = true;
      // Window points from the top become screen pixels from the bottom.
      EXPECT_FLOAT_EQ(event.position.x, 100);
      EXPECT_FLOAT_EQ(event.position.y, 700);
      EXPECT_FALSE(event.touch);
    }
    if (event.kind == InputEvent::Kind::Text) typed = event.text == "好";
    if (event.kind == InputEvent::Kind::Key) key = event.key == KeyCode::Backspace;
  }
  EXPECT_TRUE(down);
  EXPECT_TRUE(typed);
  EXPECT_TRUE(key);
}

TEST(PlatformTest, HeadlessNeedsNoDisplayAndAMissingDisplayFallsBack) {
  PlatformOptions options;
  options.headless = true;
  EXPECT_FALSE(Platform::Start(options));
  ASSERT_NE(Platform::renderer(), nullptr);
  EXPECT_EQ(Graphics::renderer(), Platform::renderer());
  EXPECT_FALSE(Platform::windowed());
  // A window asked for where no video driver can start: headless, not a crash.
  setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
  options.headless = false;
  EXPECT_FALSE(Platform::Start(options));
  EXPECT_NE(Platform::renderer(), nullptr);
  Platform::Stop();
  EXPECT_EQ(Graphics::renderer(), nullptr);
}

}  // namespace
}  // namespace engine
