# SPDX-License-Identifier: MIT
# Installs a build into a staging directory, as a package build does, and checks what lands
# there: exactly the expected files, the licence among them, a program without a library search
# path of its own, and metadata that AppStream accepts.
#   cmake -DBUILD_DIR=... -DSTAGE=... -DAPP_ID=... -DREADELF=... -DAPPSTREAMCLI=... -P CheckInstall.cmake
file(REMOVE_RECURSE ${STAGE})
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env DESTDIR=${STAGE} ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix /usr
  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed:\n${output}")
endif()

set(expected
  usr/bin/trawlix
  usr/share/applications/${APP_ID}.desktop
  usr/share/doc/trawlix/LICENSE
  usr/share/icons/hicolor/128x128/apps/${APP_ID}.png
  usr/share/icons/hicolor/16x16/apps/${APP_ID}.png
  usr/share/icons/hicolor/256x256/apps/${APP_ID}.png
  usr/share/icons/hicolor/32x32/apps/${APP_ID}.png
  usr/share/icons/hicolor/64x64/apps/${APP_ID}.png
  usr/share/icons/hicolor/scalable/apps/${APP_ID}.svg
  usr/share/man/man1/trawlix.1
  usr/share/metainfo/${APP_ID}.metainfo.xml
)
file(GLOB_RECURSE installed LIST_DIRECTORIES false RELATIVE ${STAGE} ${STAGE}/*)
list(SORT installed)
if(NOT installed STREQUAL expected)
  list(JOIN installed "\n  " got)
  list(JOIN expected "\n  " want)
  message(FATAL_ERROR "installed:\n  ${got}\nexpected:\n  ${want}")
endif()

# The licence goes with the program, as it is written.
file(SHA256 ${STAGE}/usr/share/doc/trawlix/LICENSE installed_licence)
file(SHA256 ${CMAKE_CURRENT_LIST_DIR}/../LICENSE licence)
if(NOT installed_licence STREQUAL licence)
  message(FATAL_ERROR "the installed LICENSE is not the project's")
endif()

execute_process(COMMAND ${READELF} -d ${STAGE}/usr/bin/trawlix
  RESULT_VARIABLE status OUTPUT_VARIABLE dynamic)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "readelf could not read the installed program")
endif()
if(dynamic MATCHES "\\((RUNPATH|RPATH)\\)[^\n]*")
  message(FATAL_ERROR "the installed program carries a library search path: ${CMAKE_MATCH_0}")
endif()

if(APPSTREAMCLI)
  execute_process(COMMAND ${APPSTREAMCLI} validate-tree --no-net ${STAGE}
    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "appstreamcli validate-tree:\n${output}")
  endif()
endif()
file(REMOVE_RECURSE ${STAGE})
