# Run by `cmake --install` (and CPack) just before the desktop entry is installed:
# writes the entry with Exec= the installed resident program's absolute path, under
# the prefix of this install. Takes PIXALUNE_ENTRY_SOURCE, PIXALUNE_ENTRY_OUTPUT and
# PIXALUNE_ENTRY_PROGRAM_DIR from the install code before it.
if(IS_ABSOLUTE "${PIXALUNE_ENTRY_PROGRAM_DIR}")
  set(exec "${PIXALUNE_ENTRY_PROGRAM_DIR}/pixalune")
else()
  set(exec "${CMAKE_INSTALL_PREFIX}/${PIXALUNE_ENTRY_PROGRAM_DIR}/pixalune")
endif()
# Characters the desktop entry's Exec= would need escaped twice over are refused
# rather than half-escaped; a path with spaces and the like is quoted.
foreach(awkward "\"" "`" "$" "%" "\\" "\n")
  string(FIND "${exec}" "${awkward}" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "The desktop entry cannot name ${exec}: choose an install prefix without "
                        "quotes, back quotes, dollars, percents or backslashes.")
  endif()
endforeach()
string(REGEX MATCH "[ \t'<>~|&;*?#()]" reserved "${exec}")
if(reserved)
  set(exec "\"${exec}\"")
endif()
file(READ "${PIXALUNE_ENTRY_SOURCE}" entry)
string(REPLACE "\nExec=pixalune\n" "\nExec=${exec}\n" entry "${entry}")
string(FIND "${entry}" "\nExec=${exec}\n" at)
if(at EQUAL -1)
  message(FATAL_ERROR "${PIXALUNE_ENTRY_SOURCE} has no line Exec=pixalune to complete.")
endif()
file(WRITE "${PIXALUNE_ENTRY_OUTPUT}" "${entry}")
