/*
 * Turns a draw list into SDL calls, command by command in list order, so later commands cover
 * earlier ones. Frames count y upward and SDL counts it downward, so each position is flipped
 * against the output height on the way. Decoded images, rendered lines of text and opened fonts
 * are cached; textures and lines that go unused are dropped after a number of frames, fonts stay
 * until the end. A capture reads the pixels where they last, and otherwise draws the last frame
 * again into an off-screen target.
 */
#include "engine/backend/sdl/sdl_renderer.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <SDL2/SDL_ttf.h>

#include <algorithm>
#include <cmath>

#include "engine/backend/sdl/png_writer.h"
#include "engine/core/log.h"
#include "engine/render/draw_list.h"
#include "engine/resources/texture.h"

namespace engine {
namespace {

// Counted in rendered frames and checked on every 60th. A line of text last used in frame 10 is
// 110 frames old at frame 120 and stays, and is 170 old at frame 180 and goes. Text has the
// shorter limit because each new string or size adds an entry of its own.
constexpr std::int64_t kTextureIdleFrames = 600;
constexpr std::int64_t kTextIdleFrames = 120;
constexpr double kPi = 3.14159265358979323846;

// Rounds before it clamps: 0.5 gives 127.5 and so 128, while 1.5 stops at 255 and negative values
// at 0.
Uint8 ToByte(float v) { return static_cast<Uint8>(std::clamp(std::lround(v * 255.0f), 0L, 255L)); }

SDL_Color ToSdl(const Color& c) { return {ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a)}; }

// How one quad goes to SDL: a plain copy, a copy rotated and flipped about its centre, or
// (for a skewed quad under a non-uniformly scaled, rotated parent) two triangles.
struct Placement {
  enum class Kind { Plain, Turned, Triangles } kind = Kind::Plain;
  SDL_FRect dst{};
  double angle = 0;  // degrees, clockwise on screen
  SDL_RendererFlip flip = SDL_FLIP_NONE;
  SDL_FPoint p[4]{};  // the corners in SDL's top-down pixels
};

// Finds the simplest SDL call that can draw the quad. Corners run bottom-left, top-left,
// top-right, bottom-right of the image. With a height of 100, a quad from (10, 10) to (30, 20)
// gets u = (20, 0) and d = (0, 10), so it is plain with dst {10, 80, 20, 10}.
Placement Place(const DrawQuad& q, int height) {
  Placement out;
  for (int i = 0; i < 4; ++i) out.p[i] = {q.corners[i].x, static_cast<float>(height) - q.corners[i].y};
  const SDL_FPoint u{out.p[3].x - out.p[0].x, out.p[3].y - out.p[0].y};  // the image's +x
  const SDL_FPoint d{out.p[0].x - out.p[1].x, out.p[0].y - out.p[1].y};  // the image's rows, downward
  const double w = std::hypot(u.x, u.y), h = std::hypot(d.x, d.y);
  const double dot = u.x * d.x + u.y * d.y;
  // The sides are at right angles when their dot product is close to zero in proportion to their
  // lengths. A side of length zero has no direction to take an angle from, so it goes the same way
  // as a skewed quad.
  if (w <= 0 || h <= 0 || std::abs(dot) > 1e-3 * w * h) {
    out.kind = Placement::Kind::Triangles;
    return out;
  }
  const double cross = u.x * d.y - u.y * d.x;
  const bool mirrored = cross < 0;
  // A negative cross product means one axis is mirrored. SDL flips before it turns, so the angle
  // is taken from the reversed x side: a scale of -1 in x gives angle 0 with a horizontal flip,
  // and a scale of -1 in y gives half a turn with the same flip, which together is a vertical one.
  double angle = mirrored ? std::atan2(-u.y, -u.x) : std::atan2(u.y, u.x);
  angle = angle * 180.0 / kPi;
  const float cx = (out.p[0].x + out.p[2].x) / 2, cy = (out.p[0].y + out.p[2].y) / 2;
  out.dst = {cx - static_cast<float>(w) / 2, cy - static_cast<float>(h) / 2, static_cast<float>(w),
             static_cast<float>(h)};
  out.flip = mirrored ? SDL_FLIP_HORIZONTAL : SDL_FLIP_NONE;
  out.angle = angle;
  out.kind = (!mirrored && std::abs(angle) < 1e-3) ? Placement::Kind::Plain : Placement::Kind::Turned;
  if (out.kind == Placement::Kind::Plain) {
    // SDL cuts a float rectangle's position and size to whole pixels one by one, which at a
    // fractional scale leaves a gap between quads that share an edge (the slices of a sliced
    // image). Rounding each edge keeps shared edges shared.
    const float left = std::round(out.dst.x), top = std::round(out.dst.y);
    // Two slices covering 10.9..21.8 and 21.8..30 become 11..22 and 22..30. Cut one by one, the
    // first would be 10 wide from 10 and end at 20, with the next starting at 21.
    out.dst = {left, top, std::round(out.dst.x + out.dst.w) - left, std::round(out.dst.y + out.dst.h) - top};
  }
  return out;
}

std::u32string DecodeUtf8(const std::string& s) {
  std::u32string out;
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    // The lead byte gives the length. A byte that starts no valid sequence counts as one character
    // of its own, so the loop always moves on.
    int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
    // The mask keeps the payload bits of the lead byte. For the bytes E5 AD 97 it leaves 5, and
    // two steps of six bits make 0x16D and then 0x5B57. A sequence cut off by the end of the
    // string gives a code point from the bytes that are there.
    char32_t cp = len == 1 ? c : c & (0x7F >> len);
    for (int k = 1; k < len && i + k < s.size(); ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    out.push_back(cp);
    i += static_cast<std::size_t>(len);
  }
  return out;
}

// The decoded pixels, kept on the texture so every renderer decodes an image once.
std::shared_ptr<SDL_Surface> Decoded(const Texture& texture) {
  if (auto ready = std::static_pointer_cast<SDL_Surface>(texture.rendererData)) return ready;
  const auto& bytes = texture.encoded();
  SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
  // The 1 makes SDL_image close the stream whether or not it can decode it. The stream reads
  // straight from the texture's bytes, which have to stay in place during this call.
  SDL_Surface* surface = rw ? IMG_Load_RW(rw, 1) : nullptr;
  if (!surface) {
    Log::Error("render: cannot decode texture {}: {}", texture.name(), IMG_GetError());
    return nullptr;
  }
  std::shared_ptr<SDL_Surface> shared(surface, SDL_FreeSurface);
  texture.rendererData = shared;
  return shared;
}

}  // namespace

