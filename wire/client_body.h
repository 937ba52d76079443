#pragma once

#include <cstdint>
#include <string_view>

#include "wire/frame_codec.h"

namespace wire {

// Whether `body` decodes as the message that a client frame of `id` carries: Ok or BadBody.
// Identifiers that carry no body, and those the server does not know, take any body.
FrameStatus CheckClientBody(std::uint16_t id, std::string_view body);

}  // namespace wire
