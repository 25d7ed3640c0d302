# The Windows build's icons and version information. Its Qt has no Svg
# module, so the SVG icons are drawn into PNGs at build time (rsvg-convert),
# kept under their SVG names in the resources so the code asks for the same
# names everywhere; the program's icon also becomes a multi-size .ico.
enable_language(RC)
find_program(RSVG_CONVERT rsvg-convert REQUIRED)
find_program(ICOTOOL icotool REQUIRED)

set(_icons open save eraser zoom-out zoom-in help-book exit vesika
  marked-previous marked-next frame-fit frame-fit-all turn-left turn-right overview)
set(_png_dir ${CMAKE_CURRENT_BINARY_DIR}/png-icons)
set(_pngs)
set(_qrc_lines)
foreach(icon ${_icons})
  set(_png ${_png_dir}/${icon}.png)
  add_custom_command(OUTPUT ${_png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${_png_dir}
    COMMAND ${RSVG_CONVERT} -w 64 -h 64 -o ${_png} ${CMAKE_CURRENT_SOURCE_DIR}/icons/${icon}.svg
    DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/icons/${icon}.svg VERBATIM)
  list(APPEND _pngs ${_png})
  string(APPEND _qrc_lines "    <file alias=\"${icon}.svg\">png-icons/${icon}.png</file>\n")
endforeach()
# Named like the source one: the program initialises the resources by that name.
set(VESIKA_WIN_QRC ${CMAKE_CURRENT_BINARY_DIR}/resources.qrc)
# Written only when it changes, so a new configure run rebuilds nothing.
file(CONFIGURE OUTPUT ${VESIKA_WIN_QRC} CONTENT
  "<!DOCTYPE RCC>\n<RCC version=\"1.0\">\n  <qresource prefix=\"/icons\">\n${_qrc_lines}  </qresource>\n</RCC>\n")
set_source_files_properties(${VESIKA_WIN_QRC} PROPERTIES OBJECT_DEPENDS "${_pngs}")
# rcc reads the PNGs, so they must exist before it runs.
add_custom_target(win_png_icons DEPENDS ${_pngs})
add_dependencies(ui win_png_icons)

set(_ico_sizes 16 24 32 48 64 256)
set(_ico_pngs)
foreach(size ${_ico_sizes})
  set(_png ${_png_dir}/vesika-${size}.png)
  add_custom_command(OUTPUT ${_png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${_png_dir}
    COMMAND ${RSVG_CONVERT} -w ${size} -h ${size} -o ${_png} ${CMAKE_CURRENT_SOURCE_DIR}/icons/vesika.svg
    DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/icons/vesika.svg VERBATIM)
  list(APPEND _ico_pngs ${_png})
endforeach()
set(VESIKA_WIN_ICO ${CMAKE_CURRENT_BINARY_DIR}/vesika.ico)
# The largest size stays PNG-compressed inside the .ico, as Windows expects.
list(POP_BACK _ico_pngs _ico_large)
add_custom_command(OUTPUT ${VESIKA_WIN_ICO}
  COMMAND ${ICOTOOL} -c -o ${VESIKA_WIN_ICO} ${_ico_pngs} -r ${_ico_large}
  DEPENDS ${_ico_pngs} ${_ico_large} VERBATIM)

set(VESIKA_WIN_RC ${CMAKE_CURRENT_BINARY_DIR}/vesika.rc)
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/vesika.rc.in ${VESIKA_WIN_RC} @ONLY)
# Its texts are UTF-8.
set_source_files_properties(${VESIKA_WIN_RC} PROPERTIES OBJECT_DEPENDS ${VESIKA_WIN_ICO}
  COMPILE_OPTIONS --codepage=65001)
