# nuv_require_test_data(<folder> <file>...): stops the configure step with an error naming the
# folder when one of the files below it is missing, rather than letting the tests that read
# them fail one by one. Run as a script (cmake -DNUV_TEST_DATA_ROOT=<folder>
# -DNUV_TEST_DATA_FILES=<file;...> -P NuvTestData.cmake) it makes the same check, which the
# tests use to see the error.
function(nuv_require_test_data root)
  foreach(file IN LISTS ARGN)
    if(NOT EXISTS ${root}/${file})
      message(FATAL_ERROR "The codec test data is missing: ${root}/${file} not found. The "
        "folder ${root} comes with the repository; restore it (git checkout -- tests/data) "
        "or configure with -DNUV_TESTS=OFF.")
    endif()
  endforeach()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE AND DEFINED NUV_TEST_DATA_ROOT)
  nuv_require_test_data(${NUV_TEST_DATA_ROOT} ${NUV_TEST_DATA_FILES})
endif()
