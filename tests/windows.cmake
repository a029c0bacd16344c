# The tests of the Windows build: every core test that is not about Linux itself,
# and the Win32 files' own (the win32/ folders), built with mingw-w64 and run under
# Wine through the toolchain's emulator (scripts/wine-run.sh), all in one prefix kept
# in the build folder with its wineserver left running between tests.
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
find_package(PNG REQUIRED)
find_package(GIF REQUIRED)

# The areas whose tests need no window system, less the files about POSIX calls or
# the Qt windows.
set(PIXALUNE_WINDOWS_TEST_AREAS output image layout save_rules print i18n)
set(PIXALUNE_LINUX_ONLY_TESTS
    output/file_writer_test.cpp output/file_writer_safety_test.cpp output/write_target_test.cpp output/clipboard_png_test.cpp
    print/print_command_test.cpp print/print_panel_test.cpp i18n/language_window_test.cpp)
list(TRANSFORM PIXALUNE_LINUX_ONLY_TESTS PREPEND ${CMAKE_CURRENT_LIST_DIR}/)

# Of the platform's tests, only the Win32 services' own.
list(APPEND PIXALUNE_WINDOWS_TEST_AREAS platform/win32)

foreach(folder IN LISTS PIXALUNE_WINDOWS_TEST_AREAS)
  string(REGEX REPLACE "/win32$" "" area ${folder})
  file(GLOB_RECURSE area_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/${folder}/*.cpp)
  list(REMOVE_ITEM area_sources ${PIXALUNE_LINUX_ONLY_TESTS})
  add_executable(windows_test_${area} ${area_sources})
  target_include_directories(windows_test_${area} PRIVATE ${CMAKE_CURRENT_LIST_DIR})
  target_link_libraries(windows_test_${area} PRIVATE pixalune_platform_win32 GTest::gtest_main PNG::PNG GIF::GIF)
  add_test(NAME windows_${area} COMMAND windows_test_${area})
  set_tests_properties(windows_${area} PROPERTIES LABELS "windows" TIMEOUT 600
    ENVIRONMENT "WINEPREFIX=${CMAKE_BINARY_DIR}/wine;WINEDEBUG=-all")
endforeach()

# The application layer on the fake platform, as in the Linux build.
add_library(windows_fake_platform STATIC ${CMAKE_CURRENT_LIST_DIR}/support/fake_platform.cpp)
target_link_libraries(windows_fake_platform PUBLIC pixalune_core)
target_include_directories(windows_fake_platform PUBLIC ${CMAKE_CURRENT_LIST_DIR})
file(GLOB PIXALUNE_APPLICATION_TESTS CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/application/*.cpp)
add_executable(windows_test_application ${PIXALUNE_APPLICATION_TESTS})
target_link_libraries(windows_test_application PRIVATE pixalune_application windows_fake_platform GTest::gtest_main)
add_test(NAME windows_application COMMAND windows_test_application)
set_tests_properties(windows_application PROPERTIES LABELS "windows" TIMEOUT 600
  ENVIRONMENT "WINEPREFIX=${CMAKE_BINARY_DIR}/wine;WINEDEBUG=-all")

# The platform services on a private X display under Wine (openbox, trayer), each
# checked against the X server read independently; the probe runs one service a
# command. The display's own Wine prefix is made for the run, apart from the one above.
add_executable(win32_probe ${CMAKE_CURRENT_LIST_DIR}/platform/win32_desktop/win32_probe.cpp)
target_link_libraries(win32_probe PRIVATE pixalune_entry_win32)
find_program(PIXALUNE_PYTHON NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)
file(GLOB PIXALUNE_WIN32_DESKTOP_TESTS CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/platform/win32_desktop/test_*.py)
foreach(test IN LISTS PIXALUNE_WIN32_DESKTOP_TESTS)
  get_filename_component(name ${test} NAME_WE)
  add_test(NAME windows_desktop_${name} COMMAND ${PIXALUNE_PYTHON} ${test})
  set_tests_properties(windows_desktop_${name} PROPERTIES LABELS "windows" TIMEOUT 600 RESOURCE_LOCK wine_desktop
    ENVIRONMENT "PIXALUNE_WIN32_PROBE=$<TARGET_FILE:win32_probe>;PIXALUNE_WIN32_PROGRAM=$<TARGET_FILE:pixalune>;PIXALUNE_VERSION=${PROJECT_VERSION};PIXALUNE_WINE_DESKTOP_PREFIX=${CMAKE_BINARY_DIR}/wine-desktop")
endforeach()
