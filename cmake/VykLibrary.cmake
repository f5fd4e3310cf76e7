# vyk_add_library(<target> [QT] [DEPS <targets...>] [TEST_DEPS <targets...>])
#
# Builds every .cpp of the calling folder (sub-folders included, tests/ and
# fuzz/ excluded) into one static library, and every .cpp under its tests/
# into one GoogleTest executable registered with CTest. Each tests/fuzz/<t>.cpp
# is a libFuzzer target (LLVMFuzzerTestOneInput): the dev build links it with
# a replay driver and registers the replay of tests/fuzz/<t>/ with CTest; the
# fuzz preset (VYK_FUZZ) links it with libFuzzer instead.
# Include paths start at the repository root: #include "core/vyk_time.h".
#
# Build cost: libraries and test programs compile as unity batches of
# VYK_UNITY_BATCH files, so the headers of a batch are read once; each kind of
# target (libraries, test programs) shares one precompiled header, built once
# by vyk_pch_lib or vyk_pch_tests. Sources of one library must therefore not
# clash when joined: no file-scope names two files could both define (give
# file-local helpers a distinctive name), no `using namespace` at file scope,
# no macros left defined.
#
# QT: a library of windows. It links Qt Widgets and Svg publicly and runs moc
# and rcc on its own sources only (AUTOMOC and the .qrc files of its folder;
# never set globally);
# its moc output joins its unity batches, so a Q_OBJECT class includes its
# moc output (a class of "x.h" ends "x.cpp" with #include "moc_x.cpp", one of
# a .cpp ends it with #include "<file>.moc"; file names unique across the
# library): moc's own collection file would be compiled on its own, outside
# the unity unit. Test programs run no moc. Qt's targets
# add -fPIC to every consumer, and a precompiled header is only used with the
# flags it was made with, so Qt libraries and their test programs share two
# precompiled headers of their own (vyk_pch_qt_lib, vyk_pch_qt_tests). Their
# test programs start through cmake/qt_test_main.cpp (offscreen platform,
# Fusion style, a fixed font, one QApplication).

set(VYK_UNITY_BATCH 0 CACHE STRING "Source files per unity translation unit (0: the whole target in one)")

# What most files read: the standard headers, and the large library headers
# whose parsing dominated single files (Boost.Filesystem, Boost.DateTime).
set(VYK_PCH_STD
  <algorithm> <array> <atomic> <chrono> <cmath> <cstdint> <cstdio> <cstdlib> <cstring>
  <filesystem> <fstream> <functional> <map> <memory> <mutex> <optional> <set>
  <sstream> <stdexcept> <string> <string_view> <thread> <unordered_map> <utility> <vector>)
set(VYK_PCH_LIB_HEADERS ${VYK_PCH_STD})
set(VYK_PCH_TEST_HEADERS ${VYK_PCH_STD} <gtest/gtest.h>)
# The Qt headers nearly every window source reads.
set(VYK_PCH_QT
  <QtCore/QObject> <QtCore/QString> <QtCore/QTimer> <QtCore/QVariant> <QtGui/QFont>
  <QtGui/QFontMetrics> <QtGui/QIcon> <QtGui/QPainter> <QtGui/QPixmap> <QtWidgets/QApplication>
  <QtWidgets/QComboBox> <QtWidgets/QDialog> <QtWidgets/QLineEdit> <QtWidgets/QListWidget>
  <QtWidgets/QStyle> <QtWidgets/QTreeWidget> <QtWidgets/QWidget>)
set(VYK_PCH_QT_LIB_HEADERS ${VYK_PCH_STD} ${VYK_PCH_QT})
set(VYK_PCH_QT_TEST_HEADERS ${VYK_PCH_STD} <gtest/gtest.h> ${VYK_PCH_QT} <QtTest/QTest>)

