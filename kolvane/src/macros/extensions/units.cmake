# The unit and chemistry converters: pure text-to-TeX functions the command layer builds on.
set(_ext ${CMAKE_CURRENT_LIST_DIR})
add_library(kolvane_units STATIC
  ${_ext}/si_text.cc
  ${_ext}/si_options.cc
  ${_ext}/si_options_data.cc
  ${_ext}/si_numbers.cc
  ${_ext}/si_units.cc
  ${_ext}/si_units_data.cc
  ${_ext}/si_quantities.cc
  ${_ext}/chem_formula.cc
  ${_ext}/chem_units.cc)
target_include_directories(kolvane_units PUBLIC ${_ext}/include)
target_link_libraries(kolvane_units PUBLIC kolvane_source)
# GCC 12 reports false positives for std::variant and u16string concatenation (GCC bugs 105329, 107138).
target_compile_options(kolvane_units PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-maybe-uninitialized -Wno-restrict>)

vellumor_add_test(kolvane_units_tests INPUT
  SOURCES ${_ext}/tests/si_numbers_test.cc ${_ext}/tests/si_units_test.cc ${_ext}/tests/si_quantities_test.cc
    ${_ext}/tests/chem_test.cc
  LIBS kolvane_units)
target_compile_options(kolvane_units_tests PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-maybe-uninitialized -Wno-restrict>)

vellumor_add_fuzzer(units_text SOURCES ${_ext}/fuzz/units_text_fuzz.cc LIBS kolvane_units
  CORPUS ${_ext}/fuzz/corpus)
