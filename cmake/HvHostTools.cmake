# Tools that run on the build machine during a build: cldata (the build-time
# data of every Windows program) and distsign (the signature of the sample
# distribution). A native build has them as targets of its own; the Windows
# builds build them natively from this same source tree, as an external
# project in <build>/host-tools, so each preset works alone.

set(HV_HOST_TOOLS cldata distsign)

if(CMAKE_CROSSCOMPILING AND NOT HV_HOST_TOOLS_ONLY)
  include(ExternalProject)
  set(HV_HOST_TOOLS_DIR ${CMAKE_BINARY_DIR}/host-tools)
  set(hv_host_tool_files "")
  foreach(tool IN LISTS HV_HOST_TOOLS)
    list(APPEND hv_host_tool_files ${HV_HOST_TOOLS_DIR}/bin/${tool})
  endforeach()
  ExternalProject_Add(hv_host_tools
    SOURCE_DIR ${PROJECT_SOURCE_DIR}
    BINARY_DIR ${HV_HOST_TOOLS_DIR}
    CMAKE_ARGS -DCMAKE_BUILD_TYPE=Release -DHV_HOST_TOOLS_ONLY=ON
    BUILD_COMMAND ${CMAKE_COMMAND} --build ${HV_HOST_TOOLS_DIR} --target ${HV_HOST_TOOLS}
    BUILD_ALWAYS ON
    BUILD_BYPRODUCTS ${hv_host_tool_files}
    INSTALL_COMMAND ""
    USES_TERMINAL_BUILD ON)
endif()
