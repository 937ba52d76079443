/*
 * Encodes a surface to PNG in memory: EncodePng wires the callbacks into an SDL stream whose
 * private pointer is the output vector, and SDL_image then writes through it.
 */
#include "engine/backend/sdl/png_writer.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <cstring>

namespace engine {
namespace {

// An SDL stream that appends to a byte vector, so a PNG never touches the disk.
std::vector<std::uint8_t>& Bytes(SDL_RWops* rw) {
  return *static_cast<std::vector<std::uint8_t>*>(rw->hidden.unknown.data1);
}

Sint64 Size(SDL_RWops* rw) { return static_cast<Sint64>(Bytes(rw).size()); }
// The stream is append-only, so the offset is ignored and the position reported is the end.
Sint64 Seek(SDL_RWops* rw, Sint64, int) { return static_cast<Sint64>(Bytes(rw).size()); }
size_t Read(SDL_RWops*, void*, size_t, size_t) { return 0; }
size_t Write(SDL_RWops* rw, const void* data, size_t size, size_t count) {
  auto& out = Bytes(rw);
  const auto* p = static_cast<const std::uint8_t*>(data);
  out.insert(out.end(), p, p + size * count);
  return count;
}
int Close(SDL_RWops* rw) {
  SDL_FreeRW(rw);
  return 0;
}

}  // namespace

std::vector<std::uint8_t> EncodePng(SDL_Surface* surface) {
  std::vector<std::uint8_t> out;
  if (!surface) return out;
  SDL_RWops* rw = SDL_AllocRW();
  if (!rw) return out;
  rw->size = Size;
  rw->seek = Seek;
  rw->read = Read;
  rw->write = Write;
  rw->close = Close;
  rw->type = SDL_RWOPS_UNKNOWN;
  rw->hidden.unknown.data1 = &out;
  // The 1 makes SDL_image close the stream, which frees rw through Close. On failure the partly
  // written bytes are dropped.
  if (IMG_SavePNG_RW(surface, rw, 1) != 0) out.clear();
  return out;
}

}  // namespace engine
