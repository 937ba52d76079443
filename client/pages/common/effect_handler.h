#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace common {

class SlotBase;

// An effect entry: entry[0] the kind, entry[1] the amount (or the skill id of kind 12), then
// values some skills read.
using EffectEntry = std::vector<std::int32_t>;

// Shows one effect entry: (target view, entry, source view); any of them may be null.
using EffectHandler = std::function<void(SlotBase* target, const EffectEntry* entry, SlotBase* source)>;

}  // namespace common
