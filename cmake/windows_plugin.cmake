# The Windows-only parts of a plug-in binary (TWX9.dll, TWX9.clap): its exports from a module
# definition file, its bitmaps as resources and the editor's GDI back end. Included from
# vst/CMakeLists.txt in the cross build, which makes TWX9.dll with it; the CLAP binary calls the
# function too.
include_guard(GLOBAL)

function(twx9_windows_plugin target definitions)
  target_sources(${target} PRIVATE ${definitions})

  # The thirteen editor bitmaps travel inside the binary as BITMAP resources 135-148, so the
  # editor loads them by identifier from its own module and no files lie beside the plug-in.
  set(script ${PROJECT_SOURCE_DIR}/resources/twx9.rc)
  if(EXISTS ${script})
    enable_language(RC)
    target_sources(${target} PRIVATE ${script})
    # The script names its bitmaps relative to itself.
    set_property(SOURCE ${script} APPEND PROPERTY COMPILE_OPTIONS "-I${PROJECT_SOURCE_DIR}/resources")
    file(GLOB bitmaps CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/resources/*.bmp)
    set_property(SOURCE ${script} APPEND PROPERTY OBJECT_DEPENDS ${bitmaps})
  else()
    message(WARNING "resources/twx9.rc not found: ${target} is built without its bitmaps")
  endif()

  # The editor's window-system back end: GDI windows in the host's window.
  target_link_libraries(${target} PRIVATE twx9_kit_win32)
endfunction()

# Both entry names come from the module definition, so "main" needs no trickery in C++.
twx9_windows_plugin(TWX9 ${PROJECT_SOURCE_DIR}/vst/twx9.def)
