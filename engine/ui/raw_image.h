#pragma once

#include <memory>

#include "engine/math/rect.h"
#include "engine/ui/graphic.h"

namespace engine {

class Texture;

// A whole texture stretched over the rectangle (backgrounds). With cover on, the texture keeps
// its shape and is cut to the rectangle's, centred: a full-screen picture on any window shape.
class RawImage : public Graphic {
 public:
  const std::shared_ptr<Texture>& texture() const { return texture_; }
  void SetTexture(std::shared_ptr<Texture> texture) { texture_ = std::move(texture); }
  // The part of the texture shown, in 0..1 units, top-left origin.
  Rect uvRect() const { return uvRect_; }
  void SetUvRect(Rect uv) { uvRect_ = uv; }
  bool cover() const { return cover_; }
  void SetCover(bool cover) { cover_ = cover; }
  void SetNativeSize();

  void Populate(const DrawContext& context, DrawList& list) const override;
  void Fields(FieldVisitor& v) override;

 private:
  std::shared_ptr<Texture> texture_;
  Rect uvRect_{0, 0, 1, 1};
  bool cover_ = false;
};

}  // namespace engine
