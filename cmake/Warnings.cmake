# Our own targets compile warning-free; outside headers come in as system headers.
add_library(zk_warnings INTERFACE)
target_compile_options(zk_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Werror -Wno-missing-field-initializers
  # GCC 12 reports false overlaps inside std::string at -O3 (GCC bug 105329).
  $<$<AND:$<CXX_COMPILER_ID:GNU>,$<VERSION_LESS:$<CXX_COMPILER_VERSION>,13>>:-Wno-restrict>)

# One static library per source folder; the folder's sources are globbed so that adding
# a file needs no edit here.
function(zk_library name)
  cmake_parse_arguments(ARG "" "" "DIRS;DEPS" ${ARGN})
  set(srcs)
  foreach(d ${ARG_DIRS})
    file(GLOB_RECURSE s CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/${d}/*.cpp")
    list(APPEND srcs ${s})
  endforeach()
  if(NOT srcs)
    # A module whose sources have not landed yet still links.
    set(empty "${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp")
    file(WRITE "${empty}" "")
    set(srcs "${empty}")
  endif()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC "$<BUILD_INTERFACE:${CMAKE_SOURCE_DIR}>")
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE $<BUILD_INTERFACE:zk_warnings>)
  # The folders whose headers the SDK installs (cmake/Sdk.cmake).
  set(dirs)
  foreach(d ${ARG_DIRS})
    list(APPEND dirs "${CMAKE_CURRENT_SOURCE_DIR}/${d}")
  endforeach()
  set_target_properties(${name} PROPERTIES ZK_HEADER_DIRS "${dirs}")
endfunction()

# One test binary per test folder, discovered before each test run so binaries that need
# a display or a server are not started at build time.
function(zk_test name)
  cmake_parse_arguments(ARG "" "" "DIRS;DEPS" ${ARGN})
  set(srcs)
  foreach(d ${ARG_DIRS})
    file(GLOB_RECURSE s CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/${d}/*.cpp")
    list(APPEND srcs ${s})
  endforeach()
  if(NOT srcs)
    set(empty "${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp")
    file(WRITE "${empty}" "")
    set(srcs "${empty}")
  endif()
  add_executable(${name} ${srcs})
  set_property(GLOBAL APPEND PROPERTY ZK_TEST_BINARIES ${name})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest_main GTest::gmock zk_warnings)
  target_compile_definitions(${name} PRIVATE ZK_TEST_DATA_DIR="${CMAKE_SOURCE_DIR}/tests/data")
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "ZK_CONTENT_DIR=${ZK_CONTENT_PATH}")
endfunction()
