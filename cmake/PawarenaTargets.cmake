# Helpers that give every target of ours the same flags.

set(PAWARENA_WARNINGS -Wall -Wextra -Werror)

function(pawarena_warnings target)
  target_compile_options(${target} PRIVATE ${PAWARENA_WARNINGS})
endfunction()

# Sanitizer builds run several times slower, and more so on a machine of two cores running the
# tests eight at a time; their presets raise this factor on every test's time limit.
set(PAWARENA_TEST_TIME_SCALE 1 CACHE STRING "factor on every test's time limit")

# pawarena_test_timeout(OUT SECONDS): SECONDS times the scale, for a TIMEOUT property.
function(pawarena_test_timeout out seconds)
  math(EXPR scaled "${seconds} * ${PAWARENA_TEST_TIME_SCALE}")
  set(${out} ${scaled} PARENT_SCOPE)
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

# pawarena_test(name SOURCES ... [DEPS ...]): one GoogleTest executable; every test case runs
# as its own CTest test. Its main (engine/testing/test_main.cpp) ends each case with
# Engine::Shutdown, which resets every static registry, so the cases also hold when the whole
# program runs them in one process, in any order (`./dev test --shuffle`). PROPERTIES are added
# to every case's (a CTest fixture, say).
function(pawarena_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PROPERTIES" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} pawarena_test_main GTest::gtest GTest::gmock)
  pawarena_warnings(${name})
  pawarena_test_timeout(limit 120)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT ${limit} LABELS ${name} ${ARG_PROPERTIES})
  set_property(GLOBAL APPEND PROPERTY PAWARENA_TEST_PROGRAMS "$<TARGET_FILE:${name}>")
endfunction()

# The list of every test program, one path a line, for `./dev test --shuffle`; written once the
# whole tree is configured.
function(pawarena_write_test_programs)
  get_property(programs GLOBAL PROPERTY PAWARENA_TEST_PROGRAMS)
  list(JOIN programs "\n" lines)
  file(GENERATE OUTPUT ${PROJECT_BINARY_DIR}/test-programs.txt CONTENT "${lines}\n")
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL pawarena_write_test_programs)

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
# The packaged content folder: the content build's bundles, manifest and archive.
set(PAWARENA_STREAMING_DIR ${CMAKE_BINARY_DIR}/StreamingAssets)
# What the reference server serves in the tests (--content-dir): "content/Android/abversion".
set(PAWARENA_CONTENT_SERVER_DIR ${CMAKE_BINARY_DIR}/content-server)
# The build's development key pair for content (tools/content): the secret key signs the
# manifests the build and `./dev run` publish, client.json carries the public one.
set(PAWARENA_CONTENT_SECRET_KEY ${CMAKE_BINARY_DIR}/content-key/publisher.key)
set(PAWARENA_CONTENT_PUBLIC_KEY ${CMAKE_BINARY_DIR}/content-key/publisher.pub)

