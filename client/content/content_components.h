#pragma once

namespace content {

// Registers the content components by name, so that view files (the effect templates, the
// update page) can carry them. Safe to call more than once.
void RegisterContentComponents();

}  // namespace content
