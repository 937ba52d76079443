#pragma once

#include "client/pages/lobby/cosmetics_page.h"

namespace lobby {

// The background shop ("game.game_bg"): buy backgrounds for the recruit page with points and
// wear one. The main page's shop button opens it.
class GameBg : public CosmeticsPage {
 public:
  GameBg();

  engine::GameObject*& scroll_bg = scroll_;
  engine::GameObject*& item_bg = item_;
  std::vector<const cfg::shop::Shop*>& bgAll = all_;
  std::map<int, int>& bgHas = has_;

 protected:
  const google::protobuf::RepeatedField<std::uint32_t>& Owned(const Skins& skins) const override;
  std::uint32_t Worn(const Skins& skins) const override;
  void DrawIcon(engine::GameObject* icon, int id) const override;
  // The clicked offer: backgrounds are changed, never taken off.
  std::uint32_t WearId(const Skins& skins) const override;
};

}  // namespace lobby