# The targets that build the two precompiled headers. Every library (and every
# test program) gets the same compile definitions as its donor, since a
# precompiled header is only used with the definitions it was made with.
function(_vyk_pch_donors)
  if(TARGET vyk_pch_lib)
    return()
  endif()
  add_library(vyk_pch_flags INTERFACE)
  foreach(_t Boost::headers Boost::filesystem Boost::regex Boost::date_time)
    if(TARGET ${_t})
      target_compile_definitions(vyk_pch_flags INTERFACE $<TARGET_PROPERTY:${_t},INTERFACE_COMPILE_DEFINITIONS>)
      target_include_directories(vyk_pch_flags SYSTEM INTERFACE $<TARGET_PROPERTY:${_t},INTERFACE_INCLUDE_DIRECTORIES>)
    endif()
  endforeach()
  add_library(vyk_pch_lib STATIC ${PROJECT_SOURCE_DIR}/cmake/pch_anchor.cpp)
  target_link_libraries(vyk_pch_lib PRIVATE vyk_pch_flags)
  target_precompile_headers(vyk_pch_lib PRIVATE ${VYK_PCH_LIB_HEADERS})
  if(BUILD_TESTING)
    add_library(vyk_pch_tests STATIC ${PROJECT_SOURCE_DIR}/cmake/pch_anchor.cpp)
    target_link_libraries(vyk_pch_tests PRIVATE vyk_pch_flags GTest::gmock GTest::gtest)
    _vyk_test_options(vyk_pch_tests)
    target_precompile_headers(vyk_pch_tests PRIVATE ${VYK_PCH_TEST_HEADERS})
  endif()
endfunction()

# The third and fourth donors: the Qt libraries' and their test programs'
# precompiled headers, made with Qt's flags (-fPIC, its definitions).
function(_vyk_qt_pch_donors)
  if(TARGET vyk_pch_qt_lib)
    return()
  endif()
  add_library(vyk_pch_qt_lib STATIC ${PROJECT_SOURCE_DIR}/cmake/pch_anchor.cpp)
  target_link_libraries(vyk_pch_qt_lib PRIVATE vyk_pch_flags Qt6::Widgets Qt6::Svg)
  target_precompile_headers(vyk_pch_qt_lib PRIVATE ${VYK_PCH_QT_LIB_HEADERS})
  if(BUILD_TESTING)
    add_library(vyk_pch_qt_tests STATIC ${PROJECT_SOURCE_DIR}/cmake/pch_anchor.cpp)
    target_link_libraries(vyk_pch_qt_tests PRIVATE vyk_pch_flags Qt6::Widgets Qt6::Svg
                                                   GTest::gmock GTest::gtest)
    _vyk_qt_test_link(vyk_pch_qt_tests)
    _vyk_test_options(vyk_pch_qt_tests)
    target_precompile_headers(vyk_pch_qt_tests PRIVATE ${VYK_PCH_QT_TEST_HEADERS})
  endif()
endfunction()

# moc of Qt 6.4 cannot parse the C++20 library headers (<concepts>) that the
# compiler's predefined macros would let it read; without them it skips those
# parts, which declare nothing moc needs.
function(_vyk_qt_moc target)
  set_target_properties(${target} PROPERTIES AUTOMOC ON AUTOMOC_COMPILER_PREDEFINES OFF)
  # What is left in moc's collection file once every moc output is included
  # by its source is nothing; it need not load the precompiled header.
  get_target_property(_bin ${target} BINARY_DIR)
  set_source_files_properties(${_bin}/${target}_autogen/mocs_compilation.cpp PROPERTIES
                              SKIP_PRECOMPILE_HEADERS ON)
endfunction()

# QtTest's target defines each user's own build and source folders, which
# would make every test program's flags differ from its precompiled header's;
# its headers and library are taken without those (QFINDTESTDATA is unused).
function(_vyk_qt_test_link target)
  target_link_libraries(${target} PRIVATE $<LINK_ONLY:Qt6::Test>)
  target_include_directories(${target} SYSTEM PRIVATE $<TARGET_PROPERTY:Qt6::Test,INTERFACE_INCLUDE_DIRECTORIES>)
  target_compile_definitions(${target} PRIVATE QT_TESTLIB_LIB)
endfunction()

function(_vyk_test_options target)
  # Test programs compile at -O0: optimising the large functions the test
  # macros expand to costs more build time than it saves at run time.
  if(CMAKE_BUILD_TYPE STREQUAL "Debug")
    target_compile_options(${target} PRIVATE -O0)
  endif()
