# SPDX-License-Identifier: MIT
# The program's version numbers, from the version as it is shown: major, minor and revision, the
# last two written with two digits at least ("0#"), as the About box writes them.
if(NOT PROJECT_VERSION MATCHES "^([0-9]+)\\.([0-9][0-9]+)\\.([0-9][0-9]+)$")
  message(FATAL_ERROR "The version ${PROJECT_VERSION} is not written as the program shows it: "
                      "major.minor.revision, minor and revision with two digits at least (1.01.04)")
endif()
math(EXPR TRAWLIX_VERSION_MAJOR "${CMAKE_MATCH_1}")
math(EXPR TRAWLIX_VERSION_MINOR "${CMAKE_MATCH_2}")
math(EXPR TRAWLIX_VERSION_REVISION "${CMAKE_MATCH_3}")
if(NOT TRAWLIX_RELEASE_DATE MATCHES "^[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]$")
  message(FATAL_ERROR "The release date ${TRAWLIX_RELEASE_DATE} is not written YYYY-MM-DD")
endif()
