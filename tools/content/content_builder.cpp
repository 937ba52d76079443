/*
 * Packs a resource folder into zip bundles, one per group of files, and describes them in a
 * manifest with sizes and MD5 digests. PlaceFile decides the group of each file, and BuildBundles
 * does the packing for both ways out: BuildPackaged archives all bundles, while Publish compares
 * them with a base manifest and archives the changed and new ones. SetViewText is separate and
 * edits a source view in place, so it has to run before a build to have an effect on it. Failures
 * come back as false or an empty optional, with the reason in `error`.
 */
#include "tools/content/content_builder.h"

#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "client/content/content_signature.h"
#include "client/content/ko_asset_helper.h"
#include "client/content/md5.h"
#include "client/content/sha256.h"
#include "engine/resources/zip_archive.h"
#include "tools/content/content_signing.h"

namespace content_build {
namespace {

namespace fs = std::filesystem;

// Returns false so that bool functions can fail in one statement. A null `error` just drops the
// reason.
bool Fail(std::string* error, std::string reason) {
  if (error) *error = std::move(reason);
  return false;
}

// The cast to unsigned char matters: std::tolower is undefined for negative values, which bytes
// outside ASCII can be.
std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

struct Group {
  std::set<std::string> assets;
  std::vector<std::pair<std::string, fs::path>> files;  // entry name, source
  std::set<std::string> dependencies;
};

// The bundles a view or effect refers to through its sprite and texture references.
void AddReferences(const std::string& text, const std::string& self, std::set<std::string>& dependencies) {
  // Searches the raw text instead of walking the JSON, so a reference counts wherever it stands.
  // The capture stops at the first character outside the class: "atlas/Main/ok" gives Main and the
  // bundle atlas_main, lowered in the same way as in PlaceFile.
  static const std::regex atlas(R"("atlas/([A-Za-z0-9_\-]+))");
  static const std::regex texture(R"("textures/)");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), atlas); it != std::sregex_iterator(); ++it) {
    dependencies.insert("atlas_" + Lower((*it)[1].str()));
  }
  if (std::regex_search(text, texture)) dependencies.insert("textures");
  // A bundle must not be listed as its own dependency.
  dependencies.erase(self);
}

bool WriteBundle(const fs::path& path, const Group& group, std::string* error) {
  auto writer = engine::ZipWriter::Create(path, error);
  if (!writer) return false;
  nlohmann::ordered_json index;
  index["assets"] = std::vector<std::string>(group.assets.begin(), group.assets.end());
  const std::string indexText = index.dump();
  // The list of assets goes in as the first entry, ahead of the files themselves.
  if (!writer->AddBytes("bundle.json", std::vector<std::uint8_t>(indexText.begin(), indexText.end()), true, error)) {
    return false;
  }
  for (const auto& [name, source] : group.files) {
    // PNG and Ogg data is already compressed, so packing it again would cost time for next to no
    // gain.
    const bool compress = source.extension() != ".png" && source.extension() != ".ogg";
    if (!writer->AddFile(name, source, compress, error)) return false;
  }
  return writer->Close(error);
}

}  // namespace

// Matching is case-sensitive for both folder and extension. "atlas/Main.png" goes to bundle
// atlas_main as asset atlas/Main, so its .json lands beside it. "Configs/Item.json" goes to
// configs_Item as plain Item, which gives tables with different names a bundle each.
std::optional<Placement> PlaceFile(const std::string& relativePath) {
  const fs::path path(relativePath);
  // An empty path has no first element, and reading one through begin() would be invalid.
  const std::string top = path.begin() == path.end() ? std::string() : path.begin()->string();
  const std::string ext = path.extension().string();
  std::string asset = (path.parent_path() / path.stem()).generic_string();
  if (top == "UI" && ext == ".json") return Placement{"ui", asset};
  if (top == "Effect" && ext == ".json") return Placement{"effect", asset};
  if (top == "atlas" && (ext == ".png" || ext == ".json"))
    return Placement{"atlas_" + Lower(path.stem().string()), asset};
  if (top == "textures" && ext == ".png") return Placement{"textures", asset};
  if (top == "Audio" && (ext == ".wav" || ext == ".ogg")) return Placement{"audio", asset};
  if (top == "Configs" && path.has_filename()) {
    const std::string file = path.stem().string();
    return Placement{"configs_" + file, file};
  }
  return std::nullopt;
}

