#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "client/content/bundle_file_info.h"
#include "client/content/ko_bundle_version.h"

namespace content {

// The content folder as installed: bringing over the layout that kept bundles in the data
// folder itself, and checking its files against a manifest. Any thread.
class InstalledContent {
 public:
  // Moves the manifest and the bundles that the old data-folder layout kept beside the
  // settings (those the installed or the packaged manifest names) into the content folder.
  // Done once: nothing happens when the content folder exists.
  static void MigrateFromDataFolder(const KoBundleVersion& packaged);
  // Why `file` is not the bundle `info` (missing, another size or digest), or nothing.
  static std::optional<std::string> Mismatch(const std::filesystem::path& file, const BundleFileInfo& info);
  // The first bundle of `manifest` that the content folder does not hold as listed, or nothing.
  static std::optional<std::string> Check(const KoBundleVersion& manifest);
  // The recorded manifest and its signature are removed: the next start installs the
  // packaged content.
  static void ForgetRecordedManifest();
};

}  // namespace content
