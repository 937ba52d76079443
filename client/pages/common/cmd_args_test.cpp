/*
 * Exercises the path from argument text to typed fields, and from a received message to a runnable
 * record. Well-formed texts are checked field by field, then a table of malformed ones must each
 * be refused with a reason. The last test drives the same parser through RecordCmdStruct::From,
 * which rewrites empty objects before parsing.
 */
#include "client/pages/common/cmd_args.h"

#include <gtest/gtest.h>

#include "client/pages/common/record_cmd_struct.h"

namespace common {
namespace {

TEST(CmdArgs, ReadsEveryKeyAndLeavesMissingOnesEmpty) {
  // The negative `num` shows that the fields are signed, and the nested `extra` object that an
  // unknown key may hold a whole structure.
  auto args = CmdArgs::Parse(R"({"from":"a1","to":"b2","preindex":2,"curindex":4,"num":-3,"shieldnum":5,
      "times":1,"slot":3,"targets":["x","-88"],"effs":[[12,9005,2],[4,1]],"extra":{"ignored":true}})");
  // The assertion ends the test here on a failed parse, since reading through an empty optional is
  // undefined.
  ASSERT_TRUE(args);
  EXPECT_EQ(args->from, "a1");
  EXPECT_EQ(args->to, "b2");
  EXPECT_EQ(args->preindex, 2);
  EXPECT_EQ(args->curindex, 4);
  EXPECT_EQ(args->num, -3);
  EXPECT_EQ(args->shieldnum, 5);
  EXPECT_EQ(args->times, 1);
  EXPECT_EQ(args->slot, 3);
  EXPECT_EQ(args->targets, (std::vector<std::string>{"x", "-88"}));
  EXPECT_EQ(args->effs, (std::vector<std::vector<std::int32_t>>{{12, 9005, 2}, {4, 1}}));
  EXPECT_FALSE(args->pet);

  auto empty = CmdArgs::Parse("{}");
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->from, "");
  EXPECT_EQ(empty->num, 0);
  EXPECT_TRUE(empty->targets.empty());
  EXPECT_TRUE(empty->effs.empty());
}

TEST(CmdArgs, PetKeysMatchInAnyCaseButTopLevelKeysExactly) {
  // Key spellings are mixed on purpose inside `pet` and its shield. The outer "Num":9 counts as an
  // unknown key, so `num` stays at its default 0.
  auto args = CmdArgs::Parse(R"({"pet":{"GUID":"p7","Id":1001,"name":"猫","TmpAtk":4,"tmphealth":6,"Slot":2,
      "camp":1,"Shield":{"Num":0,"TIMES":2},"unknown":"x"},"Num":9})");
  ASSERT_TRUE(args);
  ASSERT_TRUE(args->pet);
  EXPECT_EQ(args->pet->guid(), "p7");
  EXPECT_EQ(args->pet->id(), 1001u);
  EXPECT_EQ(args->pet->name(), "猫");
  EXPECT_EQ(args->pet->tmpatk(), 4u);
  EXPECT_EQ(args->pet->tmphealth(), 6u);
  EXPECT_EQ(args->pet->slot(), 2u);
  EXPECT_EQ(args->pet->camp(), 1u);
  EXPECT_EQ(args->pet->shield().times(), 2u);
  EXPECT_EQ(args->num, 0) << "\"Num\" is not \"num\"";
}

TEST(CmdArgs, EmptyObjectsReadAsEmptyLists) {
  // The replacement reaches nested values too: the second entry of `effs` becomes an empty list
  // and is not dropped, so the outer list keeps two entries.
  EXPECT_EQ(CmdArgs::EmptyObjectsAsLists(R"({"targets":{},"effs":[[12,9002],{}]})"),
            R"({"targets":[],"effs":[[12,9002],[]]})");
  auto args = CmdArgs::Parse(CmdArgs::EmptyObjectsAsLists(R"({"from":"a","targets":{},"effs":[[12,9002],{}]})"));
  ASSERT_TRUE(args);
  EXPECT_TRUE(args->targets.empty());
  ASSERT_EQ(args->effs.size(), 2u);
  EXPECT_TRUE(args->effs[1].empty());
  // Unreplaced, an object where a list belongs does not parse.
  EXPECT_FALSE(CmdArgs::Parse(R"({"targets":{}})"));
}

TEST(CmdArgs, RefusesWhatDoesNotFit) {
  struct Case {
    const char* json;
    const char* why;
  };
  // Each row breaks one rule. For example, 2147483648 is one more than the largest 32-bit signed
  // value, and a pet id of -1 cannot fit an unsigned field.
  const Case cases[] = {
      {"", "empty"},
      {"{\"from\":", "cut short"},
      {"[1,2]", "not an object"},
      {R"({"num":"3"})", "a number as text"},
      {R"({"num":2147483648})", "beyond 32 bits"},
      {R"({"num":1.5})", "not whole"},
      {R"({"from":7})", "a guid as a number"},
      {R"({"targets":[1]})", "a target that is not text"},
      {R"({"effs":[1,2]})", "an entry that is not a list"},
      {R"({"effs":[["x"]]})", "a value that is not a number"},
      {R"({"pet":[]})", "a pet that is not an object"},
      {R"({"pet":{"id":-1}})", "a negative id"},
      {R"({"pet":{"guid":3}})", "a pet guid as a number"},
  };
  for (const auto& c : cases) {
    // A fresh string for each row keeps the message of an earlier refusal from satisfying the
    // check.
    std::string error;
    EXPECT_FALSE(CmdArgs::Parse(c.json, &error)) << c.why;
    EXPECT_FALSE(error.empty()) << c.why;
  }
}

TEST(RecordCmdStruct, FromAReceivedCommand) {
  RecordCmd data;
  data.set_cmd("skill");
  data.set_args(R"({"from":"a","targets":{},"effs":[[4,1]]})");
  auto record = RecordCmdStruct::From(data);
  ASSERT_TRUE(record);
  EXPECT_EQ(record->cmd, "skill");
  EXPECT_EQ(record->HandlerKey(), "cmd_skill");
  EXPECT_EQ(record->state, CmdState::Wait);
  // Parsing works on a rewritten copy, so the stored message still holds "{}" where the parsed
  // targets are an empty list.
  EXPECT_EQ(record->data.args(), data.args()) << "the message is kept as received";
  EXPECT_TRUE(record->args.targets.empty());

  data.set_args("not json");
  std::string error;
  EXPECT_FALSE(RecordCmdStruct::From(data, &error));
  EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace common
