#pragma once

namespace app {

// Points the UI's services at the loader, the audio manager and the engine's quit.
void InstallAppServices();

}  // namespace app
