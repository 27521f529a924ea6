# Registers one GoogleTest program's tests with ctest in batches. ctest includes this file (from
# the program's <program>_tests.cmake, which nuv_write_gtest_batches writes) before it runs the
# tests. The program lists its tests (--gtest_list_tests, once after every build); the tests
# with the same labels make batches of up to NUV_GT_BATCH tests in the program's order, each
# one ctest test "<program>/<n>" that runs them in one process (--gtest_filter). A test that a
# NUV_GT_ALONE regular expression matches is a ctest test of its own, "<program>/<Suite.Name>".
# The batches are written to NUV_GT_CACHE and read from there until the program changes.
#
# Set by the includer: NUV_GT_PROGRAM, NUV_GT_EXE, NUV_GT_EMULATOR, NUV_GT_DIR (working
# folder), NUV_GT_TIMEOUT (seconds for one test), NUV_GT_ENV, NUV_GT_BATCH, NUV_GT_LABEL_RULES
# (label and regex pairs), NUV_GT_ALONE, NUV_GT_CACHE.

# A test that skips itself (GTEST_SKIP) passes within its batch, and its name shows in the
# output; a batch whose tests all skipped shows as skipped. The expression holds only for
# GoogleTest's summary with no failure after it, since ctest takes a matching output as
# skipped whatever the exit code.
set(nuv_gt_skip_all "\\[  PASSED  \\] 0 tests\\.
\\[  SKIPPED \\] [0-9]+ tests?, listed below:
(\\[  SKIPPED \\] [^
]*
)*$")

function(nuv_gt_discover)
  execute_process(COMMAND ${NUV_GT_EMULATOR} ${NUV_GT_EXE} --gtest_list_tests
    WORKING_DIRECTORY ${NUV_GT_DIR} TIMEOUT 120
    OUTPUT_VARIABLE out RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${NUV_GT_EXE} --gtest_list_tests: ${rc}\n${out}")
  endif()
  # Lines "Suite." and "  Name", either perhaps with "  # GetParam() = ..." after it.
  string(REPLACE ";" "" out "${out}")
  string(REPLACE "\n" ";" lines "${out}")
  set(keys)  # the label sets seen, "-" for none; batch_<i> collects the tests of keys' <i>th
  set(script)
  set(n 0)
  foreach(line IN LISTS lines)
    string(REGEX REPLACE " +#.*" "" line "${line}")
    if(line MATCHES "^([^ ].*\\.)$")
      set(suite ${CMAKE_MATCH_1})
      continue()
    elseif(NOT line MATCHES "^  ([^ ]+)$" OR NOT suite)
      continue()
    endif()
    set(test ${suite}${CMAKE_MATCH_1})
    if(test MATCHES "(^|\\.)DISABLED_")
      continue()
    endif()
    set(labels)
    set(rules ${NUV_GT_LABEL_RULES})
    while(rules)
      list(POP_FRONT rules label regex)
      if(test MATCHES "${regex}")
        list(APPEND labels ${label})
      endif()
    endwhile()
    list(REMOVE_DUPLICATES labels)
    list(SORT labels)
    set(alone FALSE)
    foreach(regex IN LISTS NUV_GT_ALONE)
      if(test MATCHES "${regex}")
        set(alone TRUE)
      endif()
    endforeach()
    if(alone)
      nuv_gt_add("${NUV_GT_PROGRAM}/${test}" "${test}" "${labels}" COST 100)
      continue()
    endif()
    string(REPLACE ";" "," key "-${labels}")
    list(FIND keys ${key} i)
    if(i LESS 0)
      list(LENGTH keys i)
      list(APPEND keys ${key})
      set(batch_${i})
    endif()
    list(APPEND batch_${i} ${test})
    list(LENGTH batch_${i} size)
    if(size GREATER_EQUAL NUV_GT_BATCH)
      math(EXPR n "${n} + 1")
      nuv_gt_add("${NUV_GT_PROGRAM}/${n}" "${batch_${i}}" "${labels}")
      set(batch_${i})
    endif()
  endforeach()
  set(i 0)
  foreach(key IN LISTS keys)
    if(batch_${i})
      string(REGEX REPLACE "^-" "" labels "${key}")
      string(REPLACE "," ";" labels "${labels}")
      math(EXPR n "${n} + 1")
      nuv_gt_add("${NUV_GT_PROGRAM}/${n}" "${batch_${i}}" "${labels}")
    endif()
    math(EXPR i "${i} + 1")
  endforeach()
  file(WRITE ${NUV_GT_CACHE} "${script}")
endfunction()

# Appends to the caller's script the ctest test <name> that runs the given tests. Its time limit
# is the program's for one test and a tenth of that for each further test: most tests take a
# small part of the limit. COST <n> for a test run alone (it takes tens of seconds): ctest -j
# starts the costliest first, so that a long test does not start last, with the other cores
# idle behind it (a fresh build has no cost data of its own; once it has, ctest uses that).
function(nuv_gt_add name tests labels)
  cmake_parse_arguments(A "" "COST" "" ${ARGN})
  list(LENGTH tests count)
  math(EXPR timeout "${NUV_GT_TIMEOUT} * (${count} + 9) / 10")
  string(REPLACE ";" ":" filter "${tests}")
  string(APPEND script "add_test([==[${name}]==] ${NUV_GT_EMULATOR} [==[${NUV_GT_EXE}]==] "
    "[==[--gtest_filter=${filter}]==])\n"
    "set_tests_properties([==[${name}]==] PROPERTIES WORKING_DIRECTORY [==[${NUV_GT_DIR}]==] "
    "TIMEOUT ${timeout} SKIP_REGULAR_EXPRESSION [==[${nuv_gt_skip_all}]==]")
  if(A_COST)
    string(APPEND script " COST ${A_COST}")
  endif()
  if(NOT "${labels}" STREQUAL "")
    string(APPEND script " LABELS [==[${labels}]==]")
  endif()
  if(NUV_GT_ENV)
    string(APPEND script " ENVIRONMENT [==[${NUV_GT_ENV}]==]")
  endif()
  string(APPEND script ")\n")
  set(script "${script}" PARENT_SCOPE)
endfunction()

# scripts/test --only <program> --filter <filter>: NUV_GTEST_FILTER in ctest's environment
# makes each program one ctest test "<program>/filter" that runs the GoogleTest filter's tests,
# with the program's environment and working folder. A filter that matches no test fails.
function(nuv_gt_add_filtered)
  math(EXPR timeout "${NUV_GT_TIMEOUT} * 10")
  set(name "${NUV_GT_PROGRAM}/filter")
  add_test(${name} ${NUV_GT_EMULATOR} ${NUV_GT_EXE} "--gtest_filter=$ENV{NUV_GTEST_FILTER}")
  set_tests_properties(${name} PROPERTIES WORKING_DIRECTORY ${NUV_GT_DIR} TIMEOUT ${timeout}
    FAIL_REGULAR_EXPRESSION "Running 0 tests from")
  if(NUV_GT_ENV)
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${NUV_GT_ENV}")
  endif()
endfunction()

if(NOT EXISTS ${NUV_GT_EXE})
  # Not built (a stage builds only the programs it runs): nothing to list or run. The stages
  # build the programs of the labels they select (nuv_tests_<label>).
elseif(NOT "$ENV{NUV_GTEST_FILTER}" STREQUAL "")
  nuv_gt_add_filtered()
else()
  if(NOT EXISTS ${NUV_GT_CACHE} OR NOT ${NUV_GT_CACHE} IS_NEWER_THAN ${NUV_GT_EXE} OR
     NOT ${NUV_GT_CACHE} IS_NEWER_THAN ${CMAKE_CURRENT_LIST_FILE} OR
     NOT ${NUV_GT_CACHE} IS_NEWER_THAN ${NUV_GT_INCLUDER})
    nuv_gt_discover()
  endif()
  include(${NUV_GT_CACHE})
endif()
