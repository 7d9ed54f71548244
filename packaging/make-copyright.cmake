# Writes the Debian copyright file (machine-readable format) from copyright.in, taking the
# project's copyright line and licence text from LICENSE and Ruffle's copyright line,
# name and version from the bundled package, so that none of them can drift from the
# files they describe. A Ruffle whose package declares another licence stops the build:
# its stanza then needs a person to read the new terms.
#   cmake -DSOURCE_DIR=<tree> -DRUFFLE_DIR=<unpacked package, or empty> -DOUTPUT=<file>
#         -P make-copyright.cmake
cmake_minimum_required(VERSION 3.25)

# "Copyright (c) <years> <holder>" from the first such line of a licence file; the text
# after it is returned in <text_var> when asked for.
function(read_licence file copyright_var text_var)
  file(READ "${file}" content)
  if(NOT content MATCHES "Copyright \\(c\\) ([^\n]+)\n(.*)$")
    message(FATAL_ERROR "${file} has no \"Copyright (c) ...\" line")
  endif()
  set(${copyright_var} "${CMAKE_MATCH_1}" PARENT_SCOPE)
  if(text_var)
    string(STRIP "${CMAKE_MATCH_2}" text)
    set(${text_var} "${text}" PARENT_SCOPE)
  endif()
endfunction()

read_licence("${SOURCE_DIR}/LICENSE" sonivo_copyright licence)
# A licence text in a copyright file: every line indented by one space, an empty line
# written as a lone full stop.
string(REPLACE "\n" ";" lines "${licence}")
set(expat_text "")
foreach(line IN LISTS lines)
  if(line STREQUAL "")
    set(line ".")
  endif()
  string(APPEND expat_text " ${line}\n")
endforeach()
string(STRIP "${expat_text}" expat_text)
set(expat_text " ${expat_text}")

set(ruffle_stanza "")
if(RUFFLE_DIR AND EXISTS "${RUFFLE_DIR}/ruffle.js")
  file(READ "${RUFFLE_DIR}/package.json" package)
  string(JSON ruffle_name GET "${package}" name)
  string(JSON ruffle_version GET "${package}" version)
  string(JSON ruffle_licence GET "${package}" license)
  if(NOT ruffle_licence STREQUAL "(MIT OR Apache-2.0)")
    message(FATAL_ERROR "${ruffle_name} ${ruffle_version} declares the licence "
      "${ruffle_licence}; the copyright file states MIT or Apache-2.0 "
      "(packaging/ruffle-copyright.in)")
  endif()
  read_licence("${RUFFLE_DIR}/LICENSE_MIT" ruffle_copyright "")
  file(READ "${CMAKE_CURRENT_LIST_DIR}/ruffle-copyright.in" stanza)
  string(CONFIGURE "${stanza}" stanza @ONLY)
  string(STRIP "${stanza}" stanza)
  set(ruffle_stanza "\n${stanza}\n")
endif()

configure_file("${CMAKE_CURRENT_LIST_DIR}/copyright.in" "${OUTPUT}" @ONLY)
