/*
 * Gives slot tests a concrete view, a pet maker and a fixture. SetUp fixes the frame step and
 * prepares resources, log and canvas; MakeSlot then builds, places and fills a view, and Tweens
 * moves time on by running engine frames.
 */
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "client/content/ko_loader.h"
#include "client/pages/common/slot_base.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/memory_log_sink.h"
#include "engine/core/time.h"
#include "engine/resources/resources.h"
#include "engine/tween/tweens.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"

namespace common::testing {

// The smallest view a test can derive from the base: it shows the shown numbers only.
class ProbeSlot : public SlotBase {
 public:
  explicit ProbeSlot(engine::GameObject* parent) : parent_(parent) {}

  void Init(std::int32_t i, ui::UIBase*) override {
    index = i;
    BuildView(parent_);
  }
  void Refresh(const _Pet* shown) override {
    // Null drops the pet and hides the view; the number texts are not redrawn.
    if (!shown) {
      pet.reset();
      SetActive(false);
      return;
    }
    // The view holds its own copy, so changes to its shown numbers leave the caller's pet alone.
    pet = *shown;
    SetActive(true);
    ShowAttack();
    ShowHealth();
  }
  void Faint() override {
    ++faints;
    SlotBase::Faint();
  }

  int faints = 0;

 private:
  engine::GameObject* parent_;
};

// Temporary and permanent values start equal, so a test can tell which of them an operation
// changed.
inline _Pet MakePet(const std::string& guid, std::uint32_t id, std::uint32_t atk, std::uint32_t health) {
  _Pet pet;
  pet.set_guid(guid);
  pet.set_id(id);
  pet.set_tmpatk(atk);
  pet.set_tmphealth(health);
  pet.set_atk(atk);
  pet.set_health(health);
  pet.set_level(1);
  return pet;
}

// Slot views on the build's real "UI/item_game" under one canvas, on a log the test reads.
class SlotFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // Matches the step that Tweens counts with, so one frame is 0.02 s in both.
    engine::Time::SetFixedStep(0.02f);
    engine::Resources::SetRoot(PAWARENA_RESOURCES_DIR);
    log = std::make_shared<engine::MemoryLogSink>();
    engine::Log::AddSink(log);
    content::KoLoader::Instance();
    canvas = engine::GameObject::Create("Canvas");
    canvas->AddComponent<engine::Canvas>();
  }
  void TearDown() override {
    engine::Log::RemoveSink(log);
  }

  std::unique_ptr<ProbeSlot> MakeSlot(std::int32_t index, engine::Vector3 home, const _Pet* pet) {
    auto slot = std::make_unique<ProbeSlot>(canvas);
    slot->Init(index, nullptr);
    // EXPECT rather than ASSERT, which cannot be used in a function that returns a value.
    EXPECT_NE(slot->goRoot, nullptr) << "UI/item_game is missing";
    slot->InitPos(home);
    slot->Refresh(pet);
    return slot;
  }

  static void Tweens(float seconds) {
    // Rounds up to whole frames: 0.05 s runs 3 of them, at 0, 0.02 and 0.04.
    for (float t = 0; t < seconds; t += 0.02f) engine::Engine::RunFrame();
  }

  std::shared_ptr<engine::MemoryLogSink> log;
  engine::GameObject* canvas = nullptr;
};

}  // namespace common::testing
