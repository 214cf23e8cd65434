# The Windows-only parts of TWX9.dll, included from vst/CMakeLists.txt in the cross build.

# Both entry names come from the module definition, so "main" needs no trickery in C++.
target_sources(TWX9 PRIVATE ${PROJECT_SOURCE_DIR}/vst/twx9.def)

# The thirteen editor bitmaps travel inside the DLL as BITMAP resources 135-148, so the editor
# loads them by identifier from its own module and no files lie beside the plug-in.
set(TWX9_RESOURCE_SCRIPT ${PROJECT_SOURCE_DIR}/resources/twx9.rc)
if(EXISTS ${TWX9_RESOURCE_SCRIPT})
  enable_language(RC)
  target_sources(TWX9 PRIVATE ${TWX9_RESOURCE_SCRIPT})
  # The script names its bitmaps relative to itself.
  set_property(SOURCE ${TWX9_RESOURCE_SCRIPT} APPEND PROPERTY COMPILE_OPTIONS
    "-I${PROJECT_SOURCE_DIR}/resources")
  file(GLOB TWX9_BITMAPS CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/resources/*.bmp)
  set_property(SOURCE ${TWX9_RESOURCE_SCRIPT} APPEND PROPERTY OBJECT_DEPENDS ${TWX9_BITMAPS})
else()
  message(WARNING "resources/twx9.rc not found: TWX9.dll is built without its bitmaps")
endif()

# The editor's window-system back end: GDI windows in the host's window.
target_link_libraries(TWX9 PRIVATE twx9_kit_win32)
