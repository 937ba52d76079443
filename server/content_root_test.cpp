/*
 * Runs a table of request paths against a real folder tree: one file inside the root, one beside
 * it, and a link inside that leads to the one outside.
 */
#include "server/content_root.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>

namespace pawarena::server {
namespace {

TEST(ContentRootTest, ResolvesOnlyFilesBelowTheRoot) {
  // The random suffix keeps runs that share the temporary directory apart.
  const auto base =
      std::filesystem::temp_directory_path() / ("pawarena-content-" + std::to_string(std::random_device{}()));
  std::filesystem::create_directories(base / "root" / "v2");
  std::ofstream(base / "root" / "v2" / "a.zip") << "zip";
  std::ofstream(base / "secret.txt") << "secret";
  std::filesystem::create_symlink(base / "secret.txt", base / "root" / "link.txt");
  ContentRoot root(base / "root");

  struct Case {
    std::string path;
    bool found;
  };
  // In the last case the explicit length 10 keeps the embedded NUL and the x after it, which a
  // plain literal would cut off.
  const std::vector<Case> cases = {
      {"v2/a.zip", true},
      {"/v2/a.zip", true},
      {"./v2//a.zip", true},
      {"../secret.txt", false},
      {"v2/../../secret.txt", false},
      {"v2\\..\\..\\secret.txt", false},
      {"link.txt", false},
      {"v2", false},
      {"", false},
      {"missing.zip", false},
      {std::string("v2/a.zip\0x", 10), false},
  };
  for (const auto& c : cases) {
    auto resolved = root.Resolve(c.path);
    EXPECT_EQ(resolved.has_value(), c.found) << c.path;
    if (resolved) {
      EXPECT_EQ(*resolved, std::filesystem::canonical(base / "root" / "v2" / "a.zip"));
    }
  }
  std::filesystem::remove_all(base);
}

}  // namespace
}  // namespace pawarena::server
