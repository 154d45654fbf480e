# The one accepted disc dump's record, WQX_DISC_SHA1 and WQX_DISC_SIZE, checked:
# a mistyped record would make a build that quietly accepts no disc. Both
# empty is a build without a record. Sets wqx_disc_definitions, the compile
# definitions the build uses as they are: the SHA-1 lowered and the size in
# plain decimal (leading zeros would make a C++ literal octal), or none.
# Runs alone as well, printing the definitions the build would get:
#   cmake -DWQX_DISC_SHA1=... -DWQX_DISC_SIZE=... -P scripts/disc_record.cmake
if(CMAKE_SCRIPT_MODE_FILE)
  cmake_policy(VERSION 3.25)
endif()
set(wqx_disc_definitions "")
# Compared as strings: if() alone takes "0" for no value.
if(NOT "${WQX_DISC_SHA1}" STREQUAL "" OR NOT "${WQX_DISC_SIZE}" STREQUAL "")
  string(TOLOWER "${WQX_DISC_SHA1}" wqx_disc_sha1)
  string(LENGTH "${wqx_disc_sha1}" wqx_disc_sha1_length)
  if(NOT wqx_disc_sha1 MATCHES "^[0-9a-f]+$" OR NOT wqx_disc_sha1_length EQUAL 40)
    message(FATAL_ERROR "WQX_DISC_SHA1 must be the SHA-1 of the disc's .bin, 40 hex digits (got \"${WQX_DISC_SHA1}\")")
  endif()
  string(REGEX REPLACE "^0+" "" wqx_disc_size "${WQX_DISC_SIZE}")
  # At most 2^64 - 1, the launcher's size type: compared as digits, since
  # math() stops at 2^63 - 1.
  string(LENGTH "${wqx_disc_size}" wqx_disc_size_length)
  if(NOT WQX_DISC_SIZE MATCHES "^0*[1-9][0-9]*$" OR wqx_disc_size_length GREATER 20
     OR (wqx_disc_size_length EQUAL 20 AND wqx_disc_size STRGREATER "18446744073709551615"))
    message(FATAL_ERROR "WQX_DISC_SIZE must be the size of the disc's .bin in bytes (got \"${WQX_DISC_SIZE}\")")
  endif()
  set(wqx_disc_definitions "WQX_DISC_SHA1=\"${wqx_disc_sha1}\"" "WQX_DISC_SIZE=${wqx_disc_size}ULL")
endif()

if(CMAKE_SCRIPT_MODE_FILE)
  if(wqx_disc_definitions)
    string(JOIN " " wqx_disc_shown ${wqx_disc_definitions})
    message(STATUS "disc record: ${wqx_disc_shown}")
  else()
    message(STATUS "disc record: none")
  endif()
endif()
