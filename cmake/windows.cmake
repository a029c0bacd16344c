# The Windows build (cmake --preset windows, with cmake/mingw-w64-x86_64.cmake):
# 64-bit, Unicode, static. It shares the core with the Linux build; its tests run
# under Wine.

# The platform services with Win32's own calls.
# The capture command's words and protocol are the same as on Linux; its pipe is Win32's.
file(GLOB_RECURSE PIXALUNE_WIN32_SOURCES CONFIGURE_DEPENDS src/platform/win32/*.cpp src/platform/win32/*.h)
add_library(pixalune_platform_win32 STATIC ${PIXALUNE_WIN32_SOURCES}
  src/platform/capture_command/capture_command.cpp src/platform/capture_command/protocol.cpp)
target_link_libraries(pixalune_platform_win32 PUBLIC pixalune_core shell32 ole32 user32 gdi32 dwmapi advapi32)

# The program entry's parts that need no window: the command line and the capture
# command's client (through the pipe).
file(GLOB PIXALUNE_WIN32_ENTRY_SOURCES CONFIGURE_DEPENDS src/app/win32/*.cpp)
add_library(pixalune_entry_win32 STATIC ${PIXALUNE_WIN32_ENTRY_SOURCES} src/app/capture_answer.cpp
  src/app/command_line.cpp)
target_link_libraries(pixalune_entry_win32 PUBLIC pixalune_platform_win32)

if(PIXALUNE_BUILD_TESTS)
  enable_testing()
  include(tests/windows.cmake)
endif()
