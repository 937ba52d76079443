/*
 * Drives the hat and background shops as a player and a server would: a test feeds in a record of
 * owned ids, worn ids and points, opens a page, clicks offers and checks labels, highlights,
 * buttons and toasts. The two directions take different routes. What a page sends crosses a real
 * loopback connection and is read back from the server's recorded frames, while records and
 * answers are handed straight to NetworkBridge and take effect at once. Where a purchase or a wear
 * succeeds, the new record must be fed in before the answer, because the page redraws from that
 * record when the answer comes.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "client/config/table_manager.h"
#include "client/foundation/loom.h"
#include "client/foundation/timer.h"
#include "client/net/network_bridge.h"
#include "client/net/protocol.h"
#include "client/net/test_server.h"
#include "client/net/zo_network.h"
#include "client/pages/lobby/game_bg.h"
#include "client/pages/lobby/game_hat.h"
#include "client/pages/lobby/lobby_test_support.h"
#include "client/session/data_manager.h"
#include "client/ui/ui_panle_name.h"
#include "client/ui/ui_test_support.h"
#include "client/ui/ui_widgets.h"
#include "engine/resources/sprite.h"
#include "engine/ui/image.h"
#include "engine/ui/raw_image.h"
#include "wire/Player.pb.h"

namespace lobby {
namespace {

using net::loopback::TestServer;
using ui::UIManager;
using ui::UIPanleName;

// The two cosmetics pages on their real views and the shipped tables, connected to a loopback
// server that records what the client sends; the server's answers are fed in directly.
class CosmeticsPagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::RegisterPagesOnRealViews();
    config::TableManager::Instance()->Init();
    session::DataManager::Instance()->Init();  // the record's handler; no login object
    session::LoginImpl::SetCurrent(nullptr);
    // The session is a singleton that outlives a test, so a record left by an earlier one would
    // show up here as owned offers and a balance. The first test needs it empty.
    session::DataManager::Instance()->playerData->charSkins.Clear();
    ASSERT_EQ(testing::ConnectToLoopback(server_.port()), 0);
    // Sent and SentSoFar read connection 0, so the server must have accepted the client before a
    // test begins.
    ASSERT_TRUE(server_.WaitForConnections(1));
  }
  void TearDown() override {
    net::ZoNetwork::Instance()->Close();
    // Comes after the close, so that it also covers work queued while the connection was closing.
    foundation::Loom::Drain();
  }

  // Feeds in a whole record as if the server had sent it. Each call states everything owned, not a
  // change: to add hat 3002 to 3001, a test passes both. The leading :: below picks the protobuf
  // message, since the plain name means this function here.
  static void Skins(std::vector<std::uint32_t> hats, std::uint32_t curhat, std::vector<std::uint32_t> bgs,
                    std::uint32_t curbg, std::uint32_t points) {
    ::Skins skins;
    for (auto id : hats) skins.add_hats(id);
    for (auto id : bgs) skins.add_backgrounds(id);
    skins.set_curhat(curhat);
    skins.set_curbg(curbg);
    skins.set_points(points);
    net::NetworkBridge::Receive(net::Protocol::S2C_SKINS, 0, net::NetworkBridge::Encode(skins));
  }
  // An answer without a body; the tests use code 0 for success and 1 for a refusal.
  static void Answer(std::uint32_t id, int code) { net::NetworkBridge::Receive(id, code, {}); }

  // The frame run after opening lets any work that the page put off until the next frame happen
  // before the test looks at it.
  template <typename Page>
  static Page* Open(const char* key) {
    auto* page = UIManager::Instance()->OpenPage<Page>(key);
    engine::Engine::RunFrame();
    return page;
  }
  // The index is the offer's place in the list counted from 0, not its id: in the shipped table
  // item 0 of the hats is 3001 and item 7 is 3008.
  static engine::GameObject* Item(CosmeticsPage* page, int i) {
    return page->gameObject->Find("bg/_scroll/view/content")->GetChild(i);
  }
  static bool Selected(CosmeticsPage* page, int i) { return Item(page, i)->Find("select")->activeSelf(); }
  static std::string Label(CosmeticsPage* page, int i) { return ui::GetLabel(Item(page, i)->Find("txt")); }
  // Takes the last child under mPop as the newest toast and gives an empty string when there is
  // none. Earlier toasts may still be there, which is why Toasts exists to count them.
  static std::string Toast() {
    auto* pop = UIManager::Instance()->mPop;
    return pop->childCount() ? ui::GetLabel(pop->GetChild(pop->childCount() - 1)) : "";
  }
  // The comparison binds tighter than +=, so each toast with exactly this text adds 1.
  static int Toasts(const std::string& text) {
    auto* pop = UIManager::Instance()->mPop;
    int n = 0;
    for (int i = 0; i < pop->childCount(); ++i) n += ui::GetLabel(pop->GetChild(i)) == text;
    return n;
  }
  // A mask page that cannot be found counts as not shown, the same as one that is closed.
  static bool MaskShown() {
    auto* mask = UIManager::Instance()->Find(UIPanleName::comm_mask);
    return mask && mask->isOpening;
  }
  // Waits at most five seconds for n frames and then returns whatever was recorded, which can be
  // fewer or more. Callers check the size before they index.
  std::vector<net::loopback::ClientFrame> Sent(std::size_t n) {
    server_.WaitForFrames(0, n, std::chrono::seconds(5));
    return server_.Frames(0);
  }
  // Checks that nothing more arrives, which can only be done by waiting. It asks for one frame
  // beyond those already there and allows 50 ms: with nothing sent it waits for a first frame,
  // times out and returns 0, while a stray frame makes the result 1.
  std::size_t SentSoFar() {
    server_.WaitForFrames(0, server_.FrameCount(0) + 1, std::chrono::milliseconds(50));
    return server_.FrameCount(0);
  }
  // A body that does not parse fails the test through EXPECT_TRUE but does not stop it, so the
  // caller's own comparison still runs.
  static std::uint32_t SentId(const net::loopback::ClientFrame& frame) {
    ::SkinChange change;
    EXPECT_TRUE(change.ParseFromArray(frame.body.data(), static_cast<int>(frame.body.size())));
    return change.id();
  }

  // Members are built in this order and destroyed in reverse, so the UI fixture is up before the
  // server starts and is still there when it goes.
  ui::testing::UIFixture ui_;
  TestServer server_;
};

TEST_F(CosmeticsPagesTest, WithNoSkinsYetEveryOfferIsPlainAndTheBalanceIsZero) {
  // One set of checks serves both pages. The type is the value of Type() that marks a page's rows
  // in the shop table: 2 for the hats, 1 for the backgrounds.
  struct Case {
    const char* key;
    int type;
    const char* initLog;
  };
  for (const Case& c :
       {Case{UIPanleName::game_hat, 2, " Gamehat Init"}, Case{UIPanleName::game_bg, 1, " GameShop Init"}}) {
    SCOPED_TRACE(c.key);
    auto* page = Open<CosmeticsPage>(c.key);
    ASSERT_NE(page, nullptr);
    // A widget entry pairs a path in the view with the address of the member it fills, so a member
    // that is still null means the path was not found in the real view.
    for (const auto& widget : page->Widgets()) EXPECT_NE(*widget.member, nullptr) << widget.path;
    EXPECT_TRUE(ui_.log->Contains(c.initLog));
    // The expected prices are gathered in table order, so the comparison below also fails if the
    // page sorts its offers or lets in rows of another type.
    std::vector<int> costs;
    for (const auto& row : config::TableManager::Instance()->Config().TbShop().DataList()) {
      if (row.Type() == c.type) costs.push_back(row.Cost());
    }
    auto* content = page->gameObject->Find("bg/_scroll/view/content");
    // Fatal on a mismatch, because the loop below uses the item index to read costs.
    ASSERT_EQ(content->childCount(), static_cast<int>(costs.size()));
    for (int i = 0; i < content->childCount(); ++i) {
      EXPECT_EQ(Label(page, i), "") << i;
      EXPECT_FALSE(Selected(page, i)) << i;
      EXPECT_EQ(ui::GetLabel(Item(page, i)->Find("star/txt")), std::to_string(costs[static_cast<std::size_t>(i)]));
    }
    EXPECT_EQ(ui::GetLabel(page->txt_star), "0");
    // A second open redraws the same items; nothing is appended.
    UIManager::Instance()->ClosePage(c.key);
    Open<CosmeticsPage>(c.key);
    // The pointer was fetched before the close, so this also relies on the page keeping its view
    // and not building a new one.
    EXPECT_EQ(content->childCount(), static_cast<int>(costs.size()));
    UIManager::Instance()->ClosePage(c.key);
  }
}

TEST_F(CosmeticsPagesTest, ClickingShowsChangeForOwnedOffersAndBuyForTheOthers) {
  // Ids follow the items here, so item 0 (3001) is owned and worn, item 2 (3003) is owned only,
  // and the remaining hats are for sale.
  Skins({3001, 3003}, 3001, {4001}, 4001, 100);
  auto* hat = Open<GameHat>(UIPanleName::game_hat);
  // The item indexes and the fixed 8 in the loop below depend on the table holding eight hats.
  ASSERT_EQ(hat->hatAll.size(), 8u);
  EXPECT_EQ(Label(hat, 0), "已装配");
  EXPECT_EQ(Label(hat, 2), "已购买");
  EXPECT_TRUE(Selected(hat, 0));
  EXPECT_EQ(ui::GetLabel(hat->txt_star), "100");
  // The change button's picture is 12077 when the clicked hat is the worn one and 12076 otherwise,
  // even for item 1, which is not owned and whose change button is hidden. The worn hat comes last
  // so that the picture is seen to switch.
  const struct {
    int index;
    bool owned;
    const char* changeSprite;
  } cases[] = {{1, false, "12076"}, {2, true, "12076"}, {0, true, "12077"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.index);
    ui::testing::Click(Item(hat, c.index));
    EXPECT_EQ(hat->curIndex, c.index);
    EXPECT_EQ(hat->curId, hat->hatAll[static_cast<std::size_t>(c.index)]->Id());
    EXPECT_EQ(hat->bt_buy->activeSelf(), !c.owned);
    EXPECT_EQ(hat->bt_change->activeSelf(), c.owned);
    // Checks all eight items, so a highlight left behind on the previously clicked one is caught
    // as well.
    for (int i = 0; i < 8; ++i) EXPECT_EQ(Selected(hat, i), i == c.index) << i;
    ASSERT_NE(hat->img_change->sprite(), nullptr);
    EXPECT_EQ(hat->img_change->sprite()->name(), c.changeSprite);
  }
  // Selecting an offer is local to the page: after three clicks the server has received nothing.
  EXPECT_EQ(SentSoFar(), 0u);
}

TEST_F(CosmeticsPagesTest, WearRequestsCarryTheClickedIdAndTheWornHatComesOffWithZero) {
  // Each page gets two owned offers, one worn and one that can be put on in its place.
  Skins({3001, 3003}, 3001, {4001, 4002}, 4001, 100);
  auto* hat = Open<GameHat>(UIPanleName::game_hat);
  ui::testing::Click(Item(hat, 0));  // the worn hat: take it off
  ui::testing::Click(hat->bt_change);
  EXPECT_TRUE(MaskShown());
  // The first request is still unanswered and its mask still up. This part checks only what is
  // sent, so the requests simply follow one another.
  ui::testing::Click(Item(hat, 2));
  ui::testing::Click(hat->bt_change);
  UIManager::Instance()->ClosePage(UIPanleName::game_hat);
  auto* bg = Open<GameBg>(UIPanleName::game_bg);
  ui::testing::Click(Item(bg, 1));
  ui::testing::Click(bg->bt_change);
  // Read in one go and compared in sending order: 0 for taking off the worn 3001, then 3003, then
  // background 4002.
  const auto sent = Sent(3);
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[0].id, net::Protocol::C2S_CHANGE_HAT);
  EXPECT_EQ(SentId(sent[0]), 0u);
  EXPECT_EQ(sent[1].id, net::Protocol::C2S_CHANGE_HAT);
  EXPECT_EQ(SentId(sent[1]), 3003u);
  EXPECT_EQ(sent[2].id, net::Protocol::C2S_CHANGE_BG);
  EXPECT_EQ(SentId(sent[2]), 4002u);

  // The server's record comes before its answer: the worn label and the highlight move.
  Skins({3001, 3003}, 3001, {4001, 4002}, 4002, 100);
  Answer(net::Protocol::C2S_CHANGE_BG, 0);
  EXPECT_FALSE(MaskShown());
  EXPECT_EQ(Label(bg, 0), "已购买");
  EXPECT_EQ(Label(bg, 1), "已装配");
  EXPECT_FALSE(Selected(bg, 0));
  EXPECT_TRUE(Selected(bg, 1));
  EXPECT_EQ(bg->curSelect, 1);
  // Background 4002 was already the clicked one and is now worn too, so its picture changes
  // without another click.
  EXPECT_EQ(bg->img_change->sprite()->name(), "12077");
  // A refused wear only closes the mask.
  ui::testing::Click(Item(bg, 0));
  ui::testing::Click(bg->bt_change);
  EXPECT_TRUE(MaskShown());
  // The refusal comes without a new record, so 4002 stays worn although 4001 was the one clicked.
  Answer(net::Protocol::C2S_CHANGE_BG, 1);
  EXPECT_FALSE(MaskShown());
  EXPECT_EQ(Label(bg, 1), "已装配");
}

TEST_F(CosmeticsPagesTest, PurchasesAskTheServerAndItsAnswerDecides) {
  Skins({3001}, 3001, {4001}, 4001, 100);
  auto* hat = Open<GameHat>(UIPanleName::game_hat);
  // An owned offer: the page refuses by itself.
  ui::testing::Click(Item(hat, 0));
  // The buy button is hidden for an owned offer, but the click is delivered here all the same,
  // which brings the page's own ownership check into play.
  ui::testing::Click(hat->bt_buy);
  EXPECT_EQ(Toast(), "您已经购买此物品");
  EXPECT_EQ(SentSoFar(), 0u);

  // Not owned, dearer than the balance: still sent, and the server's refusal shows.
  ui::testing::Click(Item(hat, 7));
  ui::testing::Click(hat->bt_buy);
  EXPECT_TRUE(MaskShown());
  auto sent = Sent(1);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].id, net::Protocol::C2S_EXCHANGE);
  ::Exchange exchange;
  ASSERT_TRUE(exchange.ParseFromArray(sent[0].body.data(), static_cast<int>(sent[0].body.size())));
  // Item 7 stands for id 3008: the request must carry the id from the table, not the index.
  EXPECT_EQ(exchange.id(), 3008u);
  EXPECT_TRUE(exchange.type().empty()) << "the type is not set";
  // No record comes with the refusal, so the buttons and the empty label must stay as they were
  // before the purchase.
  Answer(net::Protocol::C2S_EXCHANGE, 1);
  EXPECT_FALSE(MaskShown());
  EXPECT_EQ(Toast(), "购买失败,点券不足");
  EXPECT_TRUE(hat->bt_buy->activeSelf());
  EXPECT_FALSE(hat->bt_change->activeSelf());
  EXPECT_EQ(Label(hat, 7), "");

  // Bought: the record first, then the answer. The background page, never opened, only
  // closes the mask.
  ui::testing::Click(Item(hat, 1));
  ui::testing::Click(hat->bt_buy);
  // The record gains 3002 and drops from 100 to 40 points, so the answer that follows finds the
  // purchase already in the session.
  Skins({3001, 3002}, 3001, {4001}, 4001, 40);
  Answer(net::Protocol::C2S_EXCHANGE, 0);
  EXPECT_FALSE(MaskShown());
  EXPECT_EQ(ui::GetLabel(hat->txt_star), "40");
  EXPECT_EQ(Label(hat, 1), "已购买");
  EXPECT_FALSE(hat->bt_buy->activeSelf());
  EXPECT_TRUE(hat->bt_change->activeSelf());
  EXPECT_EQ(hat->img_change->sprite()->name(), "12076");
  EXPECT_EQ(hat->hatHas.count(3002), 1u);
  auto* bg = UIManager::Instance()->Find(UIPanleName::game_bg);
  // The page object is there from its registration, but its view is created only when it is first
  // opened. A null gameObject shows that the answer did not bring the view into being.
  ASSERT_NE(bg, nullptr);
  EXPECT_EQ(bg->gameObject, nullptr);
}

TEST_F(CosmeticsPagesTest, AnAnswerGoesOnlyToThePageThatAsked) {
  // Both shops buy with the same C2S_EXCHANGE message. A closed page that still remembers a
  // clicked offer could therefore take the other page's answer for its own.
  Skins({3001}, 3001, {4001}, 4001, 100);
  auto* bg = Open<GameBg>(UIPanleName::game_bg);
  ui::testing::Click(Item(bg, 1));  // clicked, not bought
  UIManager::Instance()->ClosePage(UIPanleName::game_bg);
  auto* hat = Open<GameHat>(UIPanleName::game_hat);
  ui::testing::Click(Item(hat, 7));
  ui::testing::Click(hat->bt_buy);
  Answer(net::Protocol::C2S_EXCHANGE, 1);
  EXPECT_EQ(Toasts("购买失败,点券不足"), 1) << "one refusal, one toast";

  ui::testing::Click(Item(hat, 1));
  ui::testing::Click(hat->bt_buy);
  Skins({3001, 3002}, 3001, {4001}, 4001, 40);
  Answer(net::Protocol::C2S_EXCHANGE, 0);
  EXPECT_EQ(hat->hatHas.count(3002), 1u);
  // The background page still holds 4002 in curId from the earlier click, so had it accepted the
  // answer, that id would now be in bgHas.
  EXPECT_EQ(bg->bgHas.count(bg->curId), 0u) << "the background last clicked is not bought by the hat's answer";
  UIManager::Instance()->ClosePage(UIPanleName::game_hat);
  Open<GameBg>(UIPanleName::game_bg);
  EXPECT_EQ(Label(bg, 1), "");
  EXPECT_EQ(ui::GetLabel(bg->txt_star), "40") << "the balance is read at every open";

  // An answer nobody asked for changes nothing and closes no mask of another request.
  UIManager::Instance()->OpenWaitPage();
  // Both answers report success, the case in which a page would close the mask and redraw if it
  // did not check that it had asked.
  Answer(net::Protocol::C2S_EXCHANGE, 0);
  Answer(net::Protocol::C2S_CHANGE_BG, 0);
  EXPECT_TRUE(MaskShown());
}

TEST_F(CosmeticsPagesTest, BeforeAnyClickNothingCanBeBoughtOrWornAndNothingIsSent) {
  for (const char* key : {UIPanleName::game_hat, UIPanleName::game_bg}) {
    SCOPED_TRACE(key);
    auto* page = Open<CosmeticsPage>(key);
    EXPECT_FALSE(page->bt_buy->activeSelf());
    EXPECT_FALSE(page->bt_change->activeSelf());
    // Called directly because both buttons are hidden. With no offer clicked, each must return
    // before it raises the mask, shows a toast or sends.
    page->OnBuy();
    page->OnChange();
    EXPECT_FALSE(MaskShown());
    EXPECT_EQ(Toast(), "");
  }
  EXPECT_EQ(SentSoFar(), 0u);
}

TEST_F(CosmeticsPagesTest, TheBalanceFollowsTheServersRecordWhileThePageIsShown) {
  Skins({}, 0, {}, 0, 7);
  auto* hat = Open<GameHat>(UIPanleName::game_hat);
  EXPECT_EQ(ui::GetLabel(hat->txt_star), "7");
  // No frame runs and the page is not reopened before the next check, so the label can only have
  // changed in response to the message itself.
  Skins({}, 0, {}, 0, 27);
  EXPECT_EQ(ui::GetLabel(hat->txt_star), "27");
}

TEST_F(CosmeticsPagesTest, UnknownIdsAndMissingPicturesStillDraw) {
  // A record naming ids the table lacks: drawn for the ids it knows.
  Skins({9999, 3002}, 9999, {}, 0, 5);
  // Id 9999 is both owned and worn but has no item, so nothing is highlighted, while 3002 from the
  // same record still gets its label.
  auto* hat = Open<GameHat>(UIPanleName::game_hat);
  for (int i = 0; i < 8; ++i) EXPECT_FALSE(Selected(hat, i)) << i;
  EXPECT_EQ(Label(hat, 1), "已购买");
  EXPECT_EQ(Label(hat, 0), "");

  // DrawIcon is protected in GameHat, and the using declaration makes it public in this local
  // type. The probe is never opened; it only lends the method, which draws on an icon of the real
  // page.
  struct Probe : GameHat {
    using GameHat::DrawIcon;
  } probe;
  auto* icon = Item(hat, 0)->Find("icon");
  probe.DrawIcon(icon, 777777);
  // Drawn twice on purpose: the missing sprite must be logged once, not at every redraw.
  probe.DrawIcon(icon, 777777);
  auto* image = icon->GetComponent<engine::Image>();
  ASSERT_NE(image->sprite(), nullptr) << "a visible placeholder";
  EXPECT_EQ(image->sprite()->name(), "icon_hat");
  EXPECT_EQ(ui_.log->Count("atlas hat has no sprite 777777"), 1);
  // The same image then gets a sprite that exists, to show that the placeholder does not stick.
  probe.DrawIcon(icon, 3001);
  EXPECT_EQ(image->sprite()->name(), "3001");
  EXPECT_FLOAT_EQ(image->color().a, 1);
}

}  // namespace
}  // namespace lobby
