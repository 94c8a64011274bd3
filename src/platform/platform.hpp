#pragma once
// Operating-system services the program uses directly: threads with a chosen
// stack reservation, the random-number service, the last OS error and
// fail-fast. One implementation file per operating system sits behind this
// header (platform_linux.cpp, platform_windows.cpp); nothing here names an OS
// type, so shared code never needs a platform #ifdef.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace platform {

// An operating-system error code (errno or a pthread result on POSIX,
// GetLastError on Windows).
struct OsError {
  std::int64_t code = 0;

  // The code, its symbolic kind and the system's message, for example
  // "code 11 (EAGAIN): Resource temporarily unavailable".
  std::string describe() const;
};

// The error the calling thread's last failed system call left behind.
OsError last_os_error();

// An owned, running thread. Move-only; dropping a handle that was not joined
// releases it and lets the thread run on (the thread is never killed).
class Thread {
 public:
  struct Native;  // defined by each implementation file

  explicit Thread(std::unique_ptr<Native> native);
  Thread(Thread&&) noexcept;
  Thread& operator=(Thread&&) noexcept;
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;
  ~Thread();

  // Waits without a time limit for the thread to end. A thread can be joined
  // once; the handle is released either way.
  std::expected<void, OsError> join();

 private:
  std::unique_ptr<Native> native_;
};

// Starts `body` on a new thread whose stack has `stack_reservation` bytes of
// address space reserved (committed only as it is used). The thread carries
// `name` in full for current_thread_name(); the OS is given as much of it as
// it accepts. The thread ends when `body` returns; `body` and everything it
// captured are destroyed on the thread before it ends, so after join() the
// thread holds nothing the caller shares with it.
std::expected<Thread, OsError> spawn_thread(std::string name, std::size_t stack_reservation,
                                            std::function<void()> body);

// The calling thread's name as the program keeps it: "main" for the main
// thread, the name given to spawn_thread for threads started through it, and
// "<unnamed>" for threads started by libraries.
std::string_view current_thread_name();

// Fills `out` from the operating system's random-number service.
std::expected<void, OsError> fill_random(std::span<std::byte> out);

// Ends the process at once through the system's fail-fast service: no
// clean-up runs and the exit status is the system's.
[[noreturn]] void fail_fast() noexcept;

// The name of the operating system this binary is built for, as the page's
// bridge script reports it: "linux" or "windows".
std::string_view os_name();

}  // namespace platform
