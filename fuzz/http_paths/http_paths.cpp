// Arbitrary bytes as the target of a GET to the server's HTTP side: decoded as the HTTP
// library decodes it, then mapped onto the content folder. Whatever comes back is a regular
// file below the folder; the file outside the folder, reachable by a link and by "..", never is.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "server/content_root.h"

namespace httplib::detail {
std::string decode_url(const std::string& s, bool convert_plus_to_space);
}

namespace {

std::filesystem::path base;
std::filesystem::path root;
std::filesystem::path secret;
const pawarena::server::ContentRoot* content = nullptr;

void Write(const std::filesystem::path& file, const char* text) {
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file) << text;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::string pattern = std::filesystem::temp_directory_path().string() + "/fuzz_http_paths_XXXXXX";
  base = std::filesystem::canonical(mkdtemp(pattern.data()));
  root = base / "content";
  secret = base / "secret.txt";
  Write(secret, "outside");
  Write(root / "ServerConfig.json", "{}");
  Write(root / "1.0.1" / "patch.zip", "zip");
  Write(root / "a b" / "c%d.txt", "odd");
  std::filesystem::create_directories(root / "empty");
  std::filesystem::create_symlink(secret, root / "out.txt");
  std::filesystem::create_symlink(base, root / "up");
  std::filesystem::create_symlink(root / "1.0.1" / "patch.zip", root / "in.zip");
  content = new pawarena::server::ContentRoot(root);
  std::atexit([] {
    std::error_code ec;
    std::filesystem::remove_all(base, ec);
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string target(reinterpret_cast<const char*>(data), size);
  std::string path = target.substr(0, target.find('?'));
  path = httplib::detail::decode_url(path, false);
  // The route is "/(.+)": the library hands over what follows the first slash.
  if (path.size() < 2 || path[0] != '/') return 0;
  const auto file = content->Resolve(std::string_view(path).substr(1));
  if (!file) return 0;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(*file, ec)) __builtin_trap();
  const auto canonical = std::filesystem::canonical(*file, ec);
  if (ec || canonical == secret) __builtin_trap();
  const auto relative = canonical.lexically_relative(root);
  if (relative.empty() || *relative.begin() == "..") __builtin_trap();
  return 0;
}
