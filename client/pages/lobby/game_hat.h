#pragma once

#include "client/pages/lobby/cosmetics_page.h"

namespace lobby {

// The hat shop ("game.game_hat"): buy hats for the player's pets with points, wear one or take
// it off. The main page's hat button opens it.
class GameHat : public CosmeticsPage {
 public:
  GameHat();

  engine::GameObject*& scroll = scroll_;
  engine::GameObject*& item_hat = item_;
  std::vector<const cfg::shop::Shop*>& hatAll = all_;
  std::map<int, int>& hatHas = has_;

 protected:
  const google::protobuf::RepeatedField<std::uint32_t>& Owned(const Skins& skins) const override;
  std::uint32_t Worn(const Skins& skins) const override;
  void DrawIcon(engine::GameObject* icon, int id) const override;
  // The clicked hat, or 0 to take off the hat already worn.
  std::uint32_t WearId(const Skins& skins) const override;
};

}  // namespace lobby
