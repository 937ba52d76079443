#pragma once

namespace recruit {

// Hands the recruit page to the page registry; the boot calls it before the registry is filled.
void ProvideRecruitPages();

}  // namespace recruit
