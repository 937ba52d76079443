#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "client/content/archive_info.h"
#include "client/content/asset_info.h"
#include "client/content/bundle_file_info.h"

namespace content {

// The content version manifest "abversion": the version, the hot-fix base address, every
// bundle and every loadable asset; a published manifest also names the archive of each version
// ("archives", keyed by version; written after "assets" and only when there are any).
class KoBundleVersion {
 public:
  std::string version;
  std::string hotfix_url;
  std::map<std::string, BundleFileInfo> bundles;
  std::map<std::string, AssetInfo> assets;
  std::map<std::string, ArchiveInfo> archives;

  // Nothing (reason in `error`) when `text` is not a JSON object with a string "version";
  // other members that are missing keep their defaults, unknown ones are ignored, and a
  // missing or empty "hotfix_url" becomes `defaultHotfixUrl`.
  static std::optional<KoBundleVersion> Parse(std::string_view text, const std::string& defaultHotfixUrl,
                                              std::string* error = nullptr);
  // Compact JSON, members in the file's order.
  std::string ToJson() const;

  // The bundles of `versionInfo` whose digest differs from this manifest's entry of the same
  // name; bundles only one side holds are left out.
  std::vector<BundleFileInfo> GetDiff(const KoBundleVersion& versionInfo) const;

  // Why a bundle name may not name a file of the content folder (not a bare file name, or one
  // of the folder's own files), or nothing.
  static std::optional<std::string> RefusedBundleName(const std::string& name);

  bool operator==(const KoBundleVersion&) const = default;
};

}  // namespace content
