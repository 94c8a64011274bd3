// The page scripts as the shell embeds them: the bridge template's
// placeholders, the labels and initialisation scripts, and a syntax check of
// every script by node once its placeholders are filled.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "shell/bridge/scripts.hpp"
#include "shell/json.hpp"

namespace shell::bridge {
namespace {

// These are the same strings, in the same order, as the placeholders start-up replaces, and
// rendered_bridge fills them by index.
constexpr std::string_view kPlaceholders[] = {
    "__RAW_process_ipc_message_fn__",
    "__TEMPLATE_os_name__",
    "__TEMPLATE_fetch_channel_data_command__",
    "__TEMPLATE_invoke_key__",
};

std::size_t occurrences(std::string_view text, std::string_view part) {
  std::size_t count = 0;
  // The search resumes after the whole match, so overlapping occurrences are not counted; for
  // example, aaa holds aa once.
  for (auto at = text.find(part); at != std::string_view::npos; at = text.find(part, at + part.size())) ++count;
  return count;
}

// Sample values for the template, filled as start-up fills it: the function
// as it stands, each text as `JSON.parse('<JSON string>')`.
std::string rendered_bridge(std::string_view key) {
  std::string script(bridge_template());
  const auto fill = [&script](std::string_view placeholder, std::string_view value) {
    // Only the first occurrence is replaced, which suffices because the first test checks that
    // each placeholder appears exactly once.
    script.replace(script.find(placeholder), placeholder.size(), value);
  };
  const auto literal = [](std::string_view text) {
    std::string quoted;
    // dump() gives the JSON string with its quotes, and the escaping then matches script_literal
    // for a single-quoted script string.
    for (const char c : JsonValue(std::string(text)).dump()) {
      if (c == '\\' || c == '\'') quoted += '\\';
      quoted += c;
    }
    return "JSON.parse('" + quoted + "')";
  };
  fill(kPlaceholders[0], process_ipc_message_fn());
  fill(kPlaceholders[1], literal("linux"));
  fill(kPlaceholders[2], literal("plugin:__channel__|fetch"));
  fill(kPlaceholders[3], literal(key));
  return script;
}

// Whether node accepts `script` as a script (it is never run).
bool node_accepts(const std::string& script, const std::string& name) {
  // The process id in the file name keeps concurrent runs from sharing a temporary file.
  const auto path = std::filesystem::temp_directory_path() / (name + "-" + std::to_string(getpid()) + ".js");
  std::ofstream(path) << script;
  // std::system returns 0 only when the shell reports success, so a missing node binary also fails
  // the check.
  const int status = std::system(("node --check '" + path.string() + "'").c_str());
  std::filesystem::remove(path);
  return status == 0;
}

TEST(BridgeTemplate, HoldsEachPlaceholderOnceAndNoneAfterFilling) {
  for (const std::string_view placeholder : kPlaceholders) {
    EXPECT_EQ(occurrences(bridge_template(), placeholder), 1u) << placeholder;
  }
  // The sample key is made of Z85 punctuation, so filling must carry characters that are special
  // in scripts.
  const std::string script = rendered_bridge("0aZ.-:+=^!/*?&<>()[]{}@%$#");
  for (const std::string_view placeholder : kPlaceholders) {
    EXPECT_EQ(occurrences(script, placeholder), 0u) << placeholder;
  }
  EXPECT_EQ(occurrences(script, "__TEMPLATE_"), 0u);
  EXPECT_EQ(occurrences(script, "__RAW_"), 0u);
}

TEST(BridgeTemplate, KeepsTheKeyInsideItsClosure) {
  const std::string script(bridge_template());
  EXPECT_EQ(occurrences(script, "__TEMPLATE_invoke_key__"), 1u);
  // The key must be bound to a const inside the script, and __shell defined through
  // objectDefineProperty rather than assignment, with no property marked enumerable or writable.
  EXPECT_NE(script.find("const invokeKey = __TEMPLATE_invoke_key__;"), std::string::npos);
  EXPECT_NE(script.find(R"(objectDefineProperty(window, "__shell")"), std::string::npos);
  EXPECT_EQ(occurrences(script, "window.__shell ="), 0u);
  EXPECT_EQ(occurrences(script, "enumerable: true"), 0u);
  EXPECT_EQ(occurrences(script, "writable: true"), 0u);
}

TEST(PageScripts, LabelsAreScriptStrings) {
  const std::string plain = labels_script("main", "main");
  EXPECT_NE(plain.find(R"(window: "main",)"), std::string::npos) << plain;
  EXPECT_NE(plain.find(R"(webview: "main",)"), std::string::npos) << plain;
  EXPECT_EQ(occurrences(plain, "__TEMPLATE_"), 0u);

  // The quote, backslash and newline must come out escaped inside a double-quoted string, while
  // the apostrophe stays as it is.
  const std::string tricky = labels_script("a\"b\\c'\n", "\xE2\x80\xA8");
  EXPECT_NE(tricky.find(R"(window: "a\"b\\c'\n",)"), std::string::npos) << tricky;
  EXPECT_NE(tricky.find(R"(webview: "\u2028",)"), std::string::npos) << tricky;
}

TEST(PageScripts, InitialisationFreezesThePrototypeOnlyWhenAsked) {
  EXPECT_EQ(occurrences(initialization_script(true), "Object.freeze(Object.prototype)"), 1u);
  EXPECT_EQ(occurrences(initialization_script(false), "Object.freeze"), 0u);
  for (const bool freeze : {false, true}) {
    EXPECT_EQ(occurrences(initialization_script(freeze), "__RAW_"), 0u) << freeze;
  }
}

TEST(PageScripts, EveryScriptIsValidForNode) {
  const std::pair<std::string, std::string> scripts[] = {
      {"bridge", rendered_bridge("0123456789abcdefghij")},
      {"process-ipc-message", std::string(process_ipc_message_fn())},
      {"labels", labels_script("main", "main")},
      {"initialization-plain", initialization_script(false)},
      {"initialization-frozen", initialization_script(true)},
  };
  for (const auto& [name, script] : scripts) {
    // The name labels only the temporary file and the failure message.
    EXPECT_TRUE(node_accepts(script, name)) << name;
  }
}

}  // namespace
}  // namespace shell::bridge
