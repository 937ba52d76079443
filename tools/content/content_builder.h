#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "client/content/ko_bundle_version.h"

namespace content_build {

// Which bundle a store file goes into, and under which asset name; nothing for files that
// stay out of the bundles (scenes, anything unknown).
struct Placement {
  std::string bundle;
  std::string asset;
};
std::optional<Placement> PlaceFile(const std::string& relativePath);

// Writes one bundle file per group of `resources` into `bundleDir`, and the dependency
// manifest bundle "Android"; returns the content manifest of `version`.
std::optional<content::KoBundleVersion> BuildBundles(const std::filesystem::path& resources,
                                                     const std::filesystem::path& bundleDir, const std::string& version,
                                                     const std::string& hotfixUrl, const std::string& secretHex,
                                                     std::string* error);

// The packaged content folder: "abversion" and version + ".zip" holding every bundle; with a
// secret key also "abversion.sig", so a content server can serve the same version.
bool BuildPackaged(const std::filesystem::path& resources, const std::filesystem::path& out, const std::string& version,
                   const std::string& hotfixUrl, std::string* error, const std::string& secretHex = "");

// A new content version of `resources` after the one described by `baseManifest`: its
// version is the base's stepped by one unless given. Writes version + ".zip" holding the
// bundles that changed or are new (when there are any), then "abversion", which names that
// archive with its size and SHA-256 beside the archives of the versions before, and its
// signature "abversion.sig" by `secretHex`, into `to`.
struct Published {
  content::KoBundleVersion manifest;
  std::vector<std::string> archived;  // the bundle files in the archive
};
std::optional<Published> Publish(const std::filesystem::path& resources, const std::filesystem::path& baseManifest,
                                 const std::filesystem::path& to, const std::string& version,
                                 const std::string& hotfixUrl, const std::string& secretHex, std::string* error);

// Sets the text of the Text component at a widget path of a view file in `resources`:
// "UI/game_login:title=新的标题". False (reason in `error`) when the view or path is missing.
bool SetViewText(const std::filesystem::path& resources, const std::string& assignment, std::string* error);

std::optional<content::KoBundleVersion> ReadManifest(const std::filesystem::path& path, std::string* error);

}  // namespace content_build
