/*
 * Supplies the hat side of the cosmetics page: shop type 2, the hats and curhat fields of the
 * record, and icons taken from the hat atlas. Unlike a background, a worn hat can be removed
 * through the same wear request.
 */
#include "client/pages/lobby/game_hat.h"

#include "client/content/ko_loader.h"
#include "client/net/protocol.h"
#include "client/ui/ui_panle_name.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/ui/image.h"

namespace lobby {

GameHat::GameHat()
    : CosmeticsPage({ui::UIPanleName::game_hat, "UI/game_hat", 2, net::Protocol::C2S_CHANGE_HAT, " Gamehat Init"}) {}

const google::protobuf::RepeatedField<std::uint32_t>& GameHat::Owned(const Skins& skins) const { return skins.hats(); }

std::uint32_t GameHat::Worn(const Skins& skins) const { return skins.curhat(); }

std::uint32_t GameHat::WearId(const Skins& skins) const {
  // With 3001 worn, clicking 3001 sends 0 and clicking 3003 sends 3003.
  return skins.curhat() == static_cast<std::uint32_t>(curId) ? 0 : static_cast<std::uint32_t>(curId);
}

void GameHat::DrawIcon(engine::GameObject* icon, int id) const {
  auto* image = icon ? icon->GetComponent<engine::Image>() : nullptr;
  if (!image) return;
  auto sprite = content::KoLoader::Instance()->GetSprite(std::to_string(id), "hat");
  if (!sprite) {
    // The prefix keeps hat ids apart from the other texts in the set shared by both pages.
    if (FirstMissing("hat:" + std::to_string(id))) engine::Log::Warning("GameHat: atlas hat has no sprite {}", id);
    // A faded hat keeps the offer visible and buyable.
    sprite = content::KoLoader::Instance()->GetSprite("icon_hat", "comm");
    image->SetColor(engine::Color(1, 1, 1, 0.35f));
  } else {
    // The same image is redrawn, so the fade of an earlier placeholder has to be undone.
    image->SetColor(engine::Color::white());
  }
  image->SetSprite(sprite);
}

}  // namespace lobby
