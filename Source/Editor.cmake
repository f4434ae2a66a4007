# The editor, format-neutral: the panels and their traffic with an
# EditController and the controls' art (every format, and the program that
# draws the VST 2.4 strips), and PluginEditor with its response view for the
# LV2, CLAP and VST 3 builds.  Format modules link these libraries.
add_library(brisomel_editor STATIC ${CMAKE_CURRENT_LIST_DIR}/EditorPanels.cpp ${CMAKE_CURRENT_LIST_DIR}/ControlArt.cpp)
target_include_directories(brisomel_editor PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(brisomel_editor PUBLIC vstgui brisomel_engine)
set_target_properties(brisomel_editor PROPERTIES
  POSITION_INDEPENDENT_CODE ON
  CXX_VISIBILITY_PRESET hidden
  VISIBILITY_INLINES_HIDDEN ON)

# The polar plot of the decoder's response, drawn through the kit's drawing
# context: the editor's response view and `brisomel-host polar` draw it.
add_library(brisomel_polar STATIC ${CMAKE_CURRENT_LIST_DIR}/PolarPlot.cpp)
target_include_directories(brisomel_polar PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(brisomel_polar PUBLIC brisomel_engine vstgui)
set_target_properties(brisomel_polar PROPERTIES
  POSITION_INDEPENDENT_CODE ON
  CXX_VISIBILITY_PRESET hidden
  VISIBILITY_INLINES_HIDDEN ON)

add_library(brisomel_plugin_editor STATIC
  ${CMAKE_CURRENT_LIST_DIR}/PluginEditor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ResponseView.cpp)
target_link_libraries(brisomel_plugin_editor PUBLIC brisomel_editor brisomel_polar brisomel_core)
set_target_properties(brisomel_plugin_editor PROPERTIES
  POSITION_INDEPENDENT_CODE ON
  CXX_VISIBILITY_PRESET hidden
  VISIBILITY_INLINES_HIDDEN ON)
