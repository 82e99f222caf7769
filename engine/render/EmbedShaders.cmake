# Writes the GLSL files given in SHADERS into OUT as C++ strings: engine::shaders::<name>_<stage>
# for <name>.<stage> (lit.vert becomes lit_vert). Run at build time whenever a shader changes.
set(text "// Generated from engine/render/shaders by EmbedShaders.cmake; edit the .vert/.frag files.\n")
string(APPEND text "#include \"engine/render/Shaders.h\"\n\nnamespace engine::shaders {\n")
foreach(f ${SHADERS})
  get_filename_component(name "${f}" NAME)
  string(REPLACE "." "_" symbol "${name}")
  file(READ "${f}" body)
  string(APPEND text "const char* const ${symbol} = R\"zkglsl(${body})zkglsl\";\n")
endforeach()
string(APPEND text "}  // namespace engine::shaders\n")
# Rewriting an unchanged file would rebuild the renderer for nothing.
if(EXISTS "${OUT}")
  file(READ "${OUT}" old)
endif()
if(NOT old STREQUAL text)
  file(WRITE "${OUT}" "${text}")
endif()
