# Helpers shared by every package.

# vellumor_add_test(<target> SOURCES ... [LIBS ...] [INPUT] [ENV VAR=value ...])
# One GoogleTest binary per package. INPUT marks tests of code that reads outside input:
# they also run under the sanitizers (label "input").
function(vellumor_add_test target)
  cmake_parse_arguments(T "INPUT" "" "SOURCES;LIBS;ENV" ${ARGN})
  add_executable(${target} ${T_SOURCES})
  target_link_libraries(${target} PRIVATE ${T_LIBS} vellumor_test_support GTest::gmock GTest::gtest GTest::gtest_main Threads::Threads)
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  set(labels unit)
  if(T_INPUT)
    list(APPEND labels input)
    add_dependencies(input_tests ${target})
  endif()
  # The target name prefixes each test, so suites of two packages never clash in ctest.
  gtest_discover_tests(${target} TEST_PREFIX "${target}." DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120)
  # Lists given through PROPERTIES above are flattened on the way to the discovered tests, so
  # labels and environment are set by a script that ctest runs after discovery.
  set(props ${CMAKE_CURRENT_BINARY_DIR}/${target}_props.cmake)
  file(WRITE ${props}
    "if(${target}_TESTS)\n"
    "  set_tests_properties(\${${target}_TESTS} PROPERTIES LABELS [==[${labels}]==]"
    " ENVIRONMENT [==[${T_ENV}]==])\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${props})
endfunction()

# vellumor_add_fuzzer(<name> SOURCES ... [LIBS ...] [CORPUS dir])
# With VELLUMOR_FUZZ and clang: a libFuzzer binary. Always: a regression test that feeds every
# file under CORPUS (kept crash inputs and seeds) through LLVMFuzzerTestOneInput.
function(vellumor_add_fuzzer name)
  cmake_parse_arguments(F "" "CORPUS" "SOURCES;LIBS" ${ARGN})
  if(VELLUMOR_FUZZ AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    add_executable(fuzz_${name} ${F_SOURCES})
    target_compile_options(fuzz_${name} PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_libraries(fuzz_${name} PRIVATE ${F_LIBS})
    set_target_properties(fuzz_${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
    add_dependencies(fuzz_targets fuzz_${name})
    # The smoke run (./test.sh) reads the corpus from here.
    if(F_CORPUS)
      set_property(GLOBAL APPEND PROPERTY VELLUMOR_FUZZ_CORPORA "fuzz_${name}=${F_CORPUS}")
    endif()
  endif()
  if(F_CORPUS)
    add_executable(corpus_${name} ${F_SOURCES} ${PROJECT_SOURCE_DIR}/cmake/fuzz_corpus_main.cc)
    target_link_libraries(corpus_${name} PRIVATE ${F_LIBS})
    set_target_properties(corpus_${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    add_dependencies(input_tests corpus_${name})
    add_test(NAME corpus_${name} COMMAND corpus_${name} ${F_CORPUS})
    # Under the sanitizers the font and drawing libraries' process-lifetime caches are no leaks.
    set_tests_properties(corpus_${name} PROPERTIES LABELS "unit;input"
                         ENVIRONMENT "LSAN_OPTIONS=suppressions=${VELLUMOR_LSAN_SUPPRESSIONS}")
  endif()
endfunction()
