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
if(NOT TARGET nlohmann_json::nlohmann_json)
  find_package(nlohmann_json 3 REQUIRED)
endif()
