# The vendor's public key of a build: the build setting HV_VENDOR_PUBLIC_KEY
# names a PEM "PUBLIC KEY" file; the program receives the base64 text between
# its PEM lines and reads it at compile time (installer/vendor_key.h, which
# also refuses anything but a P-256 key).

# The base64 text of a PEM public-key file, on one line; empty for no file.
function(hv_public_key_text out file)
  if(file STREQUAL "")
    set(${out} "" PARENT_SCOPE)
    return()
  endif()
  if(NOT EXISTS "${file}")
    message(FATAL_ERROR "HV_VENDOR_PUBLIC_KEY names no file: ${file}")
  endif()
  file(READ "${file}" pem)
  string(STRIP "${pem}" pem)
  # Only a public key: a private key given by mistake must never end up in
  # the program.
  if(NOT pem MATCHES "^-----BEGIN PUBLIC KEY-----([A-Za-z0-9+/=\r\n]+)-----END PUBLIC KEY-----$")
    message(FATAL_ERROR "HV_VENDOR_PUBLIC_KEY: ${file} is not a PEM public key (-----BEGIN PUBLIC KEY-----)")
  endif()
  string(REGEX REPLACE "[\r\n]" "" text "${CMAKE_MATCH_1}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()
