/*
 * Shows the shop offers of one kind and lets the player buy and wear them. The first Refresh
 * builds the rows and the set of owned ids; a click on a row stores its index and id, which the
 * buy and wear buttons then use for their requests. Sending a request sets a waiting flag and
 * opens the wait page, and the matching answer clears both before it redraws the affected rows and
 * buttons. What is worn is read from the player's record at each redraw, while ownership comes
 * from `has_`.
 */
#include "client/pages/lobby/cosmetics_page.h"

#include <set>

#include "client/config/table_manager.h"
#include "client/content/ko_loader.h"
#include "client/net/protocol.h"
#include "client/session/data_manager.h"
#include "client/ui/ui_manager.h"
#include "client/ui/ui_services.h"
#include "client/ui/ui_widgets.h"
#include "engine/core/log.h"
#include "engine/core/reset_registry.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/view/instantiate.h"

namespace lobby {
namespace {

constexpr const char* kWorn = "已装配";
constexpr const char* kBought = "已购买";

void SetShown(engine::GameObject* go, bool shown) {
  if (go) go->SetActive(shown);
}

// Once per run: the next engine logs a missing picture again.
std::set<std::string>& MissingLogged() {
  static std::set<std::string> logged;
  return logged;
}
const engine::ResetOnShutdown resetMissing{"lobby.CosmeticsPage", [] { MissingLogged().clear(); }};

// Tolerates a missing object and one without a Button, so callers can pass widgets that were not
// found.
void ClearClicks(engine::GameObject* button) {
  if (!button) return;
  if (auto* b = button->GetComponent<engine::Button>()) b->onClick().RemoveAllListeners();
}

}  // namespace

CosmeticsPage::CosmeticsPage(const CosmeticsKind& kind) : kind_(kind) {
  uiPath = kind.view;
  uiType = ui::UIType::Normal;
}

std::vector<ui::WidgetBinding> CosmeticsPage::Widgets() {
  return {
      {"bg/_bt_close", &btn_close},     {"bg/_bt_buy", &bt_buy},  {"bg/_bt_change", &bt_change},
      {"bg/star/_txt_star", &txt_star}, {"bg/_scroll", &scroll_}, {"bg/_scroll/view/content/_item_bg", &item_},
  };
}

void CosmeticsPage::InitEvent() {
  AddMsgHandler(net::Protocol::C2S_EXCHANGE, &CosmeticsPage::OnExchangeAnswer);
  // The wear request differs by kind, unlike the exchange above, which is common to both.
  AddMsgHandler(kind_.wearRequest, &CosmeticsPage::OnChangeAnswer);
  AddViewHandler(net::Protocol::S2C_SKINS, &CosmeticsPage::OnSkins);
}

void CosmeticsPage::RemoveEvent() {
  // The click handlers set in Init capture this page, so they are dropped together with its
  // message handlers.
  for (auto* button : {btn_close, bt_buy, bt_change}) ClearClicks(button);
  RemoveMsgHandlers();
}

void CosmeticsPage::Init() {
  img_change = bt_change ? bt_change->GetComponent<engine::Image>() : nullptr;
  engine::Log::Info("{}", kind_.initLog);
  ui::AddClickListener(bt_buy, [this] { OnBuy(); });
  ui::AddClickListener(bt_change, [this] { OnChange(); });
}

// Without player data an empty record is returned, so callers read 0 points and no owned ids and
// need no null check.
const Skins& CosmeticsPage::CurrentSkins() {
  static const Skins none;
  const auto& data = session::DataManager::Instance()->playerData;
  return data ? data->charSkins : none;
}

// True only the first time `what` is seen, as insert reports whether the entry is new.
bool CosmeticsPage::FirstMissing(const std::string& what) { return MissingLogged().insert(what).second; }

void CosmeticsPage::Refresh(const std::any&) {
  // The balance as the server last sent it, at every open.
  ui::SetLabel(txt_star, std::to_string(CurrentSkins().points()));
  // Later opens redraw the existing rows and stop here; going on would append every offer to
  // `all_` again and create a second set of items.
  if (isRefresh) {
    for (int i = 0; i < static_cast<int>(all_.size()); ++i) RefreshItem(ItemAt(i), i);
    return;
  }
  // Until an offer is clicked there is nothing to buy or wear.
  SetShown(bt_buy, false);
  SetShown(bt_change, false);
  for (const cfg::shop::Shop& row : config::TableManager::Instance()->Config().TbShop().DataList()) {
    // Addresses of the table's own rows are kept, not copies, so the table must stay loaded as
    // long as the page uses them.
    if (row.Type() == kind_.shopType) all_.push_back(&row);
  }
  const Skins& skins = CurrentSkins();
  // Only the presence of a key counts; the value 1 is never read.
  for (std::uint32_t id : Owned(skins)) has_[static_cast<int>(id)] = 1;
  SetShown(scroll_, true);
  engine::GameObject* parent = item_ ? item_->parent() : nullptr;
  // The template itself is row 0 and copies are made from row 1 on. Child order thus equals offer
  // order, which ItemAt relies on to find a row by its index.
  for (int i = 0; i < static_cast<int>(all_.size()) && item_; ++i) {
    engine::GameObject* item = item_;
    if (i > 0) item = ui::UIManager::Instance()->SetAnchor(engine::Instantiate(item_, parent), parent);
    // Copies get their row's number, so a script can name each item.
    if (item && i > 0) item->SetName(item_->name() + "_" + std::to_string(i));
    RefreshItem(item, i);
  }
  isRefresh = true;
}

engine::GameObject* CosmeticsPage::ItemAt(int index) const {
  engine::GameObject* content = item_ ? item_->parent() : nullptr;
  return content && index < content->childCount() ? content->GetChild(index) : nullptr;
}

void CosmeticsPage::RefreshItem(engine::GameObject* item, int index) {
  if (!item || index < 0 || index >= static_cast<int>(all_.size())) return;
  const cfg::shop::Shop& row = *all_[static_cast<std::size_t>(index)];
  const Skins& skins = CurrentSkins();
  const bool worn = Worn(skins) == static_cast<std::uint32_t>(row.Id());
  // Moves only when the worn row is drawn, so until then it still names the row worn before.
  if (worn) curSelect = index;
  SetShown(item->Find("select"), worn);
  ui::SetLabel(item->Find("star/txt"), std::to_string(row.Cost()));
  // Worn takes precedence over bought, and an offer that is neither gets an empty label.
  ui::SetLabel(item->Find("txt"), worn ? kWorn : has_.contains(row.Id()) ? kBought : "");
  DrawIcon(item->Find("icon"), row.Id());
  // A row is redrawn many times; without this each redraw would add a listener and one click would
  // run the handler several times.
  ClearClicks(item);
  const int id = row.Id();
  ui::AddClickListener(item, [this, index, id] { onClickItem(index, id); });
}

void CosmeticsPage::ShowChangeSprite() {
  if (!img_change) return;
  const bool worn = Worn(CurrentSkins()) == static_cast<std::uint32_t>(curId);
  // If the sprite cannot be loaded the button keeps its present picture.
  if (auto sprite = content::KoLoader::Instance()->GetSprite(worn ? "12077" : "12076", "comm")) {
    img_change->SetSprite(sprite);
  }
}

void CosmeticsPage::onClickItem(int index, int id) {
  curIndex = index;
  curId = id;
  // The mark moves to the clicked row, even off the one being worn; a later RefreshItem puts it
  // back by what is worn.
  for (int i = 0; i < static_cast<int>(all_.size()); ++i) {
    if (auto* item = ItemAt(i)) SetShown(item->Find("select"), all_[static_cast<std::size_t>(i)]->Id() == id);
  }
  const bool owned = has_.contains(id);
  SetShown(bt_buy, !owned);
  SetShown(bt_change, owned);
  ShowChangeSprite();
}

void CosmeticsPage::OnBuy() {
  ui::PlaySoundEffect("anniu_button");
  // Id 0 means that no offer has been clicked yet.
  if (curId == 0) return;
  if (has_.contains(curId)) {
    ui::UIManager::Instance()->OpenCommTips("您已经购买此物品");
    return;
  }
  ui::UIManager::Instance()->OpenWaitPage();
  // Set before sending, so the answer finds the flag whenever it arrives.
  awaitingExchange_ = true;
  ::Exchange exchange;
  exchange.set_id(static_cast<std::uint32_t>(curId));
  net::NetworkBridge::Send(net::Protocol::C2S_EXCHANGE, exchange);
}

void CosmeticsPage::OnChange() {
  ui::PlaySoundEffect("anniu_button");
  if (curId == 0) return;
  ui::UIManager::Instance()->OpenWaitPage();
  awaitingChange_ = true;
  ::SkinChange change;
  change.set_id(WearId(CurrentSkins()));
  net::NetworkBridge::Send(kind_.wearRequest, change);
}

void CosmeticsPage::OnExchangeAnswer(int code, const net::MessagePtr&) {
  // Both pages hear every purchase answer: it belongs to the one that asked.
  if (!awaitingExchange_) return;
  awaitingExchange_ = false;
  // Closed ahead of the checks below, so neither a refusal nor a page already gone leaves the wait
  // page open.
  ui::UIManager::Instance()->CloseWaitPage();
  if (!gameObject) return;
  if (code != 0) {
    ui::UIManager::Instance()->OpenCommTips("购买失败,点券不足");
    return;
  }
  ui::SetLabel(txt_star, std::to_string(CurrentSkins().points()));
  const cfg::shop::Shop* row = config::TableManager::Instance()->Config().TbShop().GetOrDefault(curId);
  if (!row || row->Type() != kind_.shopType) return;
  // Must come before RefreshItem, which reads `has_` to choose the label.
  has_[curId] = 1;
  RefreshItem(ItemAt(curIndex), curIndex);
  SetShown(bt_buy, false);
  SetShown(bt_change, true);
  ShowChangeSprite();
}

void CosmeticsPage::OnChangeAnswer(int code, const net::MessagePtr&) {
  if (!awaitingChange_) return;
  awaitingChange_ = false;
  ui::UIManager::Instance()->CloseWaitPage();
  if (code != 0 || !gameObject) return;
  // Copied first because RefreshItem can change `curSelect`. If row 0 was worn and the record now
  // names row 2, the first redraw clears the mark on row 0 and the second sets it on row 2 and
  // makes `curSelect` 2.
  const int before = curSelect;
  RefreshItem(ItemAt(before), before);
  RefreshItem(ItemAt(curIndex), curIndex);
  SetShown(bt_change, has_.contains(curId));
  ShowChangeSprite();
}

// From the message itself: the session's handler may run after this one.
void CosmeticsPage::OnSkins(int, const net::MessagePtr& message) {
  // A null message or one of another type gives null here, and the label keeps its last balance.
  const auto* skins = dynamic_cast<const ::Skins*>(message.get());
  if (skins) ui::SetLabel(txt_star, std::to_string(skins->points()));
}

}  // namespace lobby
