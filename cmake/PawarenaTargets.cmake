# Helpers that give every target of ours the same flags.

set(PAWARENA_WARNINGS -Wall -Wextra -Werror)

function(pawarena_warnings target)
  target_compile_options(${target} PRIVATE ${PAWARENA_WARNINGS})
endfunction()

# pawarena_library(name SOURCES ... [DEPS ...])
function(pawarena_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  pawarena_warnings(${name})
endfunction()

# pawarena_executable(name SOURCES ... [DEPS ...])
function(pawarena_executable name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
  pawarena_warnings(${name})
endfunction()

# pawarena_test(name SOURCES ... [DEPS ...]): one GoogleTest executable; every test case
# runs as its own CTest test, so static state never leaks from one case into another.
function(pawarena_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main GTest::gmock)
  pawarena_warnings(${name})
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120 LABELS ${name})
endfunction()

# pawarena_benchmark(name SOURCES ... [DEPS ...])
function(pawarena_benchmark name)
  if(NOT PAWARENA_BENCH)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark)
  pawarena_warnings(${name})
endfunction()

# pawarena_fuzzer(name SOURCES ... [DEPS ...]): only in the fuzz preset.
function(pawarena_fuzzer name)
  if(NOT PAWARENA_FUZZ)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  # All fuzzers sit in one folder, where `./dev fuzz NAME` looks for fuzz_NAME.
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/fuzz)
  pawarena_warnings(${name})
endfunction()

# The build's built-in resource store: generated art, sounds, tables and views land here.
set(PAWARENA_RESOURCES_DIR ${CMAKE_BINARY_DIR}/Resources)

# pawarena_view_check(name LISTS file...): a build step that fails, naming the view file and the
# path, when a view under assets/Resources lacks a widget path that a list asks for. A list has
# one "VIEW PATH" a line ("UI/game_login login_panel/login/_bt_login"), '#' comments.
function(pawarena_view_check name)
  cmake_parse_arguments(ARG "" "" "LISTS" ${ARGN})
  set(lists)
  foreach(list ${ARG_LISTS})
    get_filename_component(absolute ${list} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    list(APPEND lists ${absolute})
  endforeach()
  file(GLOB_RECURSE views CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/assets/Resources/*.json)
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${name}.checked)
  add_custom_command(OUTPUT ${stamp}
    COMMAND pawarena-viewcheck ${PROJECT_SOURCE_DIR}/assets/Resources ${lists}
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS pawarena-viewcheck ${lists} ${views}
    COMMENT "Checking the widget paths of ${name}")
  add_custom_target(${name} ALL DEPENDS ${stamp})
endfunction()
