# Run at install time: writes the menu entry with the launcher's full path in its Exec
# line and installs it into PREFIX/share/applications. DUSKHALL_DESKTOP_TEMPLATE,
# DUSKHALL_DESKTOP_STAGING and DUSKHALL_INSTALL_BINDIR are set by the install code
# before this script.

get_filename_component(prefix "${CMAKE_INSTALL_PREFIX}" ABSOLUTE)
if(IS_ABSOLUTE "${DUSKHALL_INSTALL_BINDIR}")
  set(launcher "${DUSKHALL_INSTALL_BINDIR}/duskhall")
else()
  set(launcher "${prefix}/${DUSKHALL_INSTALL_BINDIR}/duskhall")
endif()

# The Exec value is a command line of its own: a path of plain characters stands as it
# is; any other is quoted, with ", `, $ and \ escaped inside the quotes, then every \ is
# doubled once more for the entry's string value, and % is doubled for the field codes.
if(launcher MATCHES "[\n\r\t]")
  message(FATAL_ERROR "The install prefix holds a control character; a menu entry cannot name it: ${prefix}")
endif()
if(launcher MATCHES "^[A-Za-z0-9/._+,=@-]+$")
  set(exec "${launcher}")
else()
  set(quoted "${launcher}")
  string(REPLACE "\\" "\\\\" quoted "${quoted}")
  string(REPLACE "\"" "\\\"" quoted "${quoted}")
  string(REPLACE "`" "\\`" quoted "${quoted}")
  string(REPLACE "$" "\\$" quoted "${quoted}")
  string(REPLACE "\\" "\\\\" quoted "${quoted}")
  string(REPLACE "%" "%%" quoted "${quoted}")
  set(exec "\"${quoted}\"")
endif()

set(DUSKHALL_EXEC "${exec}")
configure_file("${DUSKHALL_DESKTOP_TEMPLATE}" "${DUSKHALL_DESKTOP_STAGING}" @ONLY)
file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/share/applications" TYPE FILE FILES "${DUSKHALL_DESKTOP_STAGING}")
