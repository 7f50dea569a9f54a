# Every Windows program carries the crash reporter's build-time data: after
# the link, the program is kept unstripped as <program>.debug, stripped, and
# the host tool cldata appends the block made from the link's symbols and line
# tables and the crash-reporter settings of the repository.
#
# cldata runs on the build machine. A native build has it as a target of its
# own; the Windows builds build it natively from this same source tree, as an
# external project in <build>/host-tools, so each preset works alone.

set(HV_CRASH_OPTIONS_FILE ${CMAKE_CURRENT_LIST_DIR}/../installer/crash_options.ini)

if(CMAKE_CROSSCOMPILING AND NOT HV_HOST_TOOLS_ONLY)
  include(ExternalProject)
  set(HV_HOST_TOOLS_DIR ${CMAKE_BINARY_DIR}/host-tools)
  set(HV_CLDATA ${HV_HOST_TOOLS_DIR}/bin/cldata)
  ExternalProject_Add(hv_host_tools
    SOURCE_DIR ${PROJECT_SOURCE_DIR}
    BINARY_DIR ${HV_HOST_TOOLS_DIR}
    CMAKE_ARGS -DCMAKE_BUILD_TYPE=Release -DHV_HOST_TOOLS_ONLY=ON
    BUILD_COMMAND ${CMAKE_COMMAND} --build ${HV_HOST_TOOLS_DIR} --target cldata
    BUILD_ALWAYS ON
    BUILD_BYPRODUCTS ${HV_CLDATA}
    INSTALL_COMMAND ""
    USES_TERMINAL_BUILD ON)
endif()

# The symbol table's lines come from the DWARF line tables: every Windows
# build compiles with them, the release too (they stay in <program>.debug;
# the shipped program is stripped).
if(WIN32)
  add_compile_options(-g)
endif()

# hv_add_build_time_data(target): for a Windows program of the project.
function(hv_add_build_time_data target)
  if(NOT WIN32)
    return()
  endif()
  add_dependencies(${target} hv_host_tools)
  # A new tool or new settings make the program anew, and its data with it.
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${HV_CLDATA} ${HV_CRASH_OPTIONS_FILE})
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:${target}> $<TARGET_FILE:${target}>.debug
    COMMAND ${CMAKE_STRIP} --strip-all $<TARGET_FILE:${target}>
    COMMAND ${HV_CLDATA} --image $<TARGET_FILE:${target}>.debug --output $<TARGET_FILE:${target}>
      --options ${HV_CRASH_OPTIONS_FILE} --password ${HV_SYMBOL_PASSWORD}
    COMMENT "Build-time data of ${target}"
    VERBATIM)
  set_property(TARGET ${target} APPEND PROPERTY ADDITIONAL_CLEAN_FILES $<TARGET_FILE:${target}>.debug)
endfunction()