std::optional<content::KoBundleVersion> BuildBundles(const fs::path& resources, const fs::path& bundleDir,
                                                     const std::string& version, const std::string& hotfixUrl,
                                                     std::string* error) {
  std::error_code ec;
  if (!fs::is_directory(resources, ec)) {
    Fail(error, resources.string() + " is not a folder");
    return std::nullopt;
  }
  std::vector<fs::path> files;
  for (auto it = fs::recursive_directory_iterator(resources, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    if (it->is_regular_file()) files.push_back(it->path());
  }
  // Directory iteration has no fixed order. Sorting keeps the order of entries in a bundle stable,
  // so that order alone can't change a digest and make Publish see a difference.
  std::sort(files.begin(), files.end());

  content::KoBundleVersion manifest;
  manifest.version = version;
  manifest.hotfix_url = hotfixUrl;
  std::map<std::string, Group> groups;
  for (const auto& file : files) {
    const std::string relative = fs::relative(file, resources).generic_string();
    auto place = PlaceFile(relative);
    if (!place) continue;
    Group& group = groups[place->bundle];
    group.assets.insert(place->asset);
    const bool isConfig = place->bundle.rfind("configs_", 0) == 0;
    // A config bundle holds its table under the bare file name.
    group.files.emplace_back(isConfig ? file.filename().string() : relative, file);
    // Placement gives a config its bare name, so the folder is put back for the manifest's key.
    const std::string key = isConfig ? "Configs/" + place->asset : place->asset;
    // Files that share an asset name share this key and the last one wins: atlas/Main.json sorts
    // before atlas/Main.png, so the entry ends up with the .png path. Both files are still in the
    // bundle.
    manifest.assets[key] = content::AssetInfo{"Resources/" + relative, place->asset, place->bundle};
    if (file.extension() == ".json" && (place->bundle == "ui" || place->bundle == "effect")) {
      if (auto text = content::KoAssetHelper::ReadFile(file)) AddReferences(*text, place->bundle, group.dependencies);
    }
  }

  fs::create_directories(bundleDir, ec);
  nlohmann::ordered_json dependencyManifest;
  dependencyManifest["bundles"] = nlohmann::ordered_json::object();
  for (auto& [name, group] : groups) {
    std::vector<std::string> present;
    for (const auto& dependency : group.dependencies) {
      // A reference to a bundle that this build doesn't produce is dropped. This has to wait until
      // all files are grouped, as a view may be read before the textures it names.
      if (groups.count(dependency)) present.push_back(dependency);
    }
    dependencyManifest["bundles"][name] = present;
  }
  Group manifestGroup;
  manifestGroup.assets.insert("AssetBundleManifest");
  // A loose file that only serves as the source of the manifest bundle and is removed at the end.
  // The stream that writes it is a temporary, so it is flushed and closed before WriteBundle reads
  // the file.
  const fs::path manifestFile = bundleDir / "AssetBundleManifest.json";
  { std::ofstream(manifestFile, std::ios::binary | std::ios::trunc) << dependencyManifest.dump(); }
  manifestGroup.files.emplace_back("AssetBundleManifest.json", manifestFile);
  // Added after the dependency loop, so the manifest bundle doesn't appear in its own list, but
  // before the write loop, so it is written and hashed like the others.
  groups[content::KoAssetHelper::CurPlatform()] = manifestGroup;

  for (const auto& [name, group] : groups) {
    const fs::path path = bundleDir / name;
    if (!WriteBundle(path, group, error)) return std::nullopt;
    // Hashed from the finished file on disk, so digest and size describe the same bytes that get
    // archived.
    auto digest = content::Md5OfFile(path);
    if (!digest) {
      Fail(error, path.string() + " cannot be read back");
      return std::nullopt;
    }
    manifest.bundles[name] = content::BundleFileInfo{name, static_cast<std::int64_t>(fs::file_size(path)), *digest};
  }
  fs::remove(manifestFile, ec);
  return manifest;
}

bool SetViewText(const fs::path& resources, const std::string& assignment, std::string* error) {
  const auto colon = assignment.find(':');
  // The search starts at the colon, so an equals sign in the view's name doesn't count, and the
  // first one after the colon ends the path. "UI/a:title=x=y" therefore sets the text "x=y".
  const auto equals = assignment.find('=', colon == std::string::npos ? 0 : colon);
  if (colon == std::string::npos || equals == std::string::npos) {
    return Fail(error, "\"" + assignment + "\" is not VIEW:PATH=TEXT");
  }
  const fs::path file = resources / (assignment.substr(0, colon) + ".json");
  auto text = content::KoAssetHelper::ReadFile(file);
  if (!text) return Fail(error, file.string() + " cannot be read");
  // Exceptions are off and comments are allowed. Malformed text gives a discarded value, which is
  // not an object and so fails the next check.
  auto view = nlohmann::ordered_json::parse(*text, nullptr, false, true);
  if (!view.is_object()) return Fail(error, file.string() + " is not a view");
  nlohmann::ordered_json* node = &view;
  std::stringstream path(assignment.substr(colon + 1, equals - colon - 1));
  // Goes down one level of children per path part. An empty path skips the loop and leaves the
  // view's root as the target.
  for (std::string part; std::getline(path, part, '/');) {
    nlohmann::ordered_json* next = nullptr;
    // A missing "children" is created as null, which loops zero times and ends in the error below;
    // the file isn't written in that case. If siblings share a name, the last one is taken.
    for (auto& child : (*node)["children"]) {
      if (child.value("name", "") == part) next = &child;
    }
    if (!next) return Fail(error, file.string() + " has no widget " + part);
    node = next;
  }
  for (auto& component : (*node)["components"]) {
    if (component.value("type", "") == "Text") {
      component["text"] = assignment.substr(equals + 1);
      // Rewrites the whole view with an indent of one space, so comments that the parser skipped
      // are gone afterwards. The first Text component is the one changed.
      std::ofstream(file, std::ios::binary | std::ios::trunc) << view.dump(1);
      return true;
    }
  }
  return Fail(error, file.string() + ": the widget has no Text");
}

std::optional<content::KoBundleVersion> ReadManifest(const fs::path& path, std::string* error) {
  auto text = content::KoAssetHelper::ReadFile(path);
  if (!text) {
    Fail(error, path.string() + " cannot be read");
    return std::nullopt;
  }
  std::string why;
  // The parser's reason is collected apart from `error`, so the path can be put in front of it.
  auto manifest = content::KoBundleVersion::Parse(*text, "", &why);
  if (!manifest) Fail(error, path.string() + ": " + why);
  return manifest;
}

static bool WriteArchive(const fs::path& bundleDir, const std::vector<std::string>& names, const fs::path& target,
                         std::string* error) {
  std::vector<std::string> files;
  for (const auto& name : names) files.push_back((bundleDir / name).string());
  return content::KoAssetHelper::Zip(files, target.string(), error);
}

bool BuildPackaged(const fs::path& resources, const fs::path& out, const std::string& version,
                   const std::string& hotfixUrl, std::string* error, const std::string& secretHex) {
  const fs::path bundles = out / "bundles";
  auto manifest = BuildBundles(resources, bundles, version, hotfixUrl, error);
  if (!manifest) return false;
  std::vector<std::string> names;
  // Taken from the manifest, so the archive also holds the platform's dependency bundle.
  for (const auto& [name, _] : manifest->bundles) names.push_back(name);
  if (!WriteArchive(bundles, names, out / (version + ".zip"), error)) return false;
  if (!content::KoAssetHelper::WriteFileAtomic(out / "abversion", manifest->ToJson(), error)) return false;
  // The signature is made from the manifest file, so that must be written first. Without a key
  // this step is skipped and the result is still a success.
  return secretHex.empty() || SignManifest(out / "abversion", secretHex, error);
}

std::optional<Published> Publish(const fs::path& resources, const fs::path& baseManifest, const fs::path& to,
                                 const std::string& version, const std::string& hotfixUrl, const std::string& secretHex,
                                 std::string* error) {
  // A trial signature over empty text, made before anything is written, so an unusable key leaves
  // the target folder untouched.
  if (!content::ContentSignature::Sign("", secretHex)) {
    Fail(error, "publishing needs the publisher's secret key (--key)");
    return std::nullopt;
  }
  auto base = ReadManifest(baseManifest, error);
  if (!base) return std::nullopt;
  std::string next = version;
  if (next.empty()) {
    next = base->version;
    // Steps `next` in place. If it comes back unchanged the version can't be stepped, and going on
    // would publish under the base's own version.
    content::KoAssetHelper::CalcVersion(next, 1);
    if (next == base->version) {
      Fail(error, "version " + base->version + " cannot be stepped; give --version");
      return std::nullopt;
    }
  }
  std::error_code ec;
  fs::create_directories(to, ec);
  const fs::path bundles = to / ("bundles-" + next);
  auto manifest = BuildBundles(resources, bundles, next, hotfixUrl.empty() ? base->hotfix_url : hotfixUrl, error);
  if (!manifest) return std::nullopt;

  Published published;
  for (const auto& info : base->GetDiff(*manifest)) published.archived.push_back(info.name);
  // Bundles the base has never had are collected here, apart from the result of GetDiff.
  for (const auto& [name, _] : manifest->bundles) {
    if (!base->bundles.count(name)) published.archived.push_back(name);
  }
  std::sort(published.archived.begin(), published.archived.end());
  manifest->archives = base->archives;
  // Drops an inherited entry for this same version. Otherwise, when nothing has changed and no
  // archive is built, the manifest would still point to an archive this run didn't make.
  manifest->archives.erase(next);
  if (!published.archived.empty()) {
    const fs::path archive = to / (next + ".zip");
    if (!WriteArchive(bundles, published.archived, archive, error)) return std::nullopt;
    auto digest = content::Sha256::OfFile(archive);
    if (!digest) {
      Fail(error, archive.string() + " cannot be read back");
      return std::nullopt;
    }
    manifest->archives[next] =
        content::ArchiveInfo{archive.filename().string(), static_cast<std::int64_t>(fs::file_size(archive)), *digest};
  }
  // The manifest last, its signature just before it: a client that sees the manifest finds
  // the archive already in place.
  const fs::path staged = to / ".abversion.next";
  // Manifest and signature are both completed under a staging name in the target folder, so a
  // failure up to here leaves the published pair as it was.
  if (!content::KoAssetHelper::WriteFileAtomic(staged, manifest->ToJson(), error) ||
      !SignManifest(staged, secretHex, error)) {
    return std::nullopt;
  }
  fs::rename(SignaturePath(staged), SignaturePath(to / "abversion"), ec);
  // Runs only if the signature has moved, so a failed first rename leaves the old manifest in
  // place.
  if (!ec) fs::rename(staged, to / "abversion", ec);
  if (ec) {
    Fail(error, "cannot write " + (to / "abversion").string() + ": " + ec.message());
    return std::nullopt;
  }
  // The loose bundles were needed just for the comparison and the archive. An error while removing
  // them is ignored, as the new version is already published.
  fs::remove_all(bundles, ec);
  published.manifest = std::move(*manifest);
  return published;
}

}  // namespace content_build
