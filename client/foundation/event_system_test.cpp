/*
 * Drives the event bus through its static calls and checks which handlers ran and in what order.
 * Most tests let handlers append to the fixture's log or raise a local counter, then compare the
 * result after a dispatch. Several handlers change the bus or throw while they run, which tests
 * that a dispatch keeps to the list it began with.
 */
#include "client/foundation/event_system.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace foundation {
namespace {

class Listener {
 public:
  // Must be set before an event arrives, as OnEvent writes through it without a null test.
  std::vector<std::string>* log = nullptr;
  std::string tag;
  void OnEvent(EventParams p) { log->push_back(tag + ":" + p.name); }
};

class EventSystemTest : public ::testing::Test {
 protected:
  std::vector<std::string> calls;
};

TEST_F(EventSystemTest, DispatchOfAnUnknownNameDoesNothingAndCreatesNoEntry) {
  EventSystem::Dispatch("nobody");
  EXPECT_FALSE(EventSystem::HasEntry("nobody"));
}

TEST_F(EventSystemTest, RemoveOfAnUnknownNameLeavesAnEmptyEntry) {
  Listener a{&calls, "a"};
  EventSystem::RemoveListener("x", EventDispatcher(&a, &Listener::OnEvent));
  EXPECT_TRUE(EventSystem::HasEntry("x"));
  // The entry left by the removal has a null list, so Execute returns before it builds any
  // parameters.
  EventSystem::Dispatch("x");
  EXPECT_TRUE(calls.empty());
}

TEST_F(EventSystemTest, SameMethodOnSameObjectIsOneHandler) {
  Listener a{&calls, "a"}, b{&calls, "b"};
  EventSystem::AddListener("e", EventDispatcher(&a, &Listener::OnEvent));
  EventSystem::AddListener("e", EventDispatcher(&b, &Listener::OnEvent));
  EventSystem::AddListener("e", EventDispatcher(&a, &Listener::OnEvent));
  EventSystem::Dispatch("e");
  EXPECT_EQ(calls, (std::vector<std::string>{"a:e", "b:e", "a:e"}));

  calls.clear();
  // A freshly made delegate of the same method removes one (the last) occurrence.
  EventSystem::RemoveListener("e", EventDispatcher(&a, &Listener::OnEvent));
  EventSystem::Dispatch("e");
  // Taking out the first match instead would leave b ahead of a.
  EXPECT_EQ(calls, (std::vector<std::string>{"a:e", "b:e"}));
}

TEST_F(EventSystemTest, LambdasAreEqualOnlyToTheirCopies) {
  int n = 0;
  EventDispatcher handler = [&](EventParams) { ++n; };
  EventSystem::AddListener("e", handler);
  // A delegate built from a function object takes a new serial number, so this one matches nothing
  // and n still reaches 1. A copy keeps its serial, which is why removing `handler` below works.
  EventSystem::RemoveListener("e", [&](EventParams) { ++n; });  // another lambda
  EventSystem::Dispatch("e");
  EXPECT_EQ(n, 1);
  EventSystem::RemoveListener("e", handler);
  EventSystem::Dispatch("e");
  EXPECT_EQ(n, 1);
}

TEST_F(EventSystemTest, OffEndsOldHandlersAndANewListStartsFresh) {
  int old = 0, fresh = 0;
  EventSystem::AddListener("e", [&](EventParams) { ++old; });
  EventSystem::Off("e");
  EXPECT_FALSE(EventSystem::HasEntry("e"));
  // Off erased the map node, so this call creates a new one with an empty list.
  EventSystem::AddListener("e", [&](EventParams) { ++fresh; });
  EventSystem::Dispatch("e");
  EXPECT_EQ(old, 0);
  EXPECT_EQ(fresh, 1);
}

TEST_F(EventSystemTest, ChangesDuringADispatchTakeEffectAtTheNextOne) {
  EventDispatcher late = [&](EventParams) { calls.push_back("late"); };
  EventDispatcher second = [&](EventParams) { calls.push_back("second"); };
  EventSystem::AddListener("e", [&](EventParams) {
    calls.push_back("first");
    EventSystem::AddListener("e", late);
    EventSystem::RemoveListener("e", second);  // its turn has not come: still called now
  });
  EventSystem::AddListener("e", second);
  // The dispatch walks [first, second]. Meanwhile the first handler turns the stored list into
  // [first, second, late] and then [first, late].
  EventSystem::Dispatch("e");
  EXPECT_EQ(calls, (std::vector<std::string>{"first", "second"}));
  calls.clear();
  // Leaves [first]. That handler adds `late` again in the dispatch below, but again too late to be
  // called in it.
  EventSystem::RemoveListener("e", late);
  EventSystem::Dispatch("e");
  EXPECT_EQ(calls, (std::vector<std::string>{"first"}));
}

TEST_F(EventSystemTest, HandlerOffingItsOwnEventDuringDispatchIsSafe) {
  EventSystem::AddListener("e", [&](EventParams) {
    calls.push_back("a");
    EventSystem::Off("e");
  });
  EventSystem::AddListener("e", [&](EventParams) { calls.push_back("b"); });
  EventSystem::Dispatch("e");
  // Off erases the map node while "a" runs; "b" is still called because Dispatch works on its own
  // copy of the entry.
  EXPECT_EQ(calls, (std::vector<std::string>{"a", "b"}));
  EventSystem::Dispatch("e");
  EXPECT_EQ(calls.size(), 2u) << "both handlers are off from the next dispatch";
}

TEST_F(EventSystemTest, ThrowingHandlerEndsTheDispatchAndReachesTheCaller) {
  EventSystem::AddListener("e", [&](EventParams) { throw std::runtime_error("bad"); });
  EventSystem::AddListener("e", [&](EventParams) { calls.push_back("after"); });
  // Execute catches nothing, so the error leaves its loop before the second handler's turn.
  EXPECT_THROW(EventSystem::Dispatch("e"), std::runtime_error);
  EXPECT_TRUE(calls.empty());
}

TEST_F(EventSystemTest, PayloadAndNameReachTheHandler) {
  std::string got;
  EventSystem::AddListener("NETWORK_DISCONNECT",
                           [&](EventParams p) { got = p.name + "=" + std::to_string(std::any_cast<int>(p.args)); });
  // The 7 is stored in the std::any as an int, and the any_cast in the handler must name exactly
  // that type or it throws.
  EventSystem::Dispatch("NETWORK_DISCONNECT", 7);
  EXPECT_EQ(got, "NETWORK_DISCONNECT=7");
}

}  // namespace
}  // namespace foundation
