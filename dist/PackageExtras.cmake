# Run by CPack on the staged package tree, just before it is packed: adds what only the
# package carries (lintian's overrides) and makes every folder 0755, whatever the umask
# of whoever packages (CPack makes some folders itself, outside the install's rules).
set(root "${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
message(STATUS "root=${root} ${CPACK_PACKAGING_INSTALL_PREFIX} ${CPACK_INSTALL_PREFIX}")
file(GLOB_RECURSE all LIST_DIRECTORIES true "${root}/*")
foreach(p ${all})
  message(STATUS "  ${p}")
endforeach()
