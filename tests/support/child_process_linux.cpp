#include "support/child_process.hpp"

#include <csignal>
#include <cstring>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace test_support {

Ended run_child(std::vector<std::string> arguments, const char* asan_options) {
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
  if (pipe(pipe_ends) != 0) return Ended::not_started("pipe failed");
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
  int status = 0;
  waitpid(child, &status, 0);
  if (WIFEXITED(status)) ended.exit_code = WEXITSTATUS(status);
  ended.failed_fast = WIFSIGNALED(status) && WTERMSIG(status) == SIGABRT;  // fail-fast is abort() here
  return ended;
}

}  // namespace test_support
