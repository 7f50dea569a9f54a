# Authenticode signatures of the Windows programs, made with osslsigncode
# after the build-time data is in place (the signature covers it, and the
# crash reporter finds the data in a signed file through its headers).
#
# A release signs with the vendor's code-signing certificate: the build
# settings name its certificate file (PEM, the chain up to the authority),
# its private key (PEM) and, for a key with a password, a file holding that
# password (osslsigncode reads it from there: a command line shows in build
# logs and process lists). HV_SIGNING_TIMESTAMP_URL names a time-stamping
# authority, so that the signature outlives the certificate.
#
# The test presets (HV_TEST_SIGNING) sign with a throw-away certificate,
# issued at build time by a throw-away authority of the build folder.

set(HV_SIGNING_CERTIFICATE "" CACHE FILEPATH "PEM file of the code-signing certificate and its chain (empty: the programs are not signed)")
set(HV_SIGNING_KEY "" CACHE FILEPATH "PEM file of the code-signing certificate's private key")
set(HV_SIGNING_KEY_PASSWORD_FILE "" CACHE FILEPATH "File holding the password of the private key, if it has one")
set(HV_SIGNING_TIMESTAMP_URL "" CACHE STRING "Time-stamping authority of the signatures (RFC 3161), if any")
option(HV_TEST_SIGNING "Sign with a test certificate made at build time" OFF)

set(HV_SIGNS_PROGRAMS OFF)
if(WIN32 AND NOT HV_HOST_TOOLS_ONLY)
  if(HV_TEST_SIGNING)
    if(NOT HV_SIGNING_CERTIFICATE STREQUAL "" OR NOT HV_SIGNING_KEY STREQUAL "")
      message(FATAL_ERROR "HV_TEST_SIGNING and a certificate of your own (HV_SIGNING_CERTIFICATE) exclude each other")
    endif()
    set(HV_SIGNING_DIR ${CMAKE_BINARY_DIR}/test-signing)
    set(hv_signing_certificate ${HV_SIGNING_DIR}/signing-certificate.pem)
    set(hv_signing_key ${HV_SIGNING_DIR}/signing-key.pem)
    # The authority's certificate, for osslsigncode verify -CAfile.
    set(HV_TEST_SIGNING_AUTHORITY ${HV_SIGNING_DIR}/authority.pem)
    add_custom_command(
      OUTPUT ${hv_signing_certificate} ${hv_signing_key} ${HV_TEST_SIGNING_AUTHORITY}
      COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/make-test-signing-certificate.sh ${HV_SIGNING_DIR}
      DEPENDS ${PROJECT_SOURCE_DIR}/scripts/make-test-signing-certificate.sh
      COMMENT "Test code-signing certificate"
      VERBATIM)
    add_custom_target(hv_signing_certificate DEPENDS ${hv_signing_certificate} ${hv_signing_key})
    set(HV_SIGNS_PROGRAMS ON)
  elseif(NOT HV_SIGNING_CERTIFICATE STREQUAL "")
    foreach(file HV_SIGNING_CERTIFICATE HV_SIGNING_KEY)
      if(NOT EXISTS "${${file}}")
        message(FATAL_ERROR "${file} names no file: '${${file}}'")
      endif()
    endforeach()
    if(NOT HV_SIGNING_KEY_PASSWORD_FILE STREQUAL "" AND NOT EXISTS "${HV_SIGNING_KEY_PASSWORD_FILE}")
      message(FATAL_ERROR "HV_SIGNING_KEY_PASSWORD_FILE names no file: '${HV_SIGNING_KEY_PASSWORD_FILE}'")
    endif()
    set(hv_signing_certificate ${HV_SIGNING_CERTIFICATE})
    set(hv_signing_key ${HV_SIGNING_KEY})
    set(HV_SIGNS_PROGRAMS ON)
  else()
    message(WARNING "No code-signing certificate (HV_SIGNING_CERTIFICATE is empty): the Windows programs are not "
      "signed, and Windows warns about them when they are downloaded. A release is signed; see README, \"Releasing\".")
  endif()
  if(HV_SIGNS_PROGRAMS)
    find_program(HV_OSSLSIGNCODE osslsigncode REQUIRED)
  endif()
endif()

# hv_sign_program(target): signs a Windows program of the project after its
# build-time data (call after hv_add_build_time_data).
function(hv_sign_program target)
  if(NOT HV_SIGNS_PROGRAMS)
    return()
  endif()
  set(options -certs ${hv_signing_certificate} -key ${hv_signing_key} -h sha256 -n "Quorvane")
  if(NOT HV_SIGNING_KEY_PASSWORD_FILE STREQUAL "")
    list(APPEND options -readpass ${HV_SIGNING_KEY_PASSWORD_FILE})
  endif()
  if(NOT HV_SIGNING_TIMESTAMP_URL STREQUAL "")
    list(APPEND options -ts ${HV_SIGNING_TIMESTAMP_URL})
  endif()
  if(TARGET hv_signing_certificate)
    add_dependencies(${target} hv_signing_certificate)
  endif()
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${hv_signing_certificate} ${hv_signing_key})
  add_custom_command(TARGET ${target} POST_BUILD
    # osslsigncode writes no file that exists (one left by an interrupted
    # build, say).
    COMMAND ${CMAKE_COMMAND} -E rm -f $<TARGET_FILE:${target}>.signed
    COMMAND ${HV_OSSLSIGNCODE} sign ${options} -in $<TARGET_FILE:${target}> -out $<TARGET_FILE:${target}>.signed
    COMMAND ${CMAKE_COMMAND} -E rename $<TARGET_FILE:${target}>.signed $<TARGET_FILE:${target}>
    COMMENT "Signing ${target}"
    VERBATIM)
endfunction()

# hv_nested_signature(target output): a copy of a signed program that
# carries a second signature nested in the first, as a vendor's dual-signed
# (SHA-1 and SHA-256) programs do.
function(hv_nested_signature target output)
  if(NOT HV_SIGNS_PROGRAMS)
    return()
  endif()
  get_filename_component(folder ${output} DIRECTORY)
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
    # osslsigncode writes no file that exists.
    COMMAND ${CMAKE_COMMAND} -E rm -f ${output}
    COMMAND ${HV_OSSLSIGNCODE} sign -certs ${hv_signing_certificate} -key ${hv_signing_key} -h sha1 -n "Quorvane"
      -nest -in $<TARGET_FILE:${target}> -out ${output}
    DEPENDS ${target}
    COMMENT "Nested signature of ${target}"
    VERBATIM)
  add_custom_target(${target}_nested ALL DEPENDS ${output})
endfunction()