const char* SdlRenderer::DefaultFontPath() { return "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"; }

SdlRenderer::SdlRenderer(SDL_Renderer* renderer, bool readsBack, const std::string& fontPath)
    : renderer_(renderer), readsBack_(readsBack), fontPath_(fontPath), metrics_(fontPath) {
  // Keeping a copy of each frame is needed only where the presented pixels cannot be read back,
  // since CapturePng then has to draw the frame again.
  if (!readsBack_) last_ = std::make_unique<DrawList>();
}

// The SDL renderer is borrowed and not destroyed here. It has to outlive this object, because the
// cached textures belong to it. Fonts that failed to open are stored as null and skipped.
SdlRenderer::~SdlRenderer() {
  ClearCaches();
  for (auto& [key, font] : fonts_) {
    if (font) TTF_CloseFont(font);
  }
}

void SdlRenderer::ClearCaches() {
  for (auto& [id, t] : textures_) SDL_DestroyTexture(t.texture);
  for (auto& [key, t] : texts_) SDL_DestroyTexture(t.texture);
  textures_.clear();
  texts_.clear();
}

void SdlRenderer::Render(const DrawList& frame) {
  Draw(frame, true);
  if (last_) *last_ = frame;
  // The counter moves on after drawing, so entries used in this frame are one frame old when Evict
  // looks at them.
  if (++frame_ % 60 == 0) Evict();
}

