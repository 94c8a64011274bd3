// POSIX implementation of the platform layer.

#include "platform/aligned_memory.hpp"
#include "platform/platform.hpp"
#include "platform/thread_name.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <pthread.h>
#include <sys/random.h>

namespace platform {
namespace {

// Linux thread names hold at most 15 bytes plus the terminating zero.
constexpr std::size_t os_thread_name_limit = 15;

struct ThreadStart {
  std::string name;
  std::function<void()> body;
};

// noexcept: an exception that leaves the body ends in std::terminate here, and
// so in the fatal-failure handler, instead of unwinding into the C library.
extern "C" void* run_thread_start(void* arg) noexcept {
  {
    std::unique_ptr<ThreadStart> start(static_cast<ThreadStart*>(arg));
    const std::string os_name = start->name.substr(0, os_thread_name_limit);
    pthread_setname_np(pthread_self(), os_name.c_str());  // a name is a courtesy; failure is harmless
    detail::adopt_thread_name(std::move(start->name));
    start->body();
  }  // the body and its captures are gone before the thread ends
  return nullptr;
}

// Releases the attribute object whatever path leaves spawn_thread.
class ThreadAttributes {
 public:
  ThreadAttributes() : result_(pthread_attr_init(&attributes_)) {}
  ~ThreadAttributes() {
    if (result_ == 0) pthread_attr_destroy(&attributes_);
  }
  ThreadAttributes(const ThreadAttributes&) = delete;
  ThreadAttributes& operator=(const ThreadAttributes&) = delete;

  int init_result() const { return result_; }
  pthread_attr_t* get() { return &attributes_; }

 private:
  pthread_attr_t attributes_{};
  int result_;
};

}  // namespace

struct Thread::Native {
  pthread_t id{};
};

std::string OsError::describe() const {
  const int error = static_cast<int>(code);
  const char* kind = strerrorname_np(error);
  char buffer[256];
  const char* message = strerror_r(error, buffer, sizeof buffer);  // GNU form: may return a static text
  return "code " + std::to_string(code) + " (" + (kind != nullptr ? kind : "unknown") + "): " + message;
}

OsError last_os_error() { return OsError{.code = errno}; }

Thread::Thread(std::unique_ptr<Native> native) : native_(std::move(native)) {}
Thread::Thread(Thread&&) noexcept = default;
Thread& Thread::operator=(Thread&& other) noexcept {
  if (this != &other) {
    if (native_) pthread_detach(native_->id);
    native_ = std::move(other.native_);
  }
  return *this;
}
Thread::~Thread() {
  if (native_) pthread_detach(native_->id);
}

std::expected<void, OsError> Thread::join() {
  if (!native_) return std::unexpected(OsError{.code = ESRCH});
  const int result = pthread_join(native_->id, nullptr);
  native_.reset();
  if (result != 0) return std::unexpected(OsError{.code = result});
  return {};
}

std::expected<Thread, OsError> spawn_thread(std::string name, std::size_t stack_reservation,
                                            std::function<void()> body) {
  ThreadAttributes attributes;
  if (attributes.init_result() != 0) return std::unexpected(OsError{.code = attributes.init_result()});
  // Linux maps thread stacks lazily, so the size is a reservation: pages are
  // committed only as the thread touches them.
  if (int result = pthread_attr_setstacksize(attributes.get(), stack_reservation); result != 0) {
    return std::unexpected(OsError{.code = result});
  }
  auto start = std::make_unique<ThreadStart>(ThreadStart{.name = std::move(name), .body = std::move(body)});
  auto native = std::make_unique<Thread::Native>();
  if (int result = pthread_create(&native->id, attributes.get(), run_thread_start, start.get()); result != 0) {
    return std::unexpected(OsError{.code = result});
  }
  start.release();  // owned by the new thread now
  return Thread(std::move(native));
}

std::expected<void, OsError> fill_random(std::span<std::byte> out) {
  while (!out.empty()) {
    const ssize_t got = getrandom(out.data(), out.size(), 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(last_os_error());
    }
    out = out.subspan(static_cast<std::size_t>(got));
  }
  return {};
}

void fail_fast() noexcept { std::abort(); }

std::string_view os_name() { return "linux"; }

namespace detail {

void* allocate_aligned_or_null(std::size_t size, std::size_t alignment) noexcept {
  void* memory = nullptr;
  return posix_memalign(&memory, alignment, size) == 0 ? memory : nullptr;
}

void release_aligned(void* memory) noexcept { std::free(memory); }

}  // namespace detail

}  // namespace platform
