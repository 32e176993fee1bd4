# Run-time fonts go into the bundle's data/fonts at build time; the app loads them from there
# through fontconfig and never depends on the fonts a user has installed.
set(VELLUMOR_FONT_FILES
  /usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf
  /usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf
  /usr/share/texmf/fonts/opentype/public/lm/lmroman10-regular.otf
  /usr/share/texmf/fonts/opentype/public/lm/lmroman10-italic.otf
  /usr/share/texmf/fonts/opentype/public/lm/lmroman10-bold.otf
  /usr/share/texmf/fonts/opentype/public/lm/lmroman10-bolditalic.otf
  /usr/share/texmf/fonts/opentype/public/lm/lmsans10-regular.otf
  /usr/share/texmf/fonts/opentype/public/lm/lmsans10-bold.otf
  /usr/share/texmf/fonts/opentype/public/lm/lmsans10-oblique.otf
  /usr/share/texmf/fonts/opentype/public/lm/lmmono10-regular.otf
  /usr/share/texmf/fonts/opentype/public/lm/lmromancaps10-regular.otf
)
file(GLOB VELLUMOR_INTER_FILES /usr/share/fonts/opentype/inter/Inter-*.otf)
file(GLOB VELLUMOR_MANROPE_FILES /usr/share/fonts/truetype/manrope/*.ttf /usr/share/fonts/opentype/manrope/*.otf)
file(GLOB VELLUMOR_NUNITO_FILES ${PROJECT_SOURCE_DIR}/node_modules/@expo-google-fonts/nunito/*/Nunito_*.ttf)
set(VELLUMOR_PHOSPHOR_FILES
  ${PROJECT_SOURCE_DIR}/node_modules/@phosphor-icons/web/src/regular/Phosphor.ttf
  ${PROJECT_SOURCE_DIR}/node_modules/@phosphor-icons/web/src/fill/Phosphor-Fill.ttf
  ${PROJECT_SOURCE_DIR}/node_modules/@phosphor-icons/web/src/bold/Phosphor-Bold.ttf
  ${PROJECT_SOURCE_DIR}/node_modules/@phosphor-icons/web/src/duotone/Phosphor-Duotone.ttf)

set(_font_outputs)
foreach(src IN LISTS VELLUMOR_FONT_FILES VELLUMOR_INTER_FILES VELLUMOR_MANROPE_FILES
                     VELLUMOR_NUNITO_FILES VELLUMOR_PHOSPHOR_FILES)
  if(NOT EXISTS ${src})
    message(FATAL_ERROR "font missing: ${src} (run tools/setup.sh)")
  endif()
  get_filename_component(fname ${src} NAME)
  set(dst ${VELLUMOR_BUNDLE_DATA}/fonts/${fname})
  if(NOT dst IN_LIST _font_outputs)
    add_custom_command(OUTPUT ${dst} COMMAND ${CMAKE_COMMAND} -E copy_if_different ${src} ${dst}
                       DEPENDS ${src} VERBATIM)
    list(APPEND _font_outputs ${dst})
  endif()
endforeach()
add_custom_target(bundle_fonts DEPENDS ${_font_outputs})
add_dependencies(bundle bundle_fonts)
# Folder the tests point fontconfig at.
set(VELLUMOR_FONT_DIR ${VELLUMOR_BUNDLE_DATA}/fonts)
