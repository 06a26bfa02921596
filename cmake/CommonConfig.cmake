# One interface target carries the language standard, the warnings and the Qt
# strictness defines for every target of ours.
add_library(vexlo_common INTERFACE)
target_compile_features(vexlo_common INTERFACE cxx_std_20)
set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
# Warnings are on in every build; they stop the build only where we ask for it
# (our presets and CI), so that a build with another compiler release, another
# optimisation level or a distribution's own flags still completes.
option(VEXLO_WARNINGS_AS_ERRORS "Treat compiler warnings as errors (on in the presets and CI)" OFF)
target_compile_options(vexlo_common INTERFACE -Wall -Wextra)
if(VEXLO_WARNINGS_AS_ERRORS)
    target_compile_options(vexlo_common INTERFACE -Werror)
endif()
target_compile_definitions(vexlo_common INTERFACE
    QT_NO_CAST_FROM_ASCII
    QT_NO_NARROWING_CONVERSIONS_IN_CONNECT
    QT_NO_URL_CAST_FROM_STRING
    QT_USE_QSTRINGBUILDER)

set(VEXLO_SANITIZE "" CACHE STRING "Sanitizers: address-undefined, thread or empty")
if(VEXLO_SANITIZE STREQUAL "address-undefined")
    add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
elseif(VEXLO_SANITIZE STREQUAL "thread")
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
    add_link_options(-fsanitize=thread)
endif()

# The fuzz build (clang): every library carries libFuzzer's coverage hooks and
# the sanitizers, and the standard library checks its indexes; the targets in
# fuzz/ add the fuzzer's main.
if(VEXLO_FUZZ)
    add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
                        -fno-omit-frame-pointer)
    add_compile_definitions(_GLIBCXX_ASSERTIONS)
    add_link_options(-fsanitize=address,undefined)
endif()