endfunction()

# vyk_own_home(<test>...): each test entry runs with a home folder of its own
# below the build tree, emptied when a test run starts (the fixture
# vyk_test_homes), and without the variables that move the user's files
# elsewhere: no test reads or writes the user's registry file, data root,
# local application data or crash reports. A test that needs its own files
# still sets them itself.
function(vyk_own_home)
  foreach(_test IN LISTS ARGN)
    set(_home "${CMAKE_BINARY_DIR}/test-homes/${_test}")
    set_property(TEST ${_test} APPEND PROPERTY ENVIRONMENT_MODIFICATION
      "HOME=set:${_home}" "XDG_CONFIG_HOME=set:${_home}/.config" "XDG_DATA_HOME=set:${_home}/.local/share"
      "XDG_CACHE_HOME=set:${_home}/.cache" "XDG_STATE_HOME=set:${_home}/.local/state"
      "XDG_DOCUMENTS_DIR=set:${_home}/Documents" "XDG_DESKTOP_DIR=set:${_home}/Desktop"
      "LOCALAPPDATA=unset:" "VYK_REGISTRY_FILE=unset:" "VYK_DATA_ROOT=unset:")
    set_property(TEST ${_test} APPEND PROPERTY FIXTURES_REQUIRED vyk_test_homes)
  endforeach()
endfunction()

# A position-dependent program has no relocations to apply at start, which
# takes about a third off each start (the corpus replays start many times).
function(_vyk_fast_start target)
  target_link_options(${target} PRIVATE -no-pie)
endfunction()

function(_vyk_unity target)
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE BATCH
                                             UNITY_BUILD_BATCH_SIZE ${VYK_UNITY_BATCH})
  # GCC takes a .cpp joined into a batch for a header and warns that a type of
  # its unnamed namespace is used by another type, which is harmless there.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
endfunction()