void SdlRenderer::Draw(const DrawList& frame, bool present) {
  const SDL_Color clear = ToSdl(frame.clearColor);
  SDL_RenderSetClipRect(renderer_, nullptr);
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
  SDL_SetRenderDrawColor(renderer_, clear.r, clear.g, clear.b, clear.a);
  SDL_RenderClear(renderer_);
  int height = frame.height;
  // On screen, y = 0 belongs at the bottom of the real output, which may differ in height from the
  // frame. An off-screen target is created at the frame's size, so there the frame's own height is
  // right.
  if (SDL_GetRenderTarget(renderer_) == nullptr && SDL_GetRendererOutputSize(renderer_, nullptr, &height) != 0) {
    height = frame.height;
  }
  for (const DrawCommand& command : frame.commands) {
    if (const auto* quad = std::get_if<DrawQuad>(&command)) {
      DrawQuadCommand(*quad, height);
    } else if (const auto* line = std::get_if<DrawTextLine>(&command)) {
      DrawTextCommand(*line, height);
    }
  }
  // The clip of the last command would otherwise stay set on the renderer for whatever is drawn
  // next.
  SDL_RenderSetClipRect(renderer_, nullptr);
  if (present) SDL_RenderPresent(renderer_);
}

// Rounds outward, so a pixel that is partly inside the clip is still drawn. With a height of 100,
// a clip of y 10.5..20.2 becomes rows 79..90. An inverted clip is held at size zero.
void SdlRenderer::SetClip(bool clipped, const Rect& clip, int height) {
  if (!clipped) {
    SDL_RenderSetClipRect(renderer_, nullptr);
    return;
  }
  const int x0 = static_cast<int>(std::floor(clip.x));
  const int x1 = static_cast<int>(std::ceil(clip.xMax()));
  const int top = height - static_cast<int>(std::ceil(clip.yMax()));
  const int bottom = height - static_cast<int>(std::floor(clip.y));
  const SDL_Rect r{x0, top, std::max(0, x1 - x0), std::max(0, bottom - top)};
  SDL_RenderSetClipRect(renderer_, &r);
}

