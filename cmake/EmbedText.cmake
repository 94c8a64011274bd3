# zelvo_embed_text(<target> <symbol> <file>)
# Turns a text file (a page script, a certificate) into a C++ source defining
#   extern const std::string_view <symbol>;
# inside namespace `embedded`, and adds that source to <target>. The bytes are
# written as a char array of '\xNN' escapes, one per byte, so any content
# survives (quotes, backslashes, zero bytes, any length).
function(zelvo_embed_text target symbol file)
  get_filename_component(abs "${file}" ABSOLUTE)
  set(out "${CMAKE_CURRENT_BINARY_DIR}/embedded/${symbol}.cpp")
  add_custom_command(
    OUTPUT "${out}"
    COMMAND ${CMAKE_COMMAND} -DINPUT=${abs} -DOUTPUT=${out} -DSYMBOL=${symbol}
            -P "${PROJECT_SOURCE_DIR}/cmake/EmbedTextRun.cmake"
    DEPENDS "${abs}" "${PROJECT_SOURCE_DIR}/cmake/EmbedTextRun.cmake"
    COMMENT "Embedding ${file} as embedded::${symbol}")
  target_sources(${target} PRIVATE "${out}")
endfunction()
