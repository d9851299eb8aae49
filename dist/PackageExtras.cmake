# Run by CPack on the staged package tree, just before it is packed: adds what only the
# package carries (lintian's overrides, which speak of the package's own paths) and makes
# every folder 0755 whatever the umask of whoever packages: CPack makes the folders
# above the install's own (usr/, usr/share/ and the like) itself.
set(root "${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
if(NOT IS_DIRECTORY "${root}${CPACK_PACKAGING_INSTALL_PREFIX}")
  message(FATAL_ERROR "No staged tree at ${root}${CPACK_PACKAGING_INSTALL_PREFIX}")
endif()
file(COPY "${CPACK_DUSKHALL_LINTIAN_OVERRIDES}"
     DESTINATION "${root}${CPACK_PACKAGING_INSTALL_PREFIX}/share/lintian/overrides"
     FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ
     DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
file(GLOB_RECURSE entries LIST_DIRECTORIES true "${root}/*")
foreach(entry "${root}" ${entries})
  if(IS_DIRECTORY "${entry}" AND NOT IS_SYMLINK "${entry}")
    file(CHMOD "${entry}" DIRECTORY_PERMISSIONS
         OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  endif()
endforeach()