SDL_Texture* SdlRenderer::TextureFor(const Texture& texture) {
  auto it = textures_.find(texture.id());
  if (it == textures_.end()) {
    CachedTexture entry;
    if (auto surface = Decoded(texture)) {
      entry.texture = SDL_CreateTextureFromSurface(renderer_, surface.get());
      entry.width = surface->w;
      entry.height = surface->h;
      if (entry.texture) {
        SDL_SetTextureBlendMode(entry.texture, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(entry.texture, SDL_ScaleModeLinear);
      }
    }
    // The entry is stored even when decoding failed. Its null texture is the answer for later
    // frames, and since each use renews lastUsed, it is not evicted while the image is still being
    // drawn.
    it = textures_.emplace(texture.id(), entry).first;
  }
  it->second.lastUsed = frame_;
  return it->second.texture;
}

void SdlRenderer::DrawQuadCommand(const DrawQuad& q, int height) {
  const SDL_Color c = ToSdl(q.color);
  const SDL_Color bottom = q.gradient ? ToSdl(q.bottomColor) : c;
  if (c.a == 0 && bottom.a == 0) return;
  SetClip(q.clipped, q.clip, height);
  const Placement place = Place(q, height);
  SDL_Texture* texture = q.texture ? TextureFor(*q.texture) : nullptr;
  if (q.texture && !texture) return;  // an image that cannot be decoded draws nothing
  // These cases need geometry: a gradient has a colour per corner, a skewed quad fits no
  // rectangle, and SDL's rectangle fill cannot turn.
  if (q.gradient || place.kind == Placement::Kind::Triangles || (!texture && place.kind == Placement::Kind::Turned)) {
    const float u0 = q.uv.x, u1 = q.uv.x + q.uv.width, v0 = q.uv.y, v1 = q.uv.y + q.uv.height;
    // Texture rows run downward, so v1 belongs to the bottom corners 0 and 3, the same two that
    // take the bottom tint.
    const SDL_FPoint tex[4] = {{u0, v1}, {u0, v0}, {u1, v0}, {u1, v1}};
    const SDL_Color tint[4] = {bottom, c, c, bottom};
    SDL_Vertex v[4];
    for (int i = 0; i < 4; ++i) v[i] = {place.p[i], tint[i], tex[i]};
    static const int kIndices[6] = {0, 1, 2, 0, 2, 3};
    // A textured quad blends by the mode set on its texture; a plain one uses the renderer's draw
    // mode, which Draw has set to overwrite.
    if (!texture) SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    SDL_RenderGeometry(renderer_, texture, v, 4, kIndices, 6);
    return;
  }
  if (!texture) {
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, c.a);
    SDL_RenderFillRectF(renderer_, &place.dst);
    return;
  }
  // TextureFor has just found or added this entry, so the lookup cannot fail.
  const CachedTexture& entry = textures_.at(q.texture->id());
  const float x0 = q.uv.x * static_cast<float>(entry.width), y0 = q.uv.y * static_cast<float>(entry.height);
  const float x1 = (q.uv.x + q.uv.width) * static_cast<float>(entry.width);
  const float y1 = (q.uv.y + q.uv.height) * static_cast<float>(entry.height);
  // The edges are rounded and the size is their difference, so neighbouring slices share a texel
  // edge without overlap: in a 30 pixel wide image the middle third is 10..20. A slice that rounds
  // to nothing is skipped below.
  const SDL_Rect src{static_cast<int>(std::lround(x0)), static_cast<int>(std::lround(y0)),
                     static_cast<int>(std::lround(x1) - std::lround(x0)),
                     static_cast<int>(std::lround(y1) - std::lround(y0))};
  if (src.w <= 0 || src.h <= 0) return;
  // Modulation stays on the cached texture between draws, so it is set anew before each copy.
  SDL_SetTextureColorMod(texture, c.r, c.g, c.b);
  SDL_SetTextureAlphaMod(texture, c.a);
  if (place.kind == Placement::Kind::Plain) {
    SDL_RenderCopyF(renderer_, texture, &src, &place.dst);
  } else {
    SDL_RenderCopyExF(renderer_, texture, &src, &place.dst, place.angle, nullptr, place.flip);
  }
}

TTF_Font* SdlRenderer::FontAt(int pixelSize, int outline) {
  // Keys stay distinct while the outline is below 64, and DrawTextCommand caps it at 32. Size 40
  // with outline 4 gives 2564.
  const int key = pixelSize * 64 + outline;
  auto it = fonts_.find(key);
  if (it != fonts_.end()) return it->second;
  TTF_Font* font = TTF_OpenFont(fontPath_.c_str(), pixelSize);
  // The outline is a setting of the font object, so each width gets an object of its own instead
  // of switching a shared one. A font that fails to open is cached as null and not tried again.
  if (font && outline > 0) TTF_SetFontOutline(font, outline);
  fonts_.emplace(key, font);
  return font;
}

// The key is made of text, size and outline, but not colour. DrawTextCommand holds one result
// while it asks for a second, so the cache must not move its entries when it grows. A failed
// rendering is cached too and comes back as null.
const SdlRenderer::CachedTexture* SdlRenderer::TextFor(const std::string& text, int pixelSize, int outline) {
  std::string key = text;
  key += '\x1f';
  key += std::to_string(pixelSize);
  if (outline > 0) {
    key += '\x1f';
    key += std::to_string(outline);
  }
  auto it = texts_.find(key);
  if (it == texts_.end()) {
    CachedTexture entry;
    if (TTF_Font* font = FontAt(pixelSize, outline)) {
      // Drawn white once; the line's colour is a modulation, so a fade never re-renders it.
      if (SDL_Surface* surface = TTF_RenderUTF8_Blended(font, text.c_str(), SDL_Color{255, 255, 255, 255})) {
        entry.texture = SDL_CreateTextureFromSurface(renderer_, surface);
        entry.width = surface->w;
        entry.height = surface->h;
        SDL_FreeSurface(surface);
        if (entry.texture) SDL_SetTextureBlendMode(entry.texture, SDL_BLENDMODE_BLEND);
      }
    }
    it = texts_.emplace(std::move(key), entry).first;
  }
  it->second.lastUsed = frame_;
  return it->second.texture ? &it->second : nullptr;
}