# vyk_add_library(<target> [QT] DEPS ... [TEST_DEPS ...] [TEST_TIMEOUT <seconds>] [TEST_ENV <NAME=value>...]
#                  [PRIVILEGED_TESTS <gtest pattern>... NEEDS <what>])
# TEST_ENV: more environment of the test program, beside VYK_TEST_DATA.
# PRIVILEGED_TESTS: tests that need root or a machine-wide resource run as a
# CTest entry of their own, <target>_tests_privileged, labelled "privileged"
# and with NEEDS, what they need, as a second label; tools/test run by a
# normal user leaves such entries out and names them.
function(vyk_add_library name)
  cmake_parse_arguments(ARG "QT" "TEST_TIMEOUT;NEEDS" "DEPS;TEST_DEPS;TEST_ENV;PRIVILEGED_TESTS" ${ARGN})
  _vyk_pch_donors()
  set(_lib_pch vyk_pch_lib)
  set(_test_pch vyk_pch_tests)
  set(_qt_deps "")
  if(ARG_QT)
    _vyk_qt_pch_donors()
    set(_lib_pch vyk_pch_qt_lib)
    set(_test_pch vyk_pch_qt_tests)
    set(_qt_deps Qt6::Widgets Qt6::Svg)
  endif()
  file(GLOB_RECURSE _all CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  if(ARG_QT)
    # Resources compile to one large array each: on their own, without the
    # precompiled header (a quarter of a gigabyte to load for a byte array).
    file(GLOB_RECURSE _qrc CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
    if(_qrc)
      qt6_add_resources(_rcc_sources ${_qrc})
      set_source_files_properties(${_rcc_sources} PROPERTIES SKIP_PRECOMPILE_HEADERS ON
                                  SKIP_UNITY_BUILD_INCLUSION ON)
      list(APPEND _all ${_rcc_sources})
    endif()
  endif()
  # A sub-folder with a CMakeLists.txt of its own is another library. Paths are
  # matched below the library's folder, so the clone's own location (say, under
  # a folder named tests) does not matter.
  file(GLOB_RECURSE _nested LIST_DIRECTORIES false RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}
       ${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt)
  list(TRANSFORM _nested REPLACE "CMakeLists.txt$" "")
  set(_src "")
  foreach(_f IN LISTS _all)
    file(RELATIVE_PATH _rel ${CMAKE_CURRENT_SOURCE_DIR} ${_f})
    if(_rel MATCHES "(^|/)(tests|fuzz)/")
      continue()
    endif()
    set(_inner FALSE)
    foreach(_dir IN LISTS _nested)
      string(FIND "${_rel}" "${_dir}" _at)
      if(_at EQUAL 0)
        set(_inner TRUE)
      endif()
    endforeach()
    if(NOT _inner)
      list(APPEND _src ${_f})
    endif()
  endforeach()
  if(_src)
    add_library(${name} STATIC ${_src})
    set_target_properties(${name} PROPERTIES LINKER_LANGUAGE CXX)
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS} ${_qt_deps} Threads::Threads)
    target_link_libraries(${name} PRIVATE vyk_pch_flags)
    target_precompile_headers(${name} REUSE_FROM ${_lib_pch})
    _vyk_unity(${name})
    if(ARG_QT)
      _vyk_qt_moc(${name})
    endif()
  else()
    # A library whose first sources are still being written (or that is all
    # headers) links as its dependencies.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_DEPS} Threads::Threads)
  endif()

  set(_tests "")
  if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/tests)
    file(GLOB_RECURSE _tests CONFIGURE_DEPENDS RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}/tests
         ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
    list(FILTER _tests EXCLUDE REGEX "^fuzz/")
    list(TRANSFORM _tests PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/tests/)
  endif()
  if(_tests AND BUILD_TESTING)
    if(ARG_QT)
      # The shared main joins the program's unity unit, where the precompiled
      # header has already parsed Qt; a separate object would parse it again.
      add_executable(${name}_tests ${_tests} ${PROJECT_SOURCE_DIR}/cmake/qt_test_main.cpp)
      target_link_libraries(${name}_tests PRIVATE ${name} ${ARG_TEST_DEPS} vyk_pch_flags
                                                  GTest::gmock GTest::gtest)
      _vyk_qt_test_link(${name}_tests)
      # No -no-pie here: Qt is built with reduced relocations and wants
      # position-independent code in every program that uses it.
    else()
      add_executable(${name}_tests ${_tests})
      target_link_libraries(${name}_tests PRIVATE ${name} ${ARG_TEST_DEPS} vyk_pch_flags
                                                  GTest::gmock GTest::gtest_main)
      _vyk_fast_start(${name}_tests)
    endif()
    _vyk_test_options(${name}_tests)
    target_precompile_headers(${name}_tests REUSE_FROM ${_test_pch})
    _vyk_unity(${name}_tests)
    # One CTest entry per test program: a start of a sanitized program costs
    # far more than most of its tests, and the programs run side by side.
    # Run single tests with --gtest_filter.
    set(_entries ${name}_tests)
    if(ARG_PRIVILEGED_TESTS)
      if(NOT ARG_NEEDS)
        message(FATAL_ERROR "${name}: PRIVILEGED_TESTS without NEEDS (what they need)")
      endif()
      list(JOIN ARG_PRIVILEGED_TESTS ":" _privileged)
      add_test(NAME ${name}_tests COMMAND ${name}_tests --gtest_brief=1 --gtest_filter=-${_privileged})
      add_test(NAME ${name}_tests_privileged COMMAND ${name}_tests --gtest_brief=1 --gtest_filter=${_privileged})
      set_tests_properties(${name}_tests_privileged PROPERTIES LABELS "privileged;${ARG_NEEDS}")
      list(APPEND _entries ${name}_tests_privileged)
    else()
      add_test(NAME ${name}_tests COMMAND ${name}_tests --gtest_brief=1)
    endif()
    # A slow machine gives a slow run, never a red one: the default is far
    # above any test program's time on two loaded cores; the slowest set
    # their own (TEST_TIMEOUT, seconds) from what they took there.
    if(NOT ARG_TEST_TIMEOUT)
      set(ARG_TEST_TIMEOUT 900)
    endif()
    set(_env "VYK_TEST_DATA=${CMAKE_CURRENT_SOURCE_DIR}/tests/data" ${ARG_TEST_ENV})
    if(ARG_QT)
      # Leaks that Qt, fontconfig and GLib keep until exit, and nothing of ours.
      list(APPEND _env "QT_QPA_PLATFORM=offscreen"
           "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/cmake/qt-lsan.supp:print_suppressions=0")
    endif()
    set_tests_properties(${_entries} PROPERTIES TIMEOUT ${ARG_TEST_TIMEOUT} ENVIRONMENT "${_env}")
    vyk_own_home(${_entries})
    # The slowest programs start first even in a fresh build (CTest learns
    # the costs only after a first run): seconds on an idle machine.
    set(_costs geo2_epsg 120 server 85 controller 80 geo2_catalogue 56 platform_registry 55 geo2_grids 52
               ipc 37 geodesy_legacy 36 geo2_wkt 30 ui 23 tallyvane_windows 21)
    list(FIND _costs ${name} _at)
    if(_at GREATER -1)
      math(EXPR _at "${_at} + 1")
      list(GET _costs ${_at} _cost)
      set_tests_properties(${name}_tests PROPERTIES COST ${_cost})
    endif()
  endif()
  vyk_add_fuzz_targets(${name} ${ARG_TEST_DEPS})
