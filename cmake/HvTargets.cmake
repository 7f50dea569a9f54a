# Target helpers: every library, program, test and fuzzer of the project is
# declared through these, so warnings, the ANSI code page of string literals,
# Windows resources and test registration are the same everywhere.

set(HV_RESOURCES_DIR ${CMAKE_CURRENT_LIST_DIR}/../resources)
include(${CMAKE_CURRENT_LIST_DIR}/HvLayers.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/HvHostTools.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/HvBuildTimeData.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/HvSigning.cmake)

# Marks a target with the layer of the folder that declares it, for the check
# of what it links (hv_layer_check_targets).
function(hv_record_layer target)
  file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  hv_layer_of(layer "${relative}/")
  set_target_properties(${target} PROPERTIES HV_LAYER "${layer}")
  set_property(GLOBAL APPEND PROPERTY HV_LAYERED_TARGETS ${target})
endfunction()

function(hv_apply_common_options target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wcast-align -Wunused
    -Woverloaded-virtual -Wformat=2 -Wimplicit-fallthrough -Werror)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    # g++ 12 reports impossible overlaps inside libstdc++'s own string
    # concatenation once it is inlined at -O3 (GCC bug 105651).
    target_compile_options(${target} PRIVATE -Wno-restrict)
  endif()
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    # Every text of the program is a single-byte Windows-1252 string: files it
    # writes, window texts and the "A" APIs. Clang accepts only UTF-8 here, so
    # the clang-built fuzzers keep UTF-8 literals (they test memory safety,
    # not texts).
    target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-fexec-charset=CP1252>)
  endif()
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
endfunction()

# Splits the common argument shape: SOURCES, WIN32_SOURCES, POSIX_SOURCES,
# DEPS, WIN32_DEPS, POSIX_DEPS.
macro(hv_parse_target_args)
  cmake_parse_arguments(ARG "${hv_flags}" "${hv_values}"
    "SOURCES;WIN32_SOURCES;POSIX_SOURCES;DEPS;WIN32_DEPS;POSIX_DEPS;LABELS;ARGS;ENVIRONMENT" ${ARGN})
  set(hv_sources ${ARG_SOURCES})
  if(WIN32)
    list(APPEND hv_sources ${ARG_WIN32_SOURCES})
  else()
    list(APPEND hv_sources ${ARG_POSIX_SOURCES})
  endif()
  set(hv_deps ${ARG_DEPS})
  if(WIN32)
    list(APPEND hv_deps ${ARG_WIN32_DEPS})
  else()
    list(APPEND hv_deps ${ARG_POSIX_DEPS})
  endif()
endmacro()

# hv_library(name [TEST_SUPPORT] SOURCES ... [WIN32_SOURCES ...] [POSIX_SOURCES ...]
#            [DEPS ...] [WIN32_DEPS ...] [POSIX_DEPS ...])
# TEST_SUPPORT libraries serve tests and fuzzers only: built when one of them
# needs it, never by a plain build of the products.
function(hv_library name)
  set(hv_flags "TEST_SUPPORT")
  set(hv_values "")
  hv_parse_target_args(${ARGN})
  if(ARG_TEST_SUPPORT)
    add_library(${name} STATIC EXCLUDE_FROM_ALL ${hv_sources})
  else()
    add_library(${name} STATIC ${hv_sources})
  endif()
  hv_apply_common_options(${name})
  hv_record_layer(${name})
  target_link_libraries(${name} PUBLIC ${hv_deps})
endfunction()