void SdlRenderer::CopyLine(const CachedTexture& text, const DrawTextLine& line, float shift, int height) {
  const bool mirrored = line.scaleX < 0;
  const int size = std::clamp(static_cast<int>(std::lround(line.pixelSize)), 1, 512);
  // Drawn at a whole pixel size, shown at the exact one, so a line is as wide as its layout.
  const float fit = line.pixelSize / static_cast<float>(size);
  const float w = static_cast<float>(text.width) * fit, h = static_cast<float>(text.height) * fit;
  const float top = static_cast<float>(height) - line.origin.y - shift;
  // The origin is the line's upper left corner, or its upper right one when mirrored. An outlined
  // texture has a margin all round, and shift moves it out by that much, so its glyphs fall
  // exactly on those of the plain text.
  const SDL_FRect dst{mirrored ? line.origin.x - w + shift : line.origin.x - shift, top, w, h};
  if (line.rotation == 0 && !mirrored) {
    SDL_RenderCopyF(renderer_, text.texture, nullptr, &dst);
    return;
  }
  // Rotation is about the line's origin, counter-clockwise; SDL turns clockwise.
  const SDL_FPoint pivot{mirrored ? w - shift : shift, shift};
  SDL_RenderCopyExF(renderer_, text.texture, nullptr, &dst, -line.rotation, &pivot,
                    mirrored ? SDL_FLIP_HORIZONTAL : SDL_FLIP_NONE);
}

void SdlRenderer::DrawTextCommand(const DrawTextLine& line, int height) {
  const SDL_Color c = ToSdl(line.color);
  if (c.a == 0 || line.text.empty()) return;
  const int size = std::clamp(static_cast<int>(std::lround(line.pixelSize)), 1, 512);
  SetClip(line.clipped, line.clip, height);
  const CachedTexture* text = metrics_.valid() ? TextFor(line.text, size) : nullptr;
  if (!text) {
    DrawMissingGlyphs(line, height);
    return;
  }
  // The width is converted to the size the font is rendered at. For pixelSize 600 the size is
  // capped at 512, so an outline of 6 becomes 5, and the shift below converts it back to about 5.9
  // pixels.
  const int outline = std::clamp(static_cast<int>(std::lround(line.outlineWidth * size / line.pixelSize)), 0, 32);
  const SDL_Color oc = ToSdl(line.outlineColor);
  if (outline > 0 && oc.a > 0) {
    // The outline goes first, so the text covers its inner part. If it cannot be rendered, the
    // text is drawn without it.
    if (const CachedTexture* wide = TextFor(line.text, size, outline)) {
      SDL_SetTextureColorMod(wide->texture, oc.r, oc.g, oc.b);
      SDL_SetTextureAlphaMod(wide->texture, oc.a);
      CopyLine(*wide, line, static_cast<float>(outline) * line.pixelSize / static_cast<float>(size), height);
    }
  }
  SDL_SetTextureColorMod(text->texture, c.r, c.g, c.b);
  SDL_SetTextureAlphaMod(text->texture, c.a);
  CopyLine(*text, line, 0, height);
}

