# What a Windows build (cross-built with mingw-w64, see
# cmake/mingw-w64-x86_64.cmake) adds to the common settings.

# No DLL beside the plug-ins that Windows does not have: the C++ runtime,
# libgcc and the thread library are linked in; only system DLLs are imported.
add_link_options(-static -static-libgcc -static-libstdc++)

# GCC cannot align the stack beyond 16 bytes on Windows x64, so a 32-byte
# AVX2 value spilled to the stack may sit misaligned: the assembler writes
# every aligned vector move as an unaligned one, which costs nothing on
# aligned data.
add_compile_options(-Wa,-muse-unaligned-vector-move)

# Where `cmake --install` stages the files (the installer and the zip take
# them from there): the folder names are the ones on a Windows machine.
set(BRISOMEL_INSTALL_VST2_DIR "VstPlugins")
set(BRISOMEL_INSTALL_CLAP_DIR "CLAP")
set(BRISOMEL_INSTALL_VST3_DIR "VST3")
set(BRISOMEL_INSTALL_BIN_DIR "bin")

# Windows programs that the build itself runs (the VST 3 module's
# moduleinfo.json is written by asking the built module's factory) run
# under Wine, in a prefix of the build's own.
set(BRISOMEL_WINEPREFIX "${CMAKE_BINARY_DIR}/wine-prefix" CACHE PATH "The Wine prefix the build and its tests use")
set(BRISOMEL_WINE_RUN ${CMAKE_COMMAND} -E env WINEPREFIX=${BRISOMEL_WINEPREFIX} WINEDEBUG=-all ${BRISOMEL_WINE}
    CACHE INTERNAL "")

# windows_plugin_module(<target> <exports.def> <output folder> <suffix>)
#
# A plug-in DLL: exports exactly what the .def file lists, named
# <name><suffix> in <output folder>, every symbol resolved at link time.
function(windows_plugin_module target exports folder suffix)
  target_sources(${target} PRIVATE "${exports}")
  set_target_properties(${target} PROPERTIES
    PREFIX ""
    SUFFIX "${suffix}"
    LIBRARY_OUTPUT_DIRECTORY "${folder}")
  target_link_options(${target} PRIVATE "LINKER:--no-undefined")
endfunction()
