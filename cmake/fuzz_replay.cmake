# Replays one corpus with HOME (and the XDG folders the test entry points
# below it) in a folder of its own that must stay empty: a replay keeps to the
# registry file and folders its driver gives it. Fails when the replay fails
# or when anything is in that folder afterwards, naming it.
#   cmake -DPROGRAM=<replay program> -DCORPUS=<folder> -DHOME_DIR=<folder> -P fuzz_replay.cmake
if(NOT "$ENV{HOME}" STREQUAL "${HOME_DIR}")
  message(FATAL_ERROR "the replay's home is $ENV{HOME}, not its own folder ${HOME_DIR}")
endif()
file(REMOVE_RECURSE "${HOME_DIR}")
file(MAKE_DIRECTORY "${HOME_DIR}")
execute_process(COMMAND "${PROGRAM}" "${CORPUS}" RESULT_VARIABLE code)
file(GLOB_RECURSE found LIST_DIRECTORIES true "${HOME_DIR}/*")
set(failures "")
if(NOT code EQUAL 0)
  string(APPEND failures "the replay ended with ${code}\n")
endif()
if(found)
  list(JOIN found "\n  " lines)
  string(APPEND failures "the replay wrote into its home folder:\n  ${lines}\n")
endif()
file(REMOVE_RECURSE "${HOME_DIR}")
if(failures)
  message(FATAL_ERROR "${failures}")
endif()
