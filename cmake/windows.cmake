# The Windows build (cmake --preset windows, with cmake/mingw-w64-x86_64.cmake):
# 64-bit, Unicode, static. It shares the core with the Linux build; its tests run
# under Wine.

enable_language(RC)

# The platform services with Win32's own calls.
# The capture command's words and protocol are the same as on Linux; its pipe is Win32's.
file(GLOB_RECURSE PIXALUNE_WIN32_SOURCES CONFIGURE_DEPENDS src/platform/win32/*.cpp src/platform/win32/*.h)
add_library(pixalune_platform_win32 STATIC ${PIXALUNE_WIN32_SOURCES}
  src/platform/capture_command/capture_command.cpp src/platform/capture_command/protocol.cpp)
target_link_libraries(pixalune_platform_win32 PUBLIC pixalune_core shell32 ole32 user32 gdi32 dwmapi advapi32 comdlg32)

# The program entry's parts that need no window: the command line and the capture
# command's client (through the pipe).
file(GLOB PIXALUNE_WIN32_ENTRY_SOURCES CONFIGURE_DEPENDS src/app/win32/*.cpp)
list(REMOVE_ITEM PIXALUNE_WIN32_ENTRY_SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/src/app/win32/main.cpp)
add_library(pixalune_entry_win32 STATIC ${PIXALUNE_WIN32_ENTRY_SOURCES} src/app/capture_answer.cpp
  src/app/command_line.cpp src/app/quick_answers.cpp)
target_link_libraries(pixalune_entry_win32 PUBLIC pixalune_platform_win32)

# pixalune.exe: Unicode entry (wmain), its icon made from the program icon's PNG
# images, the manifest (each monitor's scale, common controls 6) and the version.
set(PIXALUNE_ICON_SIZES 16 24 32 48 64 128 256)
set(PIXALUNE_ICON_PNGS)
foreach(size IN LISTS PIXALUNE_ICON_SIZES)
  list(APPEND PIXALUNE_ICON_PNGS ${CMAKE_CURRENT_SOURCE_DIR}/resources/icons/pixalune-${size}.png)
endforeach()
set(PIXALUNE_ICO ${CMAKE_BINARY_DIR}/generated/pixalune.ico)
find_program(PIXALUNE_BUILD_PYTHON NAMES python3 REQUIRED)
add_custom_command(OUTPUT ${PIXALUNE_ICO}
  COMMAND ${PIXALUNE_BUILD_PYTHON} ${CMAKE_CURRENT_SOURCE_DIR}/resources/windows/make_ico.py ${PIXALUNE_ICO}
          ${PIXALUNE_ICON_PNGS}
  DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/resources/windows/make_ico.py ${PIXALUNE_ICON_PNGS} VERBATIM)
set(PIXALUNE_MANIFEST ${CMAKE_CURRENT_SOURCE_DIR}/resources/windows/pixalune.manifest)
set(PIXALUNE_VERSION_PATCH ${PROJECT_VERSION_PATCH})
if(NOT PIXALUNE_VERSION_PATCH)
  set(PIXALUNE_VERSION_PATCH 0)
endif()
configure_file(resources/windows/pixalune.rc.in ${CMAKE_BINARY_DIR}/generated/pixalune.rc @ONLY)
set_source_files_properties(${CMAKE_BINARY_DIR}/generated/pixalune.rc PROPERTIES
  OBJECT_DEPENDS "${PIXALUNE_ICO};${PIXALUNE_MANIFEST}")
add_executable(pixalune WIN32 src/app/win32/main.cpp ${CMAKE_BINARY_DIR}/generated/pixalune.rc ${PIXALUNE_ICO})
target_link_libraries(pixalune PRIVATE pixalune_entry_win32)
target_link_options(pixalune PRIVATE -municode)

if(PIXALUNE_BUILD_TESTS)
  enable_testing()
  include(tests/windows.cmake)
endif()