void SdlRenderer::DrawMissingGlyphs(const DrawTextLine& line, int height) {
  // No font: an outlined box per character keeps the text's place and length visible.
  const SDL_Color c = ToSdl(line.color);
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
  SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, c.a);
  float x = line.origin.x;
  const float top = static_cast<float>(height) - line.origin.y;
  const float direction = line.scaleX < 0 ? -1.0f : 1.0f;
  for (char32_t cp : DecodeUtf8(line.text)) {
    const float advance = metrics_.Advance(cp, line.pixelSize);
    if (cp != U' ') {
      // The box fills the middle 80% of the advance. Mirrored text runs to the left, so there the
      // box lies between 0.9 and 0.1 of an advance before x.
      const SDL_FRect box{direction > 0 ? x + advance * 0.1f : x - advance * 0.9f, top + line.pixelSize * 0.15f,
                          advance * 0.8f, line.pixelSize * 0.9f};
      SDL_RenderDrawRectF(renderer_, &box);
    }
    x += direction * advance;
  }
}

void SdlRenderer::Evict() {
  auto sweep = [this](auto& cache, std::int64_t idle) {
    for (auto it = cache.begin(); it != cache.end();) {
      if (frame_ - it->second.lastUsed > idle) {
        SDL_DestroyTexture(it->second.texture);
        // erase returns the following entry, so the iterator moves on in both branches.
        it = cache.erase(it);
      } else {
        ++it;
      }
    }
  };
  sweep(textures_, kTextureIdleFrames);
  sweep(texts_, kTextIdleFrames);
}

std::vector<std::uint8_t> SdlRenderer::CapturePng(const PixelRect& rect) {
  if (rect.width <= 0 || rect.height <= 0) return {};
  SDL_Texture* target = nullptr;
  if (!readsBack_) {
    if (!last_ || last_->width <= 0 || last_->height <= 0) return {};
    target =
        SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, last_->width, last_->height);
    if (!target || SDL_SetRenderTarget(renderer_, target) != 0) {
      Log::Error("render: screen capture needs an off-screen target: {}", SDL_GetError());
      if (target) SDL_DestroyTexture(target);
      return {};
    }
    // Drawn without presenting, so a capture does not change what the window shows.
    Draw(*last_, false);
  }
  int outW = 0, outH = 0;
  if (target) {
    outW = last_->width;
    outH = last_->height;
  } else {
    SDL_GetRendererOutputSize(renderer_, &outW, &outH);
  }
  // The image has the asked size; what lies outside the screen stays black.
  SDL_Surface* image = SDL_CreateRGBSurfaceWithFormat(0, rect.width, rect.height, 24, SDL_PIXELFORMAT_RGB24);
  std::vector<std::uint8_t> png;
  if (image) {
    SDL_FillRect(image, nullptr, 0);
    // The rectangle counts from the bottom-left and SDL reads from the top. On a 1920 x 1080
    // screen, {1800, 1000, 300, 200} has its top at row -120, and only 120 x 80 of it is on the
    // screen.
    const int top = outH - (rect.y + rect.height);
    const SDL_Rect want{rect.x, top, rect.width, rect.height};
    const SDL_Rect screen{0, 0, outW, outH};
    SDL_Rect part;
    if (SDL_IntersectRect(&want, &screen, &part)) {
      // Starts writing where the visible part belongs in the image, at three bytes a pixel: in
      // that example at row 120, column 0.
      auto* dst = static_cast<std::uint8_t*>(image->pixels) + (part.y - top) * image->pitch + (part.x - rect.x) * 3;
      if (SDL_RenderReadPixels(renderer_, &part, SDL_PIXELFORMAT_RGB24, dst, image->pitch) != 0) {
        Log::Error("render: cannot read the screen: {}", SDL_GetError());
      }
    }
    png = EncodePng(image);
    SDL_FreeSurface(image);
  }
  if (target) {
    // The target has to stay set until the pixels are read; then drawing returns to the window
    // before the texture is destroyed.
    SDL_SetRenderTarget(renderer_, nullptr);
    SDL_DestroyTexture(target);
  }
  return png;
}

}  // namespace engine
