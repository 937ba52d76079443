#pragma once

namespace lobby {

// Hands the lobby's pages and the reconnect overlay to the page registry; pages::ProvideAllPages
// calls it before the registry is filled.
void ProvideLobbyPages();

}  // namespace lobby
