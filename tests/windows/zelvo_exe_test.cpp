// zelvo.exe started without the WebView2 loader beside it: the shell's build
// step stops, naming the file, and the program ends with exit code 101. (The
// program's window is tested under Wine on a display: zelvo_under_wine.py.)

#include "support/child_process.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <windows.h>

namespace {

TEST(ZelvoExe, WithoutItsLoaderStopsWith101NamingTheFile) {
  const auto folder =
      std::filesystem::temp_directory_path() / ("zelvo-no-loader-" + std::to_string(GetCurrentProcessId()));
  std::filesystem::create_directories(folder);
  const auto copy = folder / "zelvo.exe";
  std::filesystem::copy_file(ZELVO_EXE, copy, std::filesystem::copy_options::overwrite_existing);

  const test_support::Ended ended = test_support::run_child({copy.string()});
  EXPECT_TRUE(ended.exited_with(101)) << ended.output;
  EXPECT_TRUE(ended.has("fout bij starten van de zelvo-app: unable to load WebView2Loader.dll: ")) << ended.output;
  std::filesystem::remove_all(folder);
}

}  // namespace
