/*
 * Supplies the background side of the cosmetics page: shop type 1, the backgrounds and curbg
 * fields of the record, and previews drawn as raw textures. The base class calls these overrides
 * while it draws rows and sends wear requests.
 */
#include "client/pages/lobby/game_bg.h"

#include "client/content/ko_loader.h"
#include "client/net/protocol.h"
#include "client/ui/ui_panle_name.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/resources/texture.h"
#include "engine/ui/raw_image.h"

namespace lobby {

GameBg::GameBg()
    : CosmeticsPage({ui::UIPanleName::game_bg, "UI/game_bg", 1, net::Protocol::C2S_CHANGE_BG, " GameShop Init"}) {}

const google::protobuf::RepeatedField<std::uint32_t>& GameBg::Owned(const Skins& skins) const {
  return skins.backgrounds();
}

std::uint32_t GameBg::Worn(const Skins& skins) const { return skins.curbg(); }

std::uint32_t GameBg::WearId(const Skins&) const { return static_cast<std::uint32_t>(curId); }

void GameBg::DrawIcon(engine::GameObject* icon, int id) const {
  auto* raw = icon ? icon->GetComponent<engine::RawImage>() : nullptr;
  if (!raw) return;
  const std::string path = "textures/single/" + std::to_string(id) + "_small";
  auto texture = content::KoLoader::Instance()->Get<engine::Texture>(path);
  // The path is the key, so a missing picture is logged once even though rows are redrawn often.
  if (!texture && FirstMissing(path)) engine::Log::Warning("GameBg: no picture {} for offer {}", path, id);
  // Also runs with a null texture, which clears the previous picture so that the tint below fills
  // the card.
  raw->SetTexture(texture);
  // Without its picture the offer still shows, as a grey card.
  raw->SetColor(texture ? engine::Color::white() : engine::Color(0.6f, 0.62f, 0.66f));
}

}  // namespace lobby
