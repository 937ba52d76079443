# All of these come from Debian's packages (see deps/debian-packages.txt).
find_package(Threads REQUIRED)
find_package(fmt REQUIRED)
find_package(CLI11 REQUIRED)
find_package(GTest REQUIRED)
include(GoogleTest)
if(PAWARENA_BENCH)
  find_package(benchmark REQUIRED)
endif()

# Standalone Asio is header-only and ships no CMake package.
if(NOT TARGET asio::asio)
  add_library(asio::asio INTERFACE IMPORTED)
  target_compile_definitions(asio::asio INTERFACE ASIO_STANDALONE ASIO_NO_DEPRECATED)
  target_link_libraries(asio::asio INTERFACE Threads::Threads)
endif()

# libprotobuf and protoc: Player.proto is compiled at build time.
find_package(Protobuf REQUIRED)

# JSON reader/writer, kept inside a few .cpp files.
if(NOT TARGET nlohmann_json::nlohmann_json)
  find_package(nlohmann_json 3 REQUIRED)
endif()

# HTTP client (server configuration, downloads) and HTTP server (reference server, tests).
if(NOT TARGET CURL::libcurl)
  find_package(CURL REQUIRED)
endif()
if(NOT TARGET PkgConfig::HTTPLIB)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
endif()

# Ed25519 signatures and password hashes (store tokens).
if(NOT TARGET PkgConfig::SODIUM)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(SODIUM REQUIRED IMPORTED_TARGET GLOBAL libsodium)
endif()
if(NOT TARGET PkgConfig::MHD)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(MHD REQUIRED IMPORTED_TARGET GLOBAL libmicrohttpd)
endif()

# Zip archives: content archives and asset bundles. Through pkg-config: Debian's CMake package
# of libzip names tools that only libzip-tools installs.
if(NOT TARGET libzip::zip)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)
  add_library(libzip::zip INTERFACE IMPORTED)
  target_link_libraries(libzip::zip INTERFACE PkgConfig::LIBZIP)
endif()

# Ed25519 signatures of published content (libsodium) and SHA-256 digests of its archives
# (libcrypto, which uses the processor's SHA instructions).
if(NOT TARGET PkgConfig::SODIUM)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(SODIUM REQUIRED IMPORTED_TARGET libsodium)
endif()
if(NOT TARGET OpenSSL::Crypto)
  find_package(OpenSSL REQUIRED)
endif()

# Window, renderer, fonts, images and audio (Debian's SDL2 packages ship CMake configs).
if(NOT TARGET SDL2::SDL2)
  find_package(SDL2 REQUIRED CONFIG)
endif()
if(NOT TARGET SDL2_ttf::SDL2_ttf)
  find_package(SDL2_ttf REQUIRED CONFIG)
endif()
if(NOT TARGET SDL2_image::SDL2_image)
  find_package(SDL2_image REQUIRED CONFIG)
endif()
if(NOT TARGET SDL2_mixer::SDL2_mixer)
  find_package(SDL2_mixer REQUIRED CONFIG)
endif()
