// pawarena-content: builds the packaged content, publishes new content versions (signed),
// makes the publisher's key pair, checks a manifest's signature, shows the bundles that differ
// between two manifests.
#include <cstdio>

#include <CLI/CLI.hpp>

#include "tools/content/content_builder.h"
#include "tools/content/content_signing.h"

// Declares the subcommands and their options, parses the arguments, then runs the chosen
// subcommand in a chain of branches that each return. Failures print a line to stderr and give
// status 1.
int main(int argc, char** argv) {
  CLI::App app{"pawarena-content: the content build"};
  // Exactly one subcommand must be given, which is why the code after the last branch can take it
  // to be diff.
  app.require_subcommand(1);

  // Several subcommands bind the same variables, such as `resources`, `hotfix` and `key`. Only one
  // subcommand runs, so they do not get in each other's way.
  std::string resources, out, version = "1.0.1", hotfix, base, to, older, newer;
  auto* build = app.add_subcommand("build", "bundle a resource folder into a packaged content folder");
  build->add_option("--resources", resources, "the resource store folder")->required();
  build->add_option("--out", out, "the packaged content folder to write")->required();
  build->add_option("--version", version, "the content version");
  build->add_option("--hotfix-url", hotfix,
                    "the hot-fix base address the manifest carries (empty: the client's setting)");
  std::string key, publicKey;
  build->add_option("--key", key, "the publisher's secret key file: also writes abversion.sig");

  // Kept apart from `version`, whose default of 1.0.1 would otherwise reach Publish; an empty
  // string is what asks for the base's version stepped by one.
  std::string publishVersion;
  auto* publish = app.add_subcommand("publish", "make the next content version of a changed resource folder");
  publish->add_option("--resources", resources, "the changed resource store folder")->required();
  publish->add_option("--base", base, "the manifest of the version before (abversion)")->required();
  publish->add_option("--to", to, "the folder the content server serves for the platform")->required();
  publish->add_option("--version", publishVersion, "the new version (default: the base's stepped by one)");
  publish->add_option("--hotfix-url", hotfix, "the hot-fix base address the manifest carries");
  publish->add_option("--key", key, "the publisher's secret key file")->required();
  std::vector<std::string> texts;
  publish->add_option("--set-text", texts, "change a view's text in the resource folder first: VIEW:PATH=TEXT");

  auto* diff = app.add_subcommand("diff", "list the bundles whose digest differs between two manifests");
  diff->add_option("old", older, "the older abversion")->required();
  diff->add_option("new", newer, "the newer abversion")->required();

  std::string manifestFile;
  auto* keygen = app.add_subcommand("keygen", "make the publisher's key pair unless both files exist");
  keygen->add_option("--secret", key, "the secret key file to write (mode 0600)")->required();
  keygen->add_option("--public", publicKey, "the public key file to write")->required();
  auto* verify = app.add_subcommand("verify", "check a manifest's signature (status 1 when it does not verify)");
  verify->add_option("--public", publicKey, "the publisher's public key file")->required();
  verify->add_option("manifest", manifestFile, "the abversion file; its signature is abversion.sig")->required();

  // The macro returns from main on a parse error or a help request, so the code below runs only
  // with the required options present.
  CLI11_PARSE(app, argc, argv);
  std::string error;
  // Prints the reason itself, so callers only have to return 1 on an empty result.
  auto readKey = [&](const std::string& file) {
    auto text = content_build::ReadKey(file, &error);
    if (!text) std::fprintf(stderr, "pawarena-content: %s\n", error.c_str());
    return text;
  };
  // A subcommand converts to true when it was named on the command line. This branch has to stay
  // above the reading of the secret: here `key` is a file to be written and may not exist yet.
  if (*keygen) {
    bool created = false;
    if (!content_build::EnsureKeyPair(key, publicKey, &created, &error)) {
      std::fprintf(stderr, "pawarena-content keygen: %s\n", error.c_str());
      return 1;
    }
    std::printf("%s %s\n", created ? "created" : "kept", publicKey.c_str());
    return 0;
  }
  if (*verify) {
    auto pub = readKey(publicKey);
    if (!pub) return 1;
    if (!content_build::VerifyManifest(manifestFile, *pub, &error)) {
      std::fprintf(stderr, "pawarena-content verify: %s\n", error.c_str());
      return 1;
    }
    return 0;
  }
  std::optional<std::string> secret;
  // An empty `key` means that build was run without --key, or that diff was chosen, which has no
  // such option. A key that cannot be read ends the run before build or publish writes anything.
  if (!key.empty() && !(secret = readKey(key))) return 1;
  if (*build) {
    // An empty secret stands for a build without a signature.
    if (!content_build::BuildPackaged(resources, out, version, hotfix, &error, secret.value_or(""))) {
      std::fprintf(stderr, "pawarena-content build: %s\n", error.c_str());
      return 1;
    }
    return 0;
  }
  if (*publish) {
    // The texts are set in the order given and before Publish reads the folder, so they become
    // part of the new version. The first one that fails ends the run without publishing.
    for (const auto& assignment : texts) {
      if (!content_build::SetViewText(resources, assignment, &error)) {
        std::fprintf(stderr, "pawarena-content publish: %s\n", error.c_str());
        return 1;
      }
    }
    auto published = content_build::Publish(resources, base, to, publishVersion, hotfix, *secret, &error);
    if (!published) {
      std::fprintf(stderr, "pawarena-content publish: %s\n", error.c_str());
      return 1;
    }
    std::printf("published %s:", published->manifest.version.c_str());
    for (const auto& name : published->archived) std::printf(" %s", name.c_str());
    std::printf("\n");
    return 0;
  }
  auto a = content_build::ReadManifest(older, &error);
  // The newer manifest is read only if the older one was, so `error` still holds the reason of the
  // first failure.
  auto b = a ? content_build::ReadManifest(newer, &error) : std::nullopt;
  if (!a || !b) {
    std::fprintf(stderr, "pawarena-content diff: %s\n", error.c_str());
    return 1;
  }
  // Prints name, size and MD5 for each bundle the older manifest reports against the newer one.
  // The cast matches %lld whatever type the size has. The status is 0 whether or not bundles
  // differ.
  for (const auto& info : a->GetDiff(*b))
    std::printf("%s %lld %s\n", info.name.c_str(), static_cast<long long>(info.size), info.md5.c_str());
  return 0;
}
