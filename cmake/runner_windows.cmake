# The cross build's targets: the Windows runner with its resources and its
# plug-in, over a stand-in engine built from the engine's C header, and the
# Win32 test program of the Wine job. The real engine needs Qt for Windows,
# which these machines do not have.
enable_language(RC)
add_compile_definitions(_WIN32_WINNT=0x0A00 WINVER=0x0A00 UNICODE _UNICODE NOMINMAX)
# The programs and their DLLs side by side, as they are deployed.
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/runner)

add_library(tavolex_engine_api INTERFACE)
target_include_directories(tavolex_engine_api INTERFACE ${PROJECT_SOURCE_DIR})

add_subdirectory(tests/wine)
add_subdirectory(runner)