endfunction()

# The tests of a Qt library whose names hold "SmallScreen" once more, on an
# offscreen screen of 800x600 (the platform's default one is 800x800).
function(vyk_add_small_screen_tests name)
  if(NOT BUILD_TESTING)
    return()
  endif()
  add_test(NAME ${name}_small_screen_tests COMMAND ${name}_tests --gtest_brief=1 --gtest_filter=*SmallScreen*)
  set_tests_properties(${name}_small_screen_tests PROPERTIES TIMEOUT 300 ENVIRONMENT
    "QT_QPA_PLATFORM=offscreen:configfile=${PROJECT_SOURCE_DIR}/cmake/offscreen-800x600.json;LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/cmake/qt-lsan.supp:print_suppressions=0")
  vyk_own_home(${name}_small_screen_tests)
endfunction()

# fuzz_<target> for every tests/fuzz/<target>.cpp of the calling folder.
function(vyk_add_fuzz_targets lib)
  _vyk_pch_donors()
  file(GLOB _fuzz CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/fuzz/*.cpp)
  foreach(_src IN LISTS _fuzz)
    get_filename_component(_t ${_src} NAME_WE)
    if(VYK_FUZZ)
      add_executable(fuzz_${_t} ${_src})
      target_link_libraries(fuzz_${_t} PRIVATE ${lib} ${ARGN} vyk_pch_flags)
      target_precompile_headers(fuzz_${_t} REUSE_FROM vyk_pch_lib)
      target_link_options(fuzz_${_t} PRIVATE -fsanitize=fuzzer)
      set_target_properties(fuzz_${_t} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzzers)
    elseif(BUILD_TESTING)
      # The replay driver is compiled once for all targets.
      if(NOT TARGET vyk_fuzz_replay_main)
        add_library(vyk_fuzz_replay_main OBJECT ${PROJECT_SOURCE_DIR}/cmake/fuzz_replay_main.cpp)
      endif()
      add_executable(fuzz_${_t} ${_src} $<TARGET_OBJECTS:vyk_fuzz_replay_main>)
      target_link_libraries(fuzz_${_t} PRIVATE ${lib} ${ARGN} vyk_pch_flags)
      target_precompile_headers(fuzz_${_t} REUSE_FROM vyk_pch_lib)
      _vyk_fast_start(fuzz_${_t})
      # Its home folder is emptied before the replay and must be empty after.
      add_test(NAME fuzz_${_t}
               COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:fuzz_${_t}>
                       -DCORPUS=${CMAKE_CURRENT_SOURCE_DIR}/tests/fuzz/${_t}
                       -DHOME_DIR=${CMAKE_BINARY_DIR}/test-homes/fuzz_${_t} -P ${PROJECT_SOURCE_DIR}/cmake/fuzz_replay.cmake)
      vyk_own_home(fuzz_${_t})
    endif()
  endforeach()
endfunction()
