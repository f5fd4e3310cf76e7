# Runs every corpus replay listed in LIST (lines "program|corpus folder") with
# HOME, the XDG folders and the user's documents and desktop in an empty
# folder below WORK, and without the variables that move the user's files
# elsewhere; fails naming each replay that failed or after which anything was
# in that folder.
#   cmake -DLIST=<file> -DWORK=<folder> -P fuzz_home_check.cmake
file(STRINGS "${LIST}" replays)
set(failures "")
set(failed 0)
foreach(replay IN LISTS replays)
  string(REPLACE "|" ";" parts "${replay}")
  list(GET parts 0 program)
  list(GET parts 1 corpus)
  get_filename_component(name "${program}" NAME)
  set(home "${WORK}/${name}")
  file(REMOVE_RECURSE "${home}")
  file(MAKE_DIRECTORY "${home}")
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env --unset=VYK_REGISTRY_FILE --unset=VYK_DATA_ROOT --unset=LOCALAPPDATA
            "HOME=${home}" "XDG_CONFIG_HOME=${home}/.config" "XDG_DATA_HOME=${home}/.local/share"
            "XDG_CACHE_HOME=${home}/.cache" "XDG_STATE_HOME=${home}/.local/state"
            "XDG_DOCUMENTS_DIR=${home}/Documents" "XDG_DESKTOP_DIR=${home}/Desktop"
            "${program}" "${corpus}"
    RESULT_VARIABLE code OUTPUT_QUIET ERROR_VARIABLE errors)
  file(GLOB_RECURSE found LIST_DIRECTORIES true "${home}/*")
  if(NOT code EQUAL 0)
    string(APPEND failures "${name} ended with ${code}:\n${errors}\n")
    math(EXPR failed "${failed} + 1")
  endif()
  if(found)
    list(JOIN found "\n  " lines)
    string(APPEND failures "${name} wrote into its home folder:\n  ${lines}\n")
    math(EXPR failed "${failed} + 1")
  endif()
  file(REMOVE_RECURSE "${home}")
endforeach()
list(LENGTH replays count)
if(failed GREATER 0)
  message(FATAL_ERROR "${failures}")
endif()
message(STATUS "${count} replays, nothing in their home folders")
