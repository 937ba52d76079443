// The main of every test program: each case ends on a clean engine (Engine::Shutdown, which
// resets every static registry that joined the ResetRegistry), so cases hold in any order and
// a fixture never lists resets of its own.
#include <gtest/gtest.h>

#include "engine/core/application.h"
#include "engine/core/engine.h"

namespace {

class CleanEngineAfterEachCase : public ::testing::EmptyTestEventListener {
  void OnTestEnd(const ::testing::TestInfo&) override { engine::Engine::Shutdown(); }
};

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  engine::Application::SetStrictStart(true);
  ::testing::UnitTest::GetInstance()->listeners().Append(new CleanEngineAfterEachCase);
  return RUN_ALL_TESTS();
}
