# gtest_discover_tests of CMake 3.25 passes a list-valued property on as separate words, so
# only the first of several labels reaches the tests. The labels are set here instead, by a
# script that CTest runs after the discovered tests are known.
function(korrin_discover_tests target)
    cmake_parse_arguments(arg "" "" "LABELS" ${ARGN})
    gtest_discover_tests(${target} TEST_LIST ${target}_TESTS DISCOVERY_TIMEOUT 60)
    set(script "${CMAKE_CURRENT_BINARY_DIR}/${target}_labels.cmake")
    file(WRITE "${script}"
         "if(${target}_TESTS)\n"
         "  set_tests_properties(\${${target}_TESTS} PROPERTIES LABELS \"${arg_LABELS}\")\n"
         "endif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${script}")
endfunction()
