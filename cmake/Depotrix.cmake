# Batches and precompiled headers. With sanitizers and debugging information most of a file's
# compile time goes to the code of the inline functions and templates it uses (Qt's, the
# standard library's, GoogleTest's), compiled again in every file: compiling the files of a
# target in batches (a unity build) compiles them once per batch, which halves the CPU time of
# the build. A precompiled header of the same headers, with debugging information several
# hundred megabytes, costs more to load into each file than parsing the headers does, so it is
# off by default. Where it is turned on it is compiled once per kind of target and shared
# (REUSE_FROM): GCC takes a precompiled header only with the flags it was made with (the same
# -fPIC or -fPIE, the same macros where the headers read them), hence the run-time library's
# (Qt Core), the GUI library's (Qt Widgets) that every library above it shares, and the first
# test program's that the other test programs share.
# A batch's headers and the code of the inline functions its files use are compiled once for
# the batch: batches of sixteen library files took about a third less processor time than
# batches of eight (the libraries at -O1, without debugging information).
set(DPX_UNITY_BATCH 16 CACHE STRING "Source files of a target compiled together in one batch (0: one by one)")
# The test programs, compiled without optimisation, spend most of a batch's time on the headers
# and the code of the inline functions they use, the same in every batch: they take larger ones.
set(DPX_UNITY_BATCH_TESTS 32 CACHE STRING "Source files of a test program compiled together in one batch")
option(DPX_PCH "Precompile the headers the targets share" OFF)

set(DPX_PCH_STD <algorithm> <functional> <map> <memory> <optional> <set> <string> <unordered_map> <vector>)
set(DPX_PCH_core ${DPX_PCH_STD} <QtCore>)
set(DPX_PCH_widgets ${DPX_PCH_core} <QtGui> <QtWidgets>)
set(DPX_PCH_tests ${DPX_PCH_widgets} <QtTest> <gtest/gtest.h> <gmock/gmock.h>)

# dpx_precompiled_headers(<target> <core|widgets|tests>) makes <target> the host of that kind's
# header; dpx_precompiled_headers(<target> FROM <host>) makes it share the host's.
function(dpx_precompiled_headers target kind)
  if(NOT DPX_PCH)
    return()
  endif()
  if(kind STREQUAL "FROM")
    target_precompile_headers(${target} REUSE_FROM ${ARGV2})
  else()
    target_precompile_headers(${target} PRIVATE ${DPX_PCH_${kind}})
  endif()
endfunction()

