#pragma once

#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "sdk/store/anti_addiction.h"
#include "sdk/store/cloud_user.h"
#include "sdk/store/store_settings.h"

namespace session {

// Starts the store SDK and sets up its anti-addiction service for this game: game id = client
// id, the store's own login, a switch-account button.
void StartStore(const store::StoreSettings& settings, store::AntiAddiction::ResultCallback onResult);

// The store-login step of the login chain: the device's current user, else the store's login.
// `next` gets the user, or none after a failed or cancelled store login; a failed current-user
// query is logged and ends the step without `next`.
void StoreLoginStep(std::function<void(std::optional<store::CloudUser>)> next);

// What the log says for an anti-addiction result code; empty for codes the client ignores.
std::string_view AntiAddictionLogLine(int code);

std::string ErrorText(const std::exception_ptr& error);

}  // namespace session
