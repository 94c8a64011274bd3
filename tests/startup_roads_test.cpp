// Each failure road of start-up, run as a real process: its output and the
// way it ends.

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

struct Ended {
  int wait_status = 0;
  std::string output;  // standard output and standard error together

  bool exited_with(int code) const { return WIFEXITED(wait_status) && WEXITSTATUS(wait_status) == code; }
  bool killed_by(int signal) const { return WIFSIGNALED(wait_status) && WTERMSIG(wait_status) == signal; }
  bool has(std::string_view text) const { return output.find(text) != std::string::npos; }
};

// Runs the roads helper with `arguments`; `asan_options`, when given,
// replaces the sanitizer options the child inherits.
Ended run_road(std::vector<std::string> arguments, const char* asan_options = nullptr) {
  arguments.insert(arguments.begin(), STARTUP_ROADS);
  std::vector<char*> argv;
  for (auto& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);

  std::string asan_setting = std::string("ASAN_OPTIONS=") + (asan_options ? asan_options : "");
  std::vector<char*> envp;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    if (asan_options == nullptr || std::strncmp(*entry, "ASAN_OPTIONS=", 13) != 0) envp.push_back(*entry);
  }
  if (asan_options != nullptr) envp.push_back(asan_setting.data());
  envp.push_back(nullptr);

  int pipe_ends[2];
  EXPECT_EQ(pipe(pipe_ends), 0);
  const pid_t child = fork();
  if (child == 0) {
    const rlimit no_core{0, 0};  // the fail-fast road must not leave core files behind
    setrlimit(RLIMIT_CORE, &no_core);
    dup2(pipe_ends[1], STDOUT_FILENO);
    dup2(pipe_ends[1], STDERR_FILENO);
    close(pipe_ends[0]);
    close(pipe_ends[1]);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  close(pipe_ends[1]);
  Ended ended;
  char buffer[4096];
  for (ssize_t got; (got = read(pipe_ends[0], buffer, sizeof buffer)) > 0;) ended.output.append(buffer, got);
  close(pipe_ends[0]);
  waitpid(child, &ended.wait_status, 0);
  return ended;
}

TEST(StartupRoads, AFatalFailureWhileBuildingTheContextEndsWith101AndMainsLine) {
  const Ended ended = run_road({"builder-fatal"});
  EXPECT_TRUE(ended.exited_with(101)) << ended.wait_status;
  EXPECT_TRUE(ended.has("fatal failure on thread 'create the generated application context': "
                        "the context could not be built\n"))
      << ended.output;
  EXPECT_TRUE(ended.has("the generated application context failed during its creation\n")) << ended.output;
  EXPECT_FALSE(ended.has("went on")) << ended.output;
}

TEST(StartupRoads, AFatalFailureOnTheMainThreadEndsWith101NamingMain) {
  const Ended ended = run_road({"main-fatal"});
  EXPECT_TRUE(ended.exited_with(101)) << ended.wait_status;
  EXPECT_EQ(ended.output, "fatal failure on thread 'main': start-up could not go on\n");
}

TEST(StartupRoads, AThreadThatCannotBeCreatedStopsWithTheOsError) {
  const Ended ended = run_road({"thread-creation"});
  EXPECT_TRUE(ended.exited_with(101)) << ended.wait_status;
  EXPECT_TRUE(ended.has("fatal failure on thread 'main': unable to create thread with 8MiB stack: code ")) << ended.output;
  // The code is followed by its kind and the system's message.
  EXPECT_TRUE(ended.has(" (E")) << ended.output;
  EXPECT_FALSE(ended.has("went on")) << ended.output;
}

TEST(StartupRoads, HeapExhaustionReportsTheSizeAndFailsFast) {
  // The sanitizer's allocator would end the process with its own report;
  // told to hand back null, it lets the program's own report run.
  const Ended ended = run_road({"heap-exhaustion"}, "allocator_may_return_null=1");
  EXPECT_TRUE(ended.killed_by(SIGABRT)) << ended.wait_status << "\n" << ended.output;
  EXPECT_TRUE(ended.has("memory allocation of 1125899906842624 bytes failed\n")) << ended.output;
  EXPECT_FALSE(ended.has("allocated")) << ended.output;
}

TEST(StartupRoads, TheDeepBuildNeedsTheLargeReservation) {
  // The same body that succeeds on the context builder's reservation cannot
  // run on a 1 MiB stack, so the reservation is what makes it work.
  const Ended on_large = run_road({"stack", "8388608"});
  EXPECT_TRUE(on_large.exited_with(0)) << on_large.output;
  EXPECT_TRUE(on_large.has("touched 1536 pages")) << on_large.output;

  const Ended on_small = run_road({"stack", "1048576"});
  EXPECT_FALSE(on_small.exited_with(0)) << on_small.output;
  EXPECT_FALSE(on_small.has("touched")) << on_small.output;
}

}  // namespace
