/*
 * Checks when component callbacks run and how the object tree behaves, using only the public
 * interface. A probe component appends each callback to one shared list; a test then changes the
 * tree, runs frames by hand and compares the list with the expected sequence. Clearing the list
 * midway limits a comparison to the calls made after that point. Tree shape, lookups and
 * persistence are checked directly on the objects.
 */
#include "engine/core/game_object.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/time.h"

namespace engine {
namespace {

// One list for all probes, so the order between different components can be seen, not just the
// order within one.
std::vector<std::string> g_calls;

// Logs each lifecycle callback as "tag.Callback". The separate update counter lets a test count
// ticks without searching the list.
class Probe : public Component {
 public:
  explicit Probe(std::string tag = "p") : tag_(std::move(tag)) {}
  int updates = 0;

 protected:
  void Awake() override { g_calls.push_back(tag_ + ".Awake"); }
  void OnEnable() override { g_calls.push_back(tag_ + ".OnEnable"); }
  void Start() override { g_calls.push_back(tag_ + ".Start"); }
  void Update() override {
    ++updates;
    g_calls.push_back(tag_ + ".Update");
  }
  void OnDisable() override { g_calls.push_back(tag_ + ".OnDisable"); }
  void OnDestroy() override { g_calls.push_back(tag_ + ".OnDestroy"); }

 private:
  std::string tag_;
};

class GameObjectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The list is global and outlives a test, so entries from an earlier one would break the exact
    // comparisons.
    g_calls.clear();
    Time::SetFixedStep(0.02f);
  }
};

using Calls = std::vector<std::string>;

TEST_F(GameObjectTest, AwakeAndEnableRunInsideAddComponentStartWaitsForNextFrame) {
  auto* object = GameObject::Create("a");
  object->AddComponent<Probe>("a");
  EXPECT_EQ(g_calls, (Calls{"a.Awake", "a.OnEnable"}));
  g_calls.clear();
  // Two frames show that Start comes once, just before the first Update, and is not repeated in
  // the second.
  Engine::RunFrame();
  Engine::RunFrame();
  EXPECT_EQ(g_calls, (Calls{"a.Start", "a.Update", "a.Update"}));
}

TEST_F(GameObjectTest, ComponentOnInactiveObjectAwakesAtFirstActivation) {
  auto* parent = GameObject::Create("parent");
  // Deactivated before the child exists, so the child is inactive through its parent while its own
  // flag stays on.
  parent->SetActive(false);
  auto* child = GameObject::Create("child", parent);
  auto* probe = child->AddComponent<Probe>("c");
  EXPECT_TRUE(g_calls.empty());
  EXPECT_FALSE(child->activeInHierarchy());
  Engine::RunFrame();
  EXPECT_EQ(probe->updates, 0);

  parent->SetActive(true);
  EXPECT_EQ(g_calls, (Calls{"c.Awake", "c.OnEnable"}));
  // A second off and on brings OnDisable and OnEnable but no second Awake.
  parent->SetActive(false);
  parent->SetActive(true);
  EXPECT_EQ(g_calls, (Calls{"c.Awake", "c.OnEnable", "c.OnDisable", "c.OnEnable"}));
}

TEST_F(GameObjectTest, DisabledComponentGetsNoUpdate) {
  auto* probe = GameObject::Create("a")->AddComponent<Probe>("a");
  // Disabled before any frame has run, so Start is held back as well: in the final list it follows
  // the second OnEnable.
  probe->SetEnabled(false);
  Engine::RunFrame();
  EXPECT_EQ(probe->updates, 0);
  probe->SetEnabled(true);
  Engine::RunFrame();
  EXPECT_EQ(probe->updates, 1);
  EXPECT_EQ(g_calls, (Calls{"a.Awake", "a.OnEnable", "a.OnDisable", "a.OnEnable", "a.Start", "a.Update"}));
}

TEST_F(GameObjectTest, UpdatesRunInCreationOrder) {
  auto* first = GameObject::Create("first");
  auto* second = GameObject::Create("second");
  // Attached in the reverse order of the objects' creation, which proves that updates follow the
  // creation of the components, not of their objects.
  second->AddComponent<Probe>("2");
  first->AddComponent<Probe>("1");
  Engine::RunFrame();
  // Drops the Start calls of the first frame, leaving only Update entries to compare.
  g_calls.clear();
  Engine::RunFrame();
  EXPECT_EQ(g_calls, (Calls{"2.Update", "1.Update"}));
}

