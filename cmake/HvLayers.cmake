# The product's folders and what each may use. Dependencies point one way:
# the installer uses the subsystems, the subsystems use the platform layer,
# everything uses base. Tests, fuzzers, benchmarks and test servers may use
# anything. The README's dependency table says the same in words; keep both
# in step.
#
# Works in a project (hv_layer_check_targets, for what targets link) and in
# script mode (`cmake -P cmake/HvLayers.cmake`, for what sources include; the
# build runs that too).
if(CMAKE_SCRIPT_MODE_FILE)
  cmake_minimum_required(VERSION 3.25)
endif()

set(HV_LAYERS base platform ui transfer/http transfer/zip crashreport installer tools)
set(HV_MAY_USE_base "")
set(HV_MAY_USE_platform base)
set(HV_MAY_USE_ui base platform)
set(HV_MAY_USE_transfer/http base platform)
set(HV_MAY_USE_transfer/zip base platform)
set(HV_MAY_USE_crashreport base platform)
set(HV_MAY_USE_installer base platform ui transfer/http transfer/zip crashreport)
set(HV_MAY_USE_tools base platform transfer/http transfer/zip crashreport installer)

# Inside the crash reporter, folder by folder, in the order a failure's
# report is made (crashreport/README.md): what each may use besides itself,
# base/ and platform/. A file outside a win32/ or posix/ folder includes no
# system half of the crash reporter.
set(HV_CRASH_FOLDERS machine options callstack report log hook delivery flow dialog module hang intercept)
set(HV_CRASH_MAY_USE_machine "")
set(HV_CRASH_MAY_USE_options machine)
set(HV_CRASH_MAY_USE_callstack machine options)
set(HV_CRASH_MAY_USE_report machine options callstack)
set(HV_CRASH_MAY_USE_log machine options report)
set(HV_CRASH_MAY_USE_hook machine callstack)
set(HV_CRASH_MAY_USE_delivery machine options callstack report log)
set(HV_CRASH_MAY_USE_flow machine options callstack report log delivery)
set(HV_CRASH_MAY_USE_dialog machine options callstack report log delivery flow)
set(HV_CRASH_MAY_USE_module machine options callstack report log hook delivery flow)
set(HV_CRASH_MAY_USE_hang machine options callstack report flow module)
set(HV_CRASH_MAY_USE_intercept machine options callstack report log hook delivery flow module hang)

# The layer a path below the project's root belongs to: "transfer/http" for
# the two transfer subsystems, else the first folder ("tests", "fuzz", ...).
function(hv_layer_of out relative_path)
  if(relative_path MATCHES "^(transfer/[^/]+)/")
    set(${out} ${CMAKE_MATCH_1} PARENT_SCOPE)
  elseif(relative_path MATCHES "^([^/]+)/")
    set(${out} ${CMAKE_MATCH_1} PARENT_SCOPE)
  else()
    set(${out} "" PARENT_SCOPE)
  endif()
endfunction()

# Violations of the table by one include line's target, seen from a file of
# layer `layer`. The platform's implementations (win32/, posix/) are its own:
# nobody else includes them.
function(hv_include_violation out layer header)
  set(${out} "" PARENT_SCOPE)
  hv_layer_of(used "${header}")
  if(NOT used OR NOT used IN_LIST HV_LAYERS)
    return()
  endif()
  if(header MATCHES "^platform/(win32|posix)/" AND NOT layer STREQUAL "platform")
    set(${out} "the platform's own implementation ${header}" PARENT_SCOPE)
  elseif(NOT used STREQUAL layer AND NOT used IN_LIST HV_MAY_USE_${layer})
    set(${out} "${header} (${used}/ is not among ${layer}/'s dependencies)" PARENT_SCOPE)
  endif()
endfunction()

# Violations of the crash reporter's own table by one include line of a file
# at `source` (path below the root).
function(hv_crash_include_violation out source header)
  set(${out} "" PARENT_SCOPE)
  if(NOT source MATCHES "^crashreport/([^/]+)/" OR NOT header MATCHES "^crashreport/([^/]+)/")
    return()
  endif()
  string(REGEX REPLACE "^crashreport/([^/]+)/.*" "\\1" folder "${source}")
  string(REGEX REPLACE "^crashreport/([^/]+)/.*" "\\1" used "${header}")
  if(NOT folder IN_LIST HV_CRASH_FOLDERS)
    set(${out} "${header} (crashreport/${folder}/ is not in the crash reporter's folder table)" PARENT_SCOPE)
  elseif(NOT used IN_LIST HV_CRASH_FOLDERS)
    set(${out} "${header} (crashreport/${used}/ is not in the crash reporter's folder table)" PARENT_SCOPE)
  elseif(NOT used STREQUAL folder AND NOT used IN_LIST HV_CRASH_MAY_USE_${folder})
    set(${out} "${header} (crashreport/${used}/ is not among crashreport/${folder}/'s dependencies)" PARENT_SCOPE)
  elseif(header MATCHES "/(win32|posix)/" AND NOT source MATCHES "/(win32|posix)/")
    set(${out} "${header} (a system half, from a portable file)" PARENT_SCOPE)
  endif()
endfunction()

# Reads every source of the product's folders and fails on an include that
# the table does not allow.
function(hv_layer_check_includes root)
  set(violations "")
  foreach(layer IN LISTS HV_LAYERS)
    file(GLOB_RECURSE sources ${root}/${layer}/*.h ${root}/${layer}/*.cpp)
    foreach(source IN LISTS sources)
      file(STRINGS ${source} lines REGEX "^#include \"")
      foreach(line IN LISTS lines)
        string(REGEX REPLACE "^#include \"([^\"]*)\".*" "\\1" header "${line}")
        file(RELATIVE_PATH shown ${root} ${source})
        hv_include_violation(violation ${layer} "${header}")
        if(NOT violation)
          hv_crash_include_violation(violation "${shown}" "${header}")
        endif()
        if(violation)
          list(APPEND violations "  ${shown} includes ${violation}")
        endif()
      endforeach()
    endforeach()
  endforeach()
  if(violations)
    list(JOIN violations "\n" text)
    message(FATAL_ERROR "Dependencies that the folder table does not allow:\n${text}")
  endif()
endfunction()

# Fails on a product target that links a library of a folder it may not use.
# Targets declared through the hv_* helpers carry their folder's layer.
function(hv_layer_check_targets)
  get_property(targets GLOBAL PROPERTY HV_LAYERED_TARGETS)
  set(violations "")
  foreach(target IN LISTS targets)
    get_target_property(layer ${target} HV_LAYER)
    if(NOT layer IN_LIST HV_LAYERS)
      continue()
    endif()
    get_target_property(dependencies ${target} LINK_LIBRARIES)
    foreach(dependency IN LISTS dependencies)
      if(NOT TARGET ${dependency})
        continue()
      endif()
      get_target_property(used ${dependency} HV_LAYER)
      if(used AND NOT used STREQUAL layer AND NOT used IN_LIST HV_MAY_USE_${layer})
        list(APPEND violations "  ${target} (${layer}/) links ${dependency} (${used}/)")
      endif()
    endforeach()
  endforeach()
  if(violations)
    list(JOIN violations "\n" text)
    message(FATAL_ERROR "Links that the folder table does not allow:\n${text}")
  endif()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  get_filename_component(hv_root ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)
  hv_layer_check_includes(${hv_root})
endif()
