/*
 * Turns the content manifest's JSON into a KoBundleVersion and back, compares two manifests and
 * judges bundle names. Reading is strict about the document and its version but lenient about the
 * rest, where a member of the wrong type counts as missing. Parse does not apply
 * RefusedBundleName; that is a separate call for code that turns a name into a file.
 */
#include "client/content/ko_bundle_version.h"

#include <nlohmann/json.hpp>

namespace content {
namespace {

using Json = nlohmann::ordered_json;

// Checks the type before reading, because get would throw on a number or null; both a missing and
// a non-text member give an empty string.
std::string StringMember(const Json& object, const char* name) {
  auto it = object.find(name);
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

std::optional<KoBundleVersion> KoBundleVersion::Parse(std::string_view text, const std::string& defaultHotfixUrl,
                                                      std::string* error) {
  auto fail = [error](const char* why) -> std::optional<KoBundleVersion> {
    if (error) *error = why;
    return std::nullopt;
  };
  // The last argument turns exceptions off: broken text yields a discarded value, tested on the
  // next line, instead of a throw.
  Json document = Json::parse(text.begin(), text.end(), nullptr, false);
  if (document.is_discarded()) return fail("the manifest is not JSON");
  if (!document.is_object()) return fail("the manifest is not a JSON object");
  auto version = document.find("version");
  // The order matters: the iterator is compared with end before it is used, and the type is known
  // before get reads it. An empty version is refused like a missing one.
  if (version == document.end() || !version->is_string() || version->get<std::string>().empty()) {
    return fail("the manifest has no \"version\" text");
  }
  KoBundleVersion manifest;
  manifest.version = version->get<std::string>();
  auto hotfix = document.find("hotfix_url");
  manifest.hotfix_url = hotfix != document.end() && hotfix->is_string() ? hotfix->get<std::string>() : std::string();
  // Tested after the read, so a missing, non-text or empty address takes the default by the same
  // path.
  if (manifest.hotfix_url.empty()) manifest.hotfix_url = defaultHotfixUrl;

  if (auto bundles = document.find("bundles"); bundles != document.end() && bundles->is_object()) {
    for (auto& [name, value] : bundles->items()) {
      // A malformed entry is dropped on its own; the rest of the manifest still loads.
      if (!value.is_object()) continue;
      BundleFileInfo info;
      info.name = StringMember(value, "name");
      // The key stands in for a missing name: "ui": {"size": 5} gives an entry named "ui" with
      // size 5 and an empty md5.
      if (info.name.empty()) info.name = name;
      // A size written as 12.5 or "12" is not an integer and leaves the field at its default.
      if (auto size = value.find("size"); size != value.end() && size->is_number_integer()) {
        info.size = size->get<std::int64_t>();
      }
      info.md5 = StringMember(value, "md5");
      manifest.bundles[name] = std::move(info);
    }
  }
  if (auto assets = document.find("assets"); assets != document.end() && assets->is_object()) {
    for (auto& [key, value] : assets->items()) {
      if (!value.is_object()) continue;
      manifest.assets[key] =
          AssetInfo{StringMember(value, "location"), StringMember(value, "asset"), StringMember(value, "bundle")};
    }
  }
  if (auto archives = document.find("archives"); archives != document.end() && archives->is_object()) {
    // Here `version` is the entry's key and hides the iterator of the same name above. Unlike a
    // bundle, an archive without a name keeps it empty.
    for (auto& [version, value] : archives->items()) {
      if (!value.is_object()) continue;
      ArchiveInfo info;
      info.name = StringMember(value, "name");
      if (auto size = value.find("size"); size != value.end() && size->is_number_integer()) {
        info.size = size->get<std::int64_t>();
      }
      info.sha256 = StringMember(value, "sha256");
      manifest.archives[version] = std::move(info);
    }
  }
  return manifest;
}

// The answer is a reason to refuse, so an empty optional means the name is accepted: "ui" passes,
// "a/b" does not. The emptiness test comes first because front() needs at least one character.
std::optional<std::string> KoBundleVersion::RefusedBundleName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return "it is no file name";
  if (name.front() == '.') return "it names a hidden file";
  if (name == "abversion" || name == "abversion.sig") return "it is the manifest's own file";
  for (const char c : name) {
    // Both separators are refused on every platform. A colon can mark a drive on Windows, and a
    // NUL would end the name early in a C file call.
    if (c == '/' || c == '\\' || c == '\0' || c == ':') return "it is no bare file name";
  }
  return std::nullopt;
}

// The ordered JSON type writes members in the order they are added here, and the maps iterate by
// sorted key, so equal manifests give equal text.
std::string KoBundleVersion::ToJson() const {
  Json document = Json::object();
  document["version"] = version;
  document["hotfix_url"] = hotfix_url;
  Json bundleMap = Json::object();
  for (const auto& [name, info] : bundles) {
    Json entry = Json::object();
    entry["name"] = info.name;
    entry["size"] = info.size;
    entry["md5"] = info.md5;
    bundleMap[name] = std::move(entry);
  }
  document["bundles"] = std::move(bundleMap);
  Json assetMap = Json::object();
  for (const auto& [key, info] : assets) {
    Json entry = Json::object();
    entry["location"] = info.location;
    entry["asset"] = info.asset;
    entry["bundle"] = info.bundle;
    assetMap[key] = std::move(entry);
  }
  document["assets"] = std::move(assetMap);
  if (!archives.empty()) {
    Json archiveMap = Json::object();
    for (const auto& [name, info] : archives) {
      Json entry = Json::object();
      entry["name"] = info.name;
      entry["size"] = info.size;
      entry["sha256"] = info.sha256;
      archiveMap[name] = std::move(entry);
    }
    document["archives"] = std::move(archiveMap);
  }
  // An indent of -1 keeps everything on one line. The replace handler substitutes invalid UTF-8,
  // where the default handler would throw.
  return document.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Returns the other side's entries, so the result carries their size and digest. If this manifest
// has ui=a1 and audio=b1 and the other has ui=a2 and map=c1, the result is the ui entry with a2.
std::vector<BundleFileInfo> KoBundleVersion::GetDiff(const KoBundleVersion& versionInfo) const {
  std::vector<BundleFileInfo> changed;
  for (const auto& [name, info] : versionInfo.bundles) {
    auto mine = bundles.find(name);
    if (mine != bundles.end() && mine->second.md5 != info.md5) changed.push_back(info);
  }
  return changed;
}

}  // namespace content
