# The Windows build (cmake --preset windows, with cmake/mingw-w64-x86_64.cmake):
# 64-bit, Unicode, static. It shares the core with the Linux build; its tests run
# under Wine.

# The platform services with Win32's own calls.
file(GLOB_RECURSE PIXALUNE_WIN32_SOURCES CONFIGURE_DEPENDS src/platform/win32/*.cpp src/platform/win32/*.h)
add_library(pixalune_platform_win32 STATIC ${PIXALUNE_WIN32_SOURCES})
target_link_libraries(pixalune_platform_win32 PUBLIC pixalune_core shell32 ole32 user32 gdi32 dwmapi)

if(PIXALUNE_BUILD_TESTS)
  enable_testing()
  include(tests/windows.cmake)
endif()
