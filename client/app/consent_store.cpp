#include "client/app/consent_store.h"

#include "engine/settings/settings_store.h"

namespace app {

bool ConsentStore::HasConsent() { return engine::SettingsStore::GetInt("isready", 0) != 0; }

// A store that cannot be written logs it and keeps the value in memory: this run goes on and
// consent is asked again at the next start.
void ConsentStore::StoreConsent() { engine::SettingsStore::SetInt("isready", 1); }

}  // namespace app
