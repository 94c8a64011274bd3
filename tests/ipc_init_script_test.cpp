/*
 * Tests two-stage escaping: write_json_string turns text into a JSON string, and script_literal
 * puts that inside a single-quoted script string handed to JSON.parse, escaping it again. Both
 * reject invalid UTF-8 with the same diagnostic, which names the offending byte.
 * render_ipc_init_script is then checked to fill every placeholder of the bridge template, to
 * apply the replacements one after another in a fixed order, and to pass on the JSON writer's
 * diagnostic.
 */
#include "startup/ipc_init_script.hpp"

#include <gtest/gtest.h>

#include <string>

#include "embedded/test_bridge_template.hpp"

namespace {

// One escaping example: the input, the JSON writer's output and the finished script literal.
struct EscapeCase {
  std::string_view name;
  std::string_view text;
  std::string_view json;     // after the JSON writer
  std::string_view literal;  // the script literal of the text
};

// Each row: the text, its JSON string, and its script literal.
const EscapeCase escape_cases[] = {
    {"plain",            "abc",                R"("abc")",              R"(JSON.parse('"abc"'))"},
    {"empty",            "",                   R"("")",                 R"(JSON.parse('""'))"},
    {"double quote",     "a\"b",               R"("a\"b")",             R"(JSON.parse('"a\\"b"'))"},
    {"single quote",     "it's",               R"("it's")",             R"(JSON.parse('"it\'s"'))"},
    {"backslash",        "a\\b",               R"("a\\b")",             R"(JSON.parse('"a\\\\b"'))"},
    {"backspace",        "\b",                 R"("\b")",               R"(JSON.parse('"\\b"'))"},
    {"form feed",        "\f",                 R"("\f")",               R"(JSON.parse('"\\f"'))"},
    {"newline",          "\n",                 R"("\n")",               R"(JSON.parse('"\\n"'))"},
    {"carriage return",  "\r",                 R"("\r")",               R"(JSON.parse('"\\r"'))"},
    {"tab",              "\t",                 R"("\t")",               R"(JSON.parse('"\\t"'))"},
    {"other control",    "\x01\x1f",           R"("\u0001\u001f")",     R"(JSON.parse('"\\u0001\\u001f"'))"},
    {"nul",              std::string_view("\0", 1), R"("\u0000")",      R"(JSON.parse('"\\u0000"'))"},
    {"delete unchanged", "\x7f",               "\"\x7f\"",              "JSON.parse('\"\x7f\"')"},
    {"solidus",          "</script>",          R"("</script>")",        R"(JSON.parse('"</script>"'))"},
    {"non-ASCII",        "zelvo \xc3\xa9 \xe2\x82\xac \xf0\x9f\x90\xa2", "\"zelvo \xc3\xa9 \xe2\x82\xac \xf0\x9f\x90\xa2\"",
                                                                          "JSON.parse('\"zelvo \xc3\xa9 \xe2\x82\xac \xf0\x9f\x90\xa2\"')"},
    {"U+2028 unchanged", "\xe2\x80\xa8",       "\"\xe2\x80\xa8\"",      "JSON.parse('\"\xe2\x80\xa8\"')"},
    {"mixed",            "'\\\"\n",            R"("'\\\"\n")",          R"(JSON.parse('"\'\\\\\\"\\n"'))"},
};

// The backslash row shows both stages: a\b becomes "a\\b" in JSON, and each of those two
// backslashes is escaped again in the single-quoted literal, giving four. A single quote passes
// JSON unchanged but becomes \' in the literal, while DEL, the solidus and U+2028 pass both stages
// unchanged.
TEST(ScriptLiteral, EscapesAtBothStages) {
  for (const auto& c : escape_cases) {
    EXPECT_EQ(zelvo::write_json_string(c.text), std::string(c.json)) << c.name;
    EXPECT_EQ(zelvo::script_literal(c.text), std::string(c.literal)) << c.name;
  }
}

TEST(ScriptLiteral, RefusesTextThatIsNotUtf8) {
  struct BadCase {
    std::string_view name;
    std::string_view text;
    // The offset of the byte where the invalid sequence starts, not where the fault shows. The
    // truncated and surrogate cases both report 1, the position of their lead byte.
    std::size_t offset;
  };
  const BadCase bad_cases[] = {
      {"lone continuation", "ab\x80",              2},
      {"truncated",         "a\xe2\x82",           1},
      {"overlong slash",    "\xc0\xaf",            0},
      {"overlong 3-byte",   "\xe0\x80\xaf",        0},
      {"surrogate",         "x\xed\xa0\x80",       1},
      {"beyond U+10FFFF",   "\xf4\x90\x80\x80",    0},
      {"invalid lead",      "\xff",                0},
  };
  for (const auto& c : bad_cases) {
    const auto json = zelvo::write_json_string(c.text);
    ASSERT_FALSE(json.has_value()) << c.name;
    EXPECT_EQ(json.error(), "invalid UTF-8 at byte " + std::to_string(c.offset) + " of a JSON string") << c.name;
    // script_literal fails with exactly the JSON writer's message.
    EXPECT_EQ(zelvo::script_literal(c.text).error(), json.error()) << c.name;
  }
}

// Fixed texts shared by the render tests; the key has 20 characters.
const zelvo::BridgeScriptTexts test_texts{
    .bridge_template = embedded::test_bridge_template,
    .process_ipc_message_fn = "function (message) { return { data: message }; }",
    .os_name = "linux",
    .fetch_channel_data_command = "plugin:channel|fetch_data",
    .invoke_key = "0123456789abcdefghij",
};

// After rendering no placeholder name may remain. The function text must appear unescaped, each
// other text as a script literal, and the key's literal a second time after "again:".
TEST(IpcInitScript, FillsEveryPlaceholderWithItsText) {
  const auto script = zelvo::render_ipc_init_script(test_texts);
  ASSERT_TRUE(script.has_value()) << script.error();
  for (auto placeholder : zelvo::bridge_script_placeholders) {
    EXPECT_EQ(script->find(placeholder), std::string::npos) << placeholder;
  }
  EXPECT_NE(script->find("const processIpcMessage = function (message) { return { data: message }; };"),
            std::string::npos);
  EXPECT_NE(script->find("const osName = JSON.parse('\"linux\"');"), std::string::npos);
  EXPECT_NE(script->find("const fetchCommand = JSON.parse('\"plugin:channel|fetch_data\"');"), std::string::npos);
  EXPECT_NE(script->find("const invokeKey = JSON.parse('\"0123456789abcdefghij\"');"), std::string::npos);
  EXPECT_NE(script->find("again: JSON.parse('\"0123456789abcdefghij\"')"), std::string::npos);
}

TEST(IpcInitScript, ReplacesInOrderEachOnTheResultOfTheOneBefore) {
  // The message-processing function goes in first and unescaped, so a later
  // placeholder inside it is filled too; the invoke key goes in last, so a
  // placeholder name inside an earlier text's literal is filled by it.
  auto texts = test_texts;
  texts.bridge_template = "[__RAW_process_ipc_message_fn__] [__TEMPLATE_os_name__]";
  texts.process_ipc_message_fn = "f('\\n', __TEMPLATE_os_name__)";
  texts.os_name = "__TEMPLATE_invoke_key__";
  // Trace: the raw function goes in verbatim, keeping its \\n. Both os_name placeholders, the one
  // just inserted and the template's own, become the literal of "__TEMPLATE_invoke_key__". That
  // name inside both literals is then replaced by the key's literal, nesting one JSON.parse inside
  // another.
  EXPECT_EQ(zelvo::render_ipc_init_script(texts),
            "[f('\\n', JSON.parse('\"JSON.parse('\"0123456789abcdefghij\"')\"'))] "
            "[JSON.parse('\"JSON.parse('\"0123456789abcdefghij\"')\"')]");
}

TEST(IpcInitScript, CarriesTheJsonWritersDiagnostic) {
  auto texts = test_texts;
  texts.fetch_channel_data_command = "bad\xff";
  const auto script = zelvo::render_ipc_init_script(texts);
  ASSERT_FALSE(script.has_value());
  // Byte 3 is the 0xff that follows "bad".
  EXPECT_EQ(script.error(), "invalid UTF-8 at byte 3 of a JSON string");
}

}  // namespace