# dpx_unity(<target> <size> <not_unity> <apart>) compiles the target's sources in batches of
# <size> (none when DPX_UNITY_BATCH is 0), in the order of the target's sources, but for the
# files named in <not_unity> and <apart> (relative to the folder): those that define, outside any
# class, a name another file of the target defines too, which one batch cannot hold twice, or a
# macro that would change the files after them. A file of <not_unity> is compiled on its own;
# each element of <apart> is a batch of its own, its files separated by blanks: files that clash
# with others of the target but not with each other (one that defines a macro for the files after
# it comes first).
function(dpx_unity target size not_unity apart)
  if(NOT DPX_UNITY_BATCH GREATER 0)
    return()
  endif()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
  set(placed "")
  set(index 0)
  foreach(batch ${apart})
    separate_arguments(files UNIX_COMMAND "${batch}")
    foreach(f ${files})
      get_filename_component(f ${f} ABSOLUTE)
      set_source_files_properties(${f} TARGET_DIRECTORY ${target} PROPERTIES UNITY_GROUP apart${index})
      list(APPEND placed ${f})
    endforeach()
    math(EXPR index "${index} + 1")
  endforeach()
  foreach(f ${not_unity})
    get_filename_component(f ${f} ABSOLUTE)
    set_source_files_properties(${f} TARGET_DIRECTORY ${target} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    list(APPEND placed ${f})
  endforeach()
  get_target_property(srcs ${target} SOURCES)
  set(batch 0)
  set(count 0)
  foreach(f ${srcs})
    if(NOT f MATCHES "\\.(cpp|cxx|cc)$")
      continue()
    endif()
    get_filename_component(f ${f} ABSOLUTE)
    if(f IN_LIST placed)
      continue()
    endif()
    set_source_files_properties(${f} TARGET_DIRECTORY ${target} PROPERTIES UNITY_GROUP ${batch})
    math(EXPR count "${count} + 1")
    if(count EQUAL size)
      math(EXPR batch "${batch} + 1")
      set(count 0)
    endif()
  endforeach()
endfunction()

# dpx_library(<target> [DEPS <targets...>] [PCH core|widgets | PCH_FROM <host>] [NOT_UNITY <files...>]
#             [APART <batches...>])
# One library per folder. Sources are every .cpp/.h of the folder (and of the
# subfolders named in SUBDIRS), so new files need no edit here. PCH makes the library the
# host of a precompiled header, PCH_FROM shares a host's. The sources are compiled in batches
# but for the files named in NOT_UNITY and APART (see dpx_unity).
function(dpx_library target)
  cmake_parse_arguments(A "" "PCH;PCH_FROM" "DEPS;SUBDIRS;NOT_UNITY;APART" ${ARGN})
  set(globs ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  foreach(sd ${A_SUBDIRS})
    list(APPEND globs ${CMAKE_CURRENT_SOURCE_DIR}/${sd}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/${sd}/*.h)
  endforeach()
  file(GLOB srcs CONFIGURE_DEPENDS ${globs})
  set(cpps ${srcs})
  list(FILTER cpps INCLUDE REGEX "\\.cpp$")
  if(cpps)
    add_library(${target} STATIC ${srcs})
    # A header added to the folder reruns the meta-object scan in an existing build tree too.
    set(hdrs ${srcs})
    list(FILTER hdrs INCLUDE REGEX "\\.h$")
    set_property(TARGET ${target} PROPERTY AUTOGEN_TARGET_DEPENDS ${hdrs})
    target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(${target} PUBLIC ${A_DEPS})
    dpx_unity(${target} ${DPX_UNITY_BATCH} "${A_NOT_UNITY}" "${A_APART}")
    if(A_PCH)
      dpx_precompiled_headers(${target} ${A_PCH})
    elseif(A_PCH_FROM)
      dpx_precompiled_headers(${target} FROM ${A_PCH_FROM})
    endif()
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(${target} INTERFACE ${A_DEPS})
  endif()
endfunction()

# dpx_test(<target> DIR <folder under tests/> [DIRS <more folders>] DEPS <targets...> [NOT_UNITY <files...>]
#          [APART <batches...>] [SHARDS <n>])
# One GoogleTest executable per test folder, run by CTest from the program folder; the tests of a
# folder too small for a program of its own (DIRS) go into the program of a folder whose
# libraries link theirs, sharing its batches, rather than paying for a batch and a program of
# their own (most of a batch's compile time is the headers every test file includes). With SHARDS, as
# n CTest tests <target>_0 ... that run side by side, each a share of the program's tests
# (dpx_test_shards). The tests' environment is kept in the variable <target>_env.
# Code that checks the program (tests, benchmarks run as a check) is compiled without
# optimisation in the sanitized build and in the test command's plain build (DPX_TESTS_O0): it
# halves the compile time of a test batch, and the tests spend their time in the libraries,
# which keep the build's optimisation. It is compiled
# without debugging information too (-g0), which takes about a tenth off a test batch's compile
# time and makes the test programs smaller to link: a sanitizer's report still names the
# function of each frame in a test (from the symbol table), only without its file and line;
# the frames in the libraries keep theirs, and a failed check, or the fault an undefined-behaviour
# report is about, names its file and line as ever.
option(DPX_TESTS_O0 "Compile the tests and the benchmarks without optimisation or debugging information" OFF)
function(dpx_checking_code target)
  if(DPX_SANITIZE OR DPX_TESTS_O0)
    target_compile_options(${target} PRIVATE -O0 -g0)
  endif()
endfunction()

function(dpx_test target)
  cmake_parse_arguments(A "GUI" "DIR;SHARDS" "DIRS;DEPS;NOT_UNITY;APART" ${ARGN})
  set(globs "")
  set(dirs "")
  foreach(d ${A_DIR} ${A_DIRS})
    list(APPEND globs ${CMAKE_CURRENT_SOURCE_DIR}/${d}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/${d}/*.h)
    list(APPEND dirs ${CMAKE_CURRENT_SOURCE_DIR}/${d})
  endforeach()
  file(GLOB srcs CONFIGURE_DEPENDS ${globs})
  if(NOT srcs)
    return()
  endif()
  add_executable(${target} ${srcs})
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_link_libraries(${target} PRIVATE ${A_DEPS} dpx_testmain GTest::gtest GTest::gmock Qt6::Test)
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR}/tests ${dirs})
  target_compile_definitions(${target} PRIVATE DPX_TEST_ARTIFACTS="${CMAKE_BINARY_DIR}/artifacts"
                                               DPX_PROGRAM_DIR="${DPX_PROGRAM_DIR}"
                                               DPX_BIN_DIR="${CMAKE_BINARY_DIR}/bin")
  dpx_unity(${target} ${DPX_UNITY_BATCH_TESTS} "${A_NOT_UNITY}" "${A_APART}")
  dpx_checking_code(${target})
  # The first test program hosts the tests' precompiled header.
  get_property(host GLOBAL PROPERTY DPX_TEST_PCH_HOST)
  if(host)
    dpx_precompiled_headers(${target} FROM ${host})
  else()
    dpx_precompiled_headers(${target} tests)
    set_property(GLOBAL PROPERTY DPX_TEST_PCH_HOST ${target})
  endif()
  set(env "QT_QPA_PLATFORM=offscreen;ASAN_OPTIONS=detect_leaks=1:abort_on_error=0;LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/lsan.supp:print_suppressions=0;UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
  set(${target}_env "${env}" PARENT_SCOPE)
  if(A_SHARDS)
    dpx_test_shards(${target} ${target} ${A_SHARDS} "*" "${env}")
  else()
    add_test(NAME ${target} COMMAND ${target} --gtest_brief=1 WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    set_tests_properties(${target} PROPERTIES ENVIRONMENT "${env}" TIMEOUT 900)
  endif()
endfunction()

# dpx_test_shards(<name> <program> <n> <gtest filter> <environment>)
# The program's tests that the filter selects as n CTest tests <name>_0 ... <name>_<n-1>, each
# running every n-th of them (GoogleTest's shards), side by side.
function(dpx_test_shards name program n filter env)
  math(EXPR last "${n} - 1")
  foreach(shard RANGE ${last})
    add_test(NAME ${name}_${shard} COMMAND ${program} --gtest_brief=1 --gtest_filter=${filter}
             WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    set_tests_properties(${name}_${shard} PROPERTIES
      ENVIRONMENT "${env};GTEST_TOTAL_SHARDS=${n};GTEST_SHARD_INDEX=${shard}" TIMEOUT 900)
  endforeach()
endfunction()
