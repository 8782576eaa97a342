# SPDX-License-Identifier: MIT
# Flags shared by every target of the project.
add_library(trawlix_config INTERFACE)
target_compile_features(trawlix_config INTERFACE cxx_std_20)
set(CMAKE_CXX_EXTENSIONS OFF)
# Includes name their folder from the root ("core/check/FileCheck.h"), so that each shows the layer it
# reaches; what a library may use is its link line's to say.
target_include_directories(trawlix_config INTERFACE ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR})
target_compile_options(trawlix_config INTERFACE -Wall -Wextra -Wpedantic)
# Clang checks the marks of what threads share (common/Threads.h).
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  target_compile_options(trawlix_config INTERFACE -Wthread-safety)
endif()
if(TRAWLIX_WERROR)
  target_compile_options(trawlix_config INTERFACE -Werror)
endif()
target_compile_definitions(trawlix_config INTERFACE
  QT_NO_CAST_FROM_ASCII QT_NO_CAST_TO_ASCII QT_USE_QSTRINGBUILDER QT_NO_KEYWORDS)
if(TRAWLIX_SANITIZE)
  target_compile_options(trawlix_config INTERFACE
    -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_link_options(trawlix_config INTERFACE -fsanitize=address,undefined)
endif()
if(TRAWLIX_TSAN)
  target_compile_options(trawlix_config INTERFACE -fsanitize=thread -fno-omit-frame-pointer)
  target_link_options(trawlix_config INTERFACE -fsanitize=thread)
endif()
if(TRAWLIX_FUZZ)
  # Every library is instrumented for coverage; only the fuzz targets link libFuzzer's main.
  target_compile_options(trawlix_config INTERFACE
    -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_link_options(trawlix_config INTERFACE -fsanitize=address,undefined)
endif()
