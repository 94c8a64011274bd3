// The page bridge as the Windows build renders it: the shell's own template,
// filled with this system's name.

#include "platform/platform.hpp"
#include "shell/access/gate.hpp"
#include "shell/bridge/scripts.hpp"
#include "startup/ipc_init_script.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(WindowsBridgeScript, TellsThePageItRunsOnWindows) {
  const auto script = zelvo::render_ipc_init_script({
      .bridge_template = shell::bridge::bridge_template(),
      .process_ipc_message_fn = shell::bridge::process_ipc_message_fn(),
      .os_name = platform::os_name(),
      .fetch_channel_data_command = shell::access::kChannelFetchCommand,
      .invoke_key = "0123456789abcdefghij",
  });
  ASSERT_TRUE(script.has_value()) << script.error();
  EXPECT_NE(script->find("const osName = JSON.parse('\"windows\"');"), std::string::npos) << *script;
  for (auto placeholder : zelvo::bridge_script_placeholders) {
    EXPECT_EQ(script->find(placeholder), std::string::npos) << placeholder;
  }
}

}  // namespace
