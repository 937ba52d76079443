/*
 * Brings bundles from the data folder into the content folder and compares installed files with a
 * manifest. Migration collects files in a side folder and makes them visible with one rename, so
 * the content folder's existence marks the work as done. Check runs Mismatch over the manifest's
 * bundles and stops at the first difference.
 */
#include "client/content/installed_content.h"

#include <set>

#include "client/content/ko_asset_helper.h"
#include "client/content/md5.h"
#include "engine/core/application.h"
#include "engine/core/log.h"

namespace content {
namespace {

namespace fs = std::filesystem;

}  // namespace

void InstalledContent::MigrateFromDataFolder(const KoBundleVersion& packaged) {
  const fs::path data = engine::Application::dataPath();
  const fs::path folder = KoAssetHelper::ContentFolder();
  std::error_code ec;
  if (data.empty() || fs::exists(folder, ec)) return;
  // A set, so a bundle named by both manifests is moved once.
  std::set<std::string> names;
  for (const auto& [name, _] : packaged.bundles) names.insert(name);
  if (auto text = KoAssetHelper::ReadFile(data / "abversion")) {
    if (auto old = KoBundleVersion::Parse(*text, "")) {
      for (const auto& [name, _] : old->bundles) names.insert(name);
    }
  }
  // Gathered beside the final folder and renamed at the end, so a start cut short goes on.
  const fs::path gathering = data / "content.migrating";
  int moved = 0;
  for (const auto& name : names) {
    if (KoBundleVersion::RefusedBundleName(name)) continue;
    const fs::path from = data / name;
    // symlink_status does not follow links, so a link is left where it is.
    if (!fs::is_regular_file(fs::symlink_status(from, ec))) continue;
    fs::create_directories(gathering, ec);
    fs::rename(from, gathering / name, ec);
    if (!ec) ++moved;
  }
  // The manifest goes after the bundles: if a run stops among them, the next one can still read
  // their names from it.
  if (fs::is_regular_file(fs::symlink_status(data / "abversion", ec))) {
    fs::create_directories(gathering, ec);
    fs::rename(data / "abversion", gathering / "abversion", ec);
    if (!ec) ++moved;
  }
  // An update cut short in the old layout starts again.
  fs::remove_all(data / ".update", ec);
  fs::remove(data / ".update.commit", ec);
  // The side folder is created only when there is something to move, so without old content the
  // content folder stays absent.
  if (!fs::exists(gathering, ec)) return;
  fs::rename(gathering, folder, ec);
  if (ec) {
    engine::Log::Error("content: cannot move the installed content into {}: {}", folder.string(), ec.message());
    return;
  }
  engine::Log::Info("content: {} installed files moved into {}", moved, folder.string());
}

std::optional<std::string> InstalledContent::Mismatch(const fs::path& file, const BundleFileInfo& info) {
  std::error_code ec;
  if (!fs::is_regular_file(fs::symlink_status(file, ec))) return file.filename().string() + " is missing";
  const auto size = static_cast<std::int64_t>(fs::file_size(file, ec));
  // The size is compared first because it is cheap; the file is hashed only when the size agrees.
  if (ec || size != info.size) {
    return file.filename().string() + " has " + std::to_string(size) + " bytes, not " + std::to_string(info.size);
  }
  const auto digest = Md5OfFile(file);
  if (!digest || *digest != info.md5) {
    return file.filename().string() + " has the digest " + digest.value_or("?") + ", not " + info.md5;
  }
  return std::nullopt;
}

std::optional<std::string> InstalledContent::Check(const KoBundleVersion& manifest) {
  const fs::path folder = KoAssetHelper::ContentFolder();
  for (const auto& [name, info] : manifest.bundles) {
    // The name is judged before it is joined to the folder, so a refused name never becomes a path
    // to open.
    if (auto why = KoBundleVersion::RefusedBundleName(name)) return "bundle \"" + name + "\": " + *why;
    if (auto why = Mismatch(folder / name, info)) return why;
  }
  return std::nullopt;
}

void InstalledContent::ForgetRecordedManifest() {
  std::error_code ec;
  // The signature goes first, so a stop between the two leaves a manifest without a signature, not
  // the reverse. A file already gone is no error.
  fs::remove(KoAssetHelper::CurSignaturePath(), ec);
  fs::remove(KoAssetHelper::CurVersionPath(), ec);
}

}  // namespace content