# pawarena_view_check(name [LISTS file...] [PRINTED_BY program...]): the one view check, a build
# step that fails, naming the view file and the path, when a view under assets/Resources lacks a
# widget path that a list asks for. A list has one "VIEW PATH" a line
# ("UI/game_login login_panel/login/_bt_login"), '#' comments. A PRINTED_BY program (one of this
# project's executables) writes such a list into the file named by its one argument: that is how
# the pages' widget tables are checked (pawarena_page_group).
function(pawarena_view_check name)
  cmake_parse_arguments(ARG "" "" "LISTS;PRINTED_BY" ${ARGN})
  set(lists)
  foreach(list ${ARG_LISTS})
    get_filename_component(absolute ${list} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    list(APPEND lists ${absolute})
  endforeach()
  set(given ${lists})
  set(print_commands)
  foreach(program ${ARG_PRINTED_BY})
    set(printed ${CMAKE_CURRENT_BINARY_DIR}/${program}.viewpaths)
    list(APPEND print_commands COMMAND ${program} ${printed})
    list(APPEND lists ${printed})
  endforeach()
  file(GLOB_RECURSE views CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/assets/Resources/*.json)
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${name}.checked)
  add_custom_command(OUTPUT ${stamp}
    ${print_commands}
    COMMAND pawarena-viewcheck ${PROJECT_SOURCE_DIR}/assets/Resources ${lists}
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS pawarena-viewcheck ${given} ${ARG_PRINTED_BY} ${views}
    COMMENT "Checking the widget paths of ${name}")
  add_custom_target(${name} ALL DEPENDS ${stamp})
endfunction()

# pawarena_page_group(NAME PROVIDE function header [MORE_PATHS function header] SOURCES ...
# [DEPS ...]): a group of pages in client/pages/NAME (client/pages/README.md). Builds the library
# pawarena_NAME; checks at build time, through pawarena_view_check, every path of its pages'
# widget tables against their views; and registers the group, so that pages::ProvideAllPages
# (the library pawarena_pages, which the app and the page tests link) calls the PROVIDE function
# (void(), declared in its header, a path relative to the group's folder). MORE_PATHS names a
# function returning std::vector<std::string> of "VIEW PATH" lines for views that are not pages
# (slot and item views); they are checked with the pages' paths.
function(pawarena_page_group name)
  cmake_parse_arguments(ARG "" "" "PROVIDE;MORE_PATHS;SOURCES;DEPS" ${ARGN})
  foreach(option PROVIDE MORE_PATHS)
    list(LENGTH ARG_${option} words)
    if(NOT words EQUAL 2 AND NOT (option STREQUAL "MORE_PATHS" AND words EQUAL 0))
      message(FATAL_ERROR "pawarena_page_group(${name}): ${option} takes a function and its header")
    endif()
  endforeach()
  list(GET ARG_PROVIDE 0 function)
  list(GET ARG_PROVIDE 1 header)
  file(RELATIVE_PATH header ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/${header})
  pawarena_library(pawarena_${name} SOURCES ${ARG_SOURCES} DEPS pawarena_ui ${ARG_DEPS})

  set(more_include "")
  set(more_call "")
  if(ARG_MORE_PATHS)
    list(GET ARG_MORE_PATHS 0 more_function)
    list(GET ARG_MORE_PATHS 1 more_header)
    file(RELATIVE_PATH more_header ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/${more_header})
    set(more_include "#include \"${more_header}\"\n")
    set(more_call ", ${more_function}()")
  endif()
  set(printer ${CMAKE_CURRENT_BINARY_DIR}/${name}_widget_paths.cpp)
  file(CONFIGURE OUTPUT ${printer} CONTENT
"// Written by pawarena_page_group(${name}): prints the widget paths of the group's pages.
#include \"${header}\"
${more_include}#include \"client/ui/widget_paths.h\"

int main(int argc, char** argv) { return ui::WriteWidgetPaths(argc, argv, [] { ${function}(); }${more_call}); }
")
  pawarena_executable(pawarena_${name}_widget_paths SOURCES ${printer} DEPS pawarena_${name})
  pawarena_view_check(${name}_view_check PRINTED_BY pawarena_${name}_widget_paths)

  set_property(GLOBAL APPEND PROPERTY PAWARENA_PAGE_GROUPS ${name})
  set_property(GLOBAL APPEND PROPERTY PAWARENA_PAGE_GROUP_CALLS ${function})
  set_property(GLOBAL APPEND PROPERTY PAWARENA_PAGE_GROUP_HEADERS ${header})
endfunction()

# pawarena_pages_library(): after every pawarena_page_group, the library pawarena_pages with
# pages::ProvideAllPages (client/pages/page_groups.h), which calls each group's provision
# function in the order the groups were added.
function(pawarena_pages_library)
  get_property(groups GLOBAL PROPERTY PAWARENA_PAGE_GROUPS)
  get_property(calls GLOBAL PROPERTY PAWARENA_PAGE_GROUP_CALLS)
  get_property(headers GLOBAL PROPERTY PAWARENA_PAGE_GROUP_HEADERS)
  set(includes "")
  foreach(header ${headers})
    string(APPEND includes "#include \"${header}\"\n")
  endforeach()
  set(body "")
  foreach(call ${calls})
    string(APPEND body "  ${call}();\n")
  endforeach()
  set(source ${CMAKE_CURRENT_BINARY_DIR}/page_groups.cpp)
  file(CONFIGURE OUTPUT ${source} CONTENT
"// Written by pawarena_pages_library() from the groups that pawarena_page_group added.
#include \"client/pages/page_groups.h\"

${includes}
namespace pages {

void ProvideAllPages() {
${body}}

}  // namespace pages
")
  set(libraries)
  foreach(group ${groups})
    list(APPEND libraries pawarena_${group})
  endforeach()
  pawarena_library(pawarena_pages SOURCES ${source} DEPS pawarena_ui ${libraries})
endfunction()