TEST_F(GameObjectTest, DestroyTakesEffectAtEndOfFrame) {
  auto* object = GameObject::Create("doomed");
  GameObject::Create("child", object)->AddComponent<Probe>("c");
  object->AddComponent<Probe>("o");
  g_calls.clear();
  GameObject::Destroy(object);
  EXPECT_EQ(GameObject::FindRoot("doomed"), nullptr);  // marked, no longer found
  EXPECT_TRUE(object->isDestroying());
  EXPECT_NE(object->Find("child"), nullptr);  // but still there until the end of the frame
  Engine::RunFrame();
  EXPECT_EQ(Engine::sceneRoots().size(), 0u);
  // The parent's calls come first although the child's probe was attached earlier: destruction
  // goes down the tree, and each object gets OnDisable before OnDestroy.
  Calls expected{"o.OnDisable", "o.OnDestroy", "c.OnDisable", "c.OnDestroy"};
  // The frame's updates ran before the destroy at its end.
  Calls destroys;
  for (auto& call : g_calls) {
    if (call.find("Destroy") != std::string::npos || call.find("Disable") != std::string::npos)
      destroys.push_back(call);
  }
  EXPECT_EQ(destroys, expected);
}

TEST_F(GameObjectTest, FindBySlashPathAndSiblingOrder) {
  auto* root = GameObject::Create("root");
  auto* panel = GameObject::Create("panel", root);
  auto* a = GameObject::Create("a", panel);
  auto* b = GameObject::Create("b", panel);
  auto* c = GameObject::Create("c", panel);
  EXPECT_EQ(root->Find("panel/b"), b);
  EXPECT_EQ(root->Find("panel/missing"), nullptr);
  EXPECT_EQ(root->Find("panel"), panel);

  // The order goes from a, b, c to c, a, b, then to c, b, a once a is moved last.
  c->SetAsFirstSibling();
  EXPECT_EQ(panel->GetChild(0), c);
  a->SetAsLastSibling();
  EXPECT_EQ(panel->GetChild(2), a);
  EXPECT_EQ(b->GetSiblingIndex(), 1);
  // An index past the end is clamped to the last place, giving c, a, b.
  b->SetSiblingIndex(99);
  EXPECT_EQ(panel->GetChild(2), b);

  // The object leaves the panel and lands behind it as the root's second child.
  a->SetParent(root);
  EXPECT_EQ(root->childCount(), 2);
  EXPECT_EQ(root->GetChild(1), a);
  EXPECT_EQ(a->parent(), root);
}

TEST_F(GameObjectTest, QuitDestroysPersistentObjectsToo) {
  auto* keeper = GameObject::Create("keeper");
  keeper->AddComponent<Probe>("k");
  keeper->DontDestroyOnLoad();
  GameObject::Create("scene")->AddComponent<Probe>("s");
  EXPECT_TRUE(keeper->isPersistent());

  // Takes the scene's roots only; the persistent object must still be found by name afterwards.
  Engine::DestroySceneRoots();
  EXPECT_EQ(GameObject::FindRoot("keeper"), keeper);
  EXPECT_EQ(GameObject::FindRoot("scene"), nullptr);

  g_calls.clear();
  Engine::Quit();
  // After Quit the frame call returns false, and by then the persistent probe has received its
  // OnDestroy as the last call of all.
  EXPECT_FALSE(Engine::RunFrame());
  EXPECT_EQ(g_calls.back(), "k.OnDestroy");
  EXPECT_TRUE(Engine::hasQuit());
  EXPECT_EQ(Engine::persistentRoots().size(), 0u);
}

TEST_F(GameObjectTest, TypedComponentLookup) {
  auto* root = GameObject::Create("root");
  auto* child = GameObject::Create("child", root);
  auto* probe = child->AddComponent<Probe>();
  // A plain lookup stays on the object itself; only the InChildren form goes down to the child.
  EXPECT_EQ(root->GetComponent<Probe>(), nullptr);
  EXPECT_EQ(root->GetComponentInChildren<Probe>(), probe);
  child->SetActive(false);
  EXPECT_EQ(root->GetComponentInChildren<Probe>(), nullptr);
  EXPECT_EQ(root->GetComponentInChildren<Probe>(true), probe);
}

}  // namespace
}  // namespace engine

namespace engine {
namespace {

// Overrides Start but not Update, so it has no work after its first frame.
class StartOnly : public Component {
 public:
  int starts = 0;

 protected:
  void Start() override { ++starts; }
};

TEST_F(GameObjectTest, ComponentsWithoutUpdateStartOnceAndLeaveTheUpdateList) {
  auto* object = GameObject::Create("o");
  auto* quiet = object->AddComponent<StartOnly>();
  auto* busy = object->AddComponent<Probe>("b");
  for (int i = 0; i < 3; ++i) Engine::RunFrame();
  EXPECT_EQ(quiet->starts, 1);
  EXPECT_EQ(busy->updates, 3);
  // Still an ordinary component: disabling, destroying and later updates of others work.
  quiet->SetEnabled(false);
  // Removes one component while its object and the neighbouring probe live on; the probe's count
  // goes from 3 to 4 in the next frame.
  GameObject::Destroy(quiet);
  Engine::RunFrame();
  EXPECT_EQ(object->GetComponent<StartOnly>(), nullptr);
  EXPECT_EQ(busy->updates, 4);
}

}  // namespace
}  // namespace engine
