# Run by CPack on the staged package trees, just before they are packed (and before the
# game's debug information is split off into the -dbgsym package): every folder 0755
# whatever the umask of whoever packages (CPack makes the folders above the install's own,
# usr/ and usr/share/ and the like, itself), and the game without the compiler's .comment
# section, which Debian's own packaging strips as well.
set(root "${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
if(NOT IS_DIRECTORY "${root}")
  message(FATAL_ERROR "No staged tree at ${root}")
endif()
file(GLOB_RECURSE entries LIST_DIRECTORIES true "${root}/*")
set(games "")
foreach(entry "${root}" ${entries})
  if(IS_SYMLINK "${entry}")
    continue()
  elseif(IS_DIRECTORY "${entry}")
    file(CHMOD "${entry}" DIRECTORY_PERMISSIONS
         OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  elseif(entry MATCHES "/usr/lib/games/duskhall/duskhall$")
    list(APPEND games "${entry}")
  endif()
endforeach()
find_program(OBJCOPY objcopy REQUIRED)
foreach(game IN LISTS games)
  execute_process(COMMAND "${OBJCOPY}" --remove-section=.comment "${game}" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "objcopy could not remove the .comment section of ${game}")
  endif()
endforeach()
