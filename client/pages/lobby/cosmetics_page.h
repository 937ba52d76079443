#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "cfg/shop/shop.h"
#include "client/net/network_bridge.h"
#include "client/ui/ui_base.h"
#include "wire/Player.pb.h"

namespace engine {
class Image;
}

namespace lobby {

// What tells the background page and the hat page apart; everything else is one design.
struct CosmeticsKind {
  const char* pageKey;
  const char* view;
  int shopType;               // the TbShop rows kept
  std::uint32_t wearRequest;  // C2S_CHANGE_BG or C2S_CHANGE_HAT
  const char* initLog;
};

// A cosmetics page: the TbShop offers of one type as a list built once from the view's first
// item, the owned and worn states from the player's Skins record, a buy and a wear button.
// The server decides every purchase and wear; the page redraws from its answers.
class CosmeticsPage : public ui::UIBase {
 public:
  explicit CosmeticsPage(const CosmeticsKind& kind);

  std::vector<ui::WidgetBinding> Widgets() override;

  engine::GameObject* bt_buy = nullptr;
  engine::GameObject* bt_change = nullptr;
  engine::GameObject* txt_star = nullptr;
  engine::Image* img_change = nullptr;
  std::int32_t curSelect = 0;
  std::int32_t curIndex = 0;
  std::int32_t curId = 0;
  bool isRefresh = false;

  void InitEvent() override;
  void RemoveEvent() override;
  void Init() override;
  void Refresh(const std::any& data) override;

  void OnBuy();
  void OnChange();
  void onClickItem(int index, int id);
  void OnExchangeAnswer(int code, const net::MessagePtr& message);
  void OnChangeAnswer(int code, const net::MessagePtr& message);
  // The balance follows the server's record.
  void OnSkins(int code, const net::MessagePtr& message);

 protected:
  // The offer list's node, its first item (the template of the others), the offers and the
  // owned ids; the two pages name them after their kind.
  engine::GameObject* scroll_ = nullptr;
  engine::GameObject* item_ = nullptr;
  std::vector<const cfg::shop::Shop*> all_;
  std::map<int, int> has_;

  // The owned ids and the worn id of this kind in the record.
  virtual const google::protobuf::RepeatedField<std::uint32_t>& Owned(const Skins& skins) const = 0;
  virtual std::uint32_t Worn(const Skins& skins) const = 0;
  // The item's picture: the offer's small background, or its hat.
  virtual void DrawIcon(engine::GameObject* icon, int id) const = 0;
  // The body of the wear request for the offer last clicked.
  virtual std::uint32_t WearId(const Skins& skins) const = 0;

  static const Skins& CurrentSkins();
  // A picture the resources lack is logged once per id and drawn as a visible placeholder.
  static bool FirstMissing(const std::string& what);

 private:
  void RefreshItem(engine::GameObject* item, int index);
  engine::GameObject* ItemAt(int index) const;
  void ShowChangeSprite();

  CosmeticsKind kind_;
  // A request of this page waits for its answer.
  bool awaitingExchange_ = false;
  bool awaitingChange_ = false;
};

}  // namespace lobby
