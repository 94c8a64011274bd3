# Script half of zelvo_embed_text: reads INPUT as hex (with MARKER replaced
# by the text of PART, when given) and writes OUTPUT.
if(DEFINED MARKER)
  file(READ "${INPUT}" text)
  file(READ "${PART}" part)
  string(FIND "${text}" "${MARKER}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${INPUT} does not hold ${MARKER}")
  endif()
  string(REPLACE "${MARKER}" "${part}" text "${text}")
  string(HEX "${text}" hex)
else()
  file(READ "${INPUT}" hex HEX)
endif()
string(LENGTH "${hex}" hex_length)
math(EXPR byte_count "${hex_length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
file(WRITE "${OUTPUT}"
"// Generated from ${INPUT}; do not edit.\n"
"#include <string_view>\n"
"namespace embedded {\n"
"static constexpr char ${SYMBOL}_bytes[] = {${bytes} '\\0'};\n"
"extern const std::string_view ${SYMBOL}{${SYMBOL}_bytes, ${byte_count}};\n"
"}\n")