# Adds the common-controls v6 manifest and the version resource to a Windows
# program. The description ends up in the version resource; execution_level is
# the manifest's requested level (asInvoker or requireAdministrator).
function(hv_windows_resources target description execution_level)
  if(NOT WIN32)
    return()
  endif()
  set(HV_RC_NAME "${target}")
  set(HV_RC_DESCRIPTION "${description}")
  set(HV_RC_FILENAME "${target}.exe")
  set(HV_RC_EXECUTION_LEVEL "${execution_level}")
  set(HV_RC_MANIFEST "${CMAKE_CURRENT_BINARY_DIR}/${target}.manifest")
  configure_file(${HV_RESOURCES_DIR}/common_controls.manifest.in ${HV_RC_MANIFEST} @ONLY)
  set(HV_RC_VERSION_COMMAS "${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},${PROJECT_VERSION_PATCH},0")
  set(HV_RC_VERSION_TEXT "${PROJECT_VERSION}")
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc)
  configure_file(${HV_RESOURCES_DIR}/version.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
endfunction()

# hv_executable(name [GUI] [ELEVATED] [DESCRIPTION text] SOURCES ... DEPS ...)
# GUI programs use the windows subsystem; console tools keep a console.
# ELEVATED programs ask for administrator rights in their manifest.
function(hv_executable name)
  set(hv_flags "GUI;ELEVATED")
  set(hv_values "DESCRIPTION")
  hv_parse_target_args(${ARGN})
  add_executable(${name} ${hv_sources})
  hv_apply_common_options(${name})
  hv_record_layer(${name})
  target_link_libraries(${name} PRIVATE ${hv_deps})
  if(NOT ARG_DESCRIPTION)
    set(ARG_DESCRIPTION "${name}")
  endif()
  set(level asInvoker)
  if(ARG_ELEVATED)
    set(level requireAdministrator)
  endif()
  hv_windows_resources(${name} "${ARG_DESCRIPTION}" ${level})
  set_target_properties(${name} PROPERTIES HV_GUI "${ARG_GUI}")
  hv_add_build_time_data(${name})
  hv_sign_program(${name})
  if(WIN32 AND ARG_GUI)
    target_link_options(${name} PRIVATE -mwindows)
  endif()
endfunction()

# hv_test(name SOURCES ... DEPS ... [WIN32_ONLY] [NATIVE_ONLY] [NO_SANITIZE]
#         [WHOLE] [GUI] [EXCLUSIVE] [PER_ARCHITECTURE] [TIMEOUT s] [LABELS ...]
#         [ARGS ...] [ENVIRONMENT NAME=VALUE ...])
# A GoogleTest program. Each test case becomes one ctest test, unless WHOLE
# registers the program as one test (for suites that share an expensive
# fixture such as a server). EXCLUSIVE tests change state that the Wine
# session shares between programs (its registry, its X display: focus and the
# foreground window are global); GUI tests are EXCLUSIVE too. Two EXCLUSIVE
# tests never run at the same time. PER_ARCHITECTURE tests (label
# "architecture") exercise code that differs between the i686 and x86_64
# builds: the x86_64 build runs those beside the i686 build's whole set.
# Tests are discovered when ctest runs, so Wine is never started by the build.
function(hv_test name)
  set(hv_flags "WIN32_ONLY;NATIVE_ONLY;NO_SANITIZE;WHOLE;GUI;EXCLUSIVE;PER_ARCHITECTURE")
  set(hv_values "TIMEOUT")
  hv_parse_target_args(${ARGN})
  if(NOT HV_RUNS_TESTS)
    return()
  endif()
  if((ARG_WIN32_ONLY AND NOT WIN32) OR (ARG_NATIVE_ONLY AND WIN32))
    return()
  endif()
  if(ARG_NO_SANITIZE AND HV_SANITIZE)
    return()
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  add_executable(${name} ${hv_sources})
  hv_apply_common_options(${name})
  target_link_libraries(${name} PRIVATE ${hv_deps} GTest::gtest_main GTest::gmock)
  if(WIN32)
    hv_windows_resources(${name} "${name}" asInvoker)
    set_target_properties(${name} PROPERTIES HV_GUI "${ARG_GUI}")
    hv_add_build_time_data(${name})
    hv_sign_program(${name})
    if(ARG_GUI)
      # A GUI-subsystem program whose console output the tests still read.
      target_link_options(${name} PRIVATE -mwindows -Wl,--subsystem,console)
    endif()
  endif()
  # Properties go as name/value pairs; empty values would shift the pairs.
  set(properties TIMEOUT ${ARG_TIMEOUT})
  set(labels ${ARG_LABELS})
  if(ARG_GUI)
    list(APPEND labels gui)
  endif()
  if(ARG_PER_ARCHITECTURE)
    list(APPEND labels architecture)
  endif()
  if(labels)
    list(APPEND properties LABELS "${labels}")
  endif()
  if(ARG_ENVIRONMENT)
    list(APPEND properties ENVIRONMENT "${ARG_ENVIRONMENT}")
  endif()
  if(ARG_GUI OR ARG_EXCLUSIVE)
    list(APPEND properties RESOURCE_LOCK wine-session)
  endif()
  if(ARG_WHOLE)
    add_test(NAME ${name} COMMAND ${name} ${ARG_ARGS})
    set_tests_properties(${name} PROPERTIES ${properties})
  else()
    gtest_discover_tests(${name}
      EXTRA_ARGS ${ARG_ARGS}
      DISCOVERY_MODE PRE_TEST
      DISCOVERY_TIMEOUT 60
      PROPERTIES ${properties})
  endif()
endfunction()

# hv_fuzzer(name SOURCES ... DEPS ... CORPUS dir)
# Built only in the fuzz preset; ctest replays the committed corpus once.
function(hv_fuzzer name)
  set(hv_flags "")
  set(hv_values "CORPUS")
  hv_parse_target_args(${ARGN})
  if(NOT HV_FUZZ)
    return()
  endif()
  add_executable(${name} ${hv_sources})
  hv_apply_common_options(${name})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE ${hv_deps})
  if(ARG_CORPUS)
    add_test(NAME ${name}_corpus COMMAND ${name} -runs=0 ${ARG_CORPUS})
    set_tests_properties(${name}_corpus PROPERTIES TIMEOUT 300 LABELS fuzz)
  endif()
endfunction()

# Adds every direct sub-folder of the current folder that has a CMakeLists.txt,
# so a new test, tool or fuzz folder needs no edit of a shared file.
function(hv_add_child_folders)
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child IN LISTS children)
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()
