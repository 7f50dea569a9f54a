# Every Windows program carries the crash reporter's build-time data: after
# the link, the program is kept unstripped as <program>.debug, stripped, and
# the host tool cldata appends the block made from the link's symbols and line
# tables and the crash-reporter settings of the repository.
#
# cldata runs on the build machine (cmake/HvHostTools.cmake).

set(HV_CRASH_OPTIONS_FILE ${CMAKE_CURRENT_LIST_DIR}/../installer/crash_options.ini)
# The routines the crash reporter patches in a windowed program of the window
# layer (ui/: a GUI program that links it), by their numbers in the hook table
# (crashreport/intercept/win32/application_hooks.h): the layer's
# application-level handler and its show-exception routine. cldata fails
# when such a program lacks one: its failures would never be reported.
set(HV_CRASH_HOOKS
  --hook 0=TApplication.HandleException
  --hook 1=TApplication.ShowException)

if(CMAKE_CROSSCOMPILING AND NOT HV_HOST_TOOLS_ONLY)
  set(HV_CLDATA ${HV_HOST_TOOLS_DIR}/bin/cldata)
endif()

# The symbol table's lines come from the DWARF line tables: every Windows
# build compiles with them, the release too (they stay in <program>.debug;
# the shipped program is stripped).
if(WIN32)
  add_compile_options(-g)
endif()

# The delivery passwords reach the tool through a file of the build folder
# that only its owner reads: a command line shows in build logs.
set(HV_DELIVERY_SECRETS_FILE "")
if(WIN32 AND NOT ("${HV_MAIL_SERVER_PASSWORD}" STREQUAL "" AND "${HV_UPLOAD_PASSWORD}" STREQUAL ""))
  set(HV_DELIVERY_SECRETS_FILE ${CMAKE_BINARY_DIR}/crash_delivery_secrets.txt)
  set(secret_lines "")
  if(NOT HV_MAIL_SERVER_PASSWORD STREQUAL "")
    string(APPEND secret_lines "MailServerPassword=${HV_MAIL_SERVER_PASSWORD}\n")
  endif()
  if(NOT HV_UPLOAD_PASSWORD STREQUAL "")
    string(APPEND secret_lines "UploadPassword=${HV_UPLOAD_PASSWORD}\n")
  endif()
  # Written only when changed: the programs are made anew when it is.
  set(written "")
  if(EXISTS ${HV_DELIVERY_SECRETS_FILE})
    file(READ ${HV_DELIVERY_SECRETS_FILE} written)
  endif()
  if(NOT written STREQUAL secret_lines)
    file(WRITE ${HV_DELIVERY_SECRETS_FILE} "${secret_lines}")
  endif()
  file(CHMOD ${HV_DELIVERY_SECRETS_FILE} PERMISSIONS OWNER_READ OWNER_WRITE)
endif()

# hv_add_build_time_data(target): for a Windows program of the project. The
# settings are the repository's unless the target's HV_CRASH_OPTIONS
# property names a file of its own (test programs do). The build's upload
# address (HV_CRASH_UPLOAD_URL) goes only to the programs whose
# HV_CRASH_DELIVERY property is set, the installer: the reports of test and
# support programs stay where they are made.
function(hv_add_build_time_data target)
  if(NOT WIN32)
    return()
  endif()
  add_dependencies(${target} hv_host_tools)
  set(secrets "")
  if(HV_DELIVERY_SECRETS_FILE)
    set(secrets --secrets ${HV_DELIVERY_SECRETS_FILE})
  endif()
  set(own $<TARGET_PROPERTY:${target},HV_CRASH_OPTIONS>)
  set(options $<IF:$<BOOL:${own}>,${own},${HV_CRASH_OPTIONS_FILE}>)
  # A new tool or new settings make the program anew, and its data with it.
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${HV_CLDATA} ${options}
    ${HV_DELIVERY_SECRETS_FILE})
  set(upload "")
  if(NOT HV_CRASH_UPLOAD_ADDRESS STREQUAL "")
    set(upload "$<$<BOOL:$<TARGET_PROPERTY:${target},HV_CRASH_DELIVERY>>:--upload-url$<SEMICOLON>${HV_CRASH_UPLOAD_ADDRESS}>")
  endif()
  string(REPLACE ";" "$<SEMICOLON>" hook_arguments "${HV_CRASH_HOOKS}")
  set(windowed "$<AND:$<BOOL:$<TARGET_PROPERTY:${target},HV_WINDOW_LAYER>>,$<BOOL:$<TARGET_PROPERTY:${target},HV_GUI>>>")
  set(hooks "$<${windowed}:${hook_arguments}>")
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:${target}> $<TARGET_FILE:${target}>.debug
    COMMAND ${CMAKE_STRIP} --strip-all $<TARGET_FILE:${target}>
    COMMAND ${HV_CLDATA} --image $<TARGET_FILE:${target}>.debug --output $<TARGET_FILE:${target}>
      --options ${options} --password ${HV_SYMBOL_PASSWORD} ${hooks} ${secrets} ${upload}
    COMMENT "Build-time data of ${target}"
    COMMAND_EXPAND_LISTS
    VERBATIM)
  set_property(TARGET ${target} APPEND PROPERTY ADDITIONAL_CLEAN_FILES $<TARGET_FILE:${target}>.debug)
endfunction()
