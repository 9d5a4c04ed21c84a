# Runs at install time, when the prefix is known: `cmake --install --prefix` may name another one
# than the build was configured with. Writes the desktop entry that starts the installed program,
# and, for a plain install (no DESTDIR staging), records in the build folder where the program
# went, so that the build's own binary points launch at login at the installed one.
set(program "${CMAKE_INSTALL_PREFIX}/${OVRIK_BINDIR}/ovrik")

# Exec quoted whole, with what stays special inside the quotes escaped and percent signs doubled,
# then the backslashes of a string value doubled.
set(quoted "${program}")
string(REPLACE "\\" "\\\\" quoted "${quoted}")
string(REPLACE "\"" "\\\"" quoted "${quoted}")
string(REPLACE "`" "\\`" quoted "${quoted}")
string(REPLACE "$" "\\$" quoted "${quoted}")
string(REPLACE "%" "%%" quoted "${quoted}")
string(REPLACE "\\" "\\\\" OVRIK_EXEC "\"${quoted}\"")

configure_file("${OVRIK_ENTRY_TEMPLATE}" "${OVRIK_BUILD_DIR}/data/ovrik.desktop" @ONLY)
file(INSTALL "${OVRIK_BUILD_DIR}/data/ovrik.desktop" DESTINATION "${CMAKE_INSTALL_PREFIX}/${OVRIK_DATADIR}/applications")

if("$ENV{DESTDIR}" STREQUAL "")
  file(WRITE "${OVRIK_BUILD_DIR}/installed-program" "${program}\n")
endif()
