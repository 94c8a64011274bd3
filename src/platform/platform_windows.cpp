// Windows implementation of the platform layer.

#include "platform/aligned_memory.hpp"
#include "platform/platform.hpp"
#include "platform/thread_name.hpp"
#include "platform/windows_handle.hpp"
#include "platform/windows_text.hpp"

#include <algorithm>
#include <array>
#include <limits>

#include <malloc.h>

#include <windows.h>
#include <bcrypt.h>
#include <winternl.h>

namespace platform {
namespace {

// SetThreadDescription came with Windows 10 version 1607; older systems lack
// it, so it is looked up rather than linked.
using SetThreadDescriptionFunction = HRESULT(WINAPI*)(HANDLE thread, PCWSTR description);

void describe_current_thread(std::string_view name) {
  static const auto set_description =
      find_export<SetThreadDescriptionFunction>(GetModuleHandleW(L"kernel32.dll"), "SetThreadDescription");
  if (set_description == nullptr) return;  // a description is a courtesy; without one the thread runs the same
  set_description(GetCurrentThread(), detail::widen(name).c_str());
}

// Static initialisation runs on the main thread, before main() is called.
[[maybe_unused]] const bool main_thread_described = (describe_current_thread("main"), true);

struct ThreadStart {
  std::string name;
  std::function<void()> body;
};

// noexcept: an exception that leaves the body ends in std::terminate here, and
// so in the fatal-failure handler, instead of unwinding into the system.
DWORD WINAPI run_thread_start(void* arg) noexcept {
  {
    std::unique_ptr<ThreadStart> start(static_cast<ThreadStart*>(arg));
    describe_current_thread(start->name);
    detail::adopt_thread_name(std::move(start->name));
    start->body();
  }  // the body and its captures are gone before the thread ends
  return 0;
}

// ProcessPrng is the system's own random-number generator (Windows 10 and
// later, in bcryptprimitives.dll); it cannot fail. It is looked up at run
// time because older systems and Wine lack it; BCryptGenRandom with the
// system-preferred generator serves there instead.
using ProcessPrngFunction = BOOL(WINAPI*)(PBYTE data, SIZE_T size);

ProcessPrngFunction find_process_prng() {
  static const auto process_prng = find_export<ProcessPrngFunction>(
      LoadLibraryExW(L"bcryptprimitives.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32), "ProcessPrng");
  return process_prng;
}

std::expected<void, OsError> fill_from_bcrypt(std::span<std::byte> out) {
  while (!out.empty()) {
    const ULONG chunk = static_cast<ULONG>(std::min<std::size_t>(out.size(), std::numeric_limits<ULONG>::max()));
    const NTSTATUS status = BCryptGenRandom(nullptr, reinterpret_cast<PUCHAR>(out.data()), chunk,
                                            BCRYPT_USE_SYSTEM_PREFERRED_RNG);
    if (status < 0) return std::unexpected(OsError{.code = RtlNtStatusToDosError(status)});
    out = out.subspan(chunk);
  }
  return {};
}

// The symbolic names of the system error codes this program's calls can
// leave behind, ascending by code.
struct ErrorName {
  DWORD code;
  std::string_view name;
};
constexpr std::array error_names{
    ErrorName{0,    "ERROR_SUCCESS"},
    ErrorName{2,    "ERROR_FILE_NOT_FOUND"},
    ErrorName{5,    "ERROR_ACCESS_DENIED"},
    ErrorName{6,    "ERROR_INVALID_HANDLE"},
    ErrorName{8,    "ERROR_NOT_ENOUGH_MEMORY"},
    ErrorName{14,   "ERROR_OUTOFMEMORY"},
    ErrorName{87,   "ERROR_INVALID_PARAMETER"},
    ErrorName{126,  "ERROR_MOD_NOT_FOUND"},
    ErrorName{127,  "ERROR_PROC_NOT_FOUND"},
    ErrorName{164,  "ERROR_MAX_THRDS_REACHED"},
    ErrorName{1450, "ERROR_NO_SYSTEM_RESOURCES"},
    ErrorName{1455, "ERROR_COMMITMENT_LIMIT"},
};
static_assert(error_names.size() == 12);
static_assert(std::ranges::is_sorted(error_names, {}, &ErrorName::code));

std::string_view error_name(std::int64_t code) {
  const auto found = std::ranges::lower_bound(error_names, code, {}, &ErrorName::code);
  return found != error_names.end() && found->code == code ? found->name : "unknown";
}

// The system's message for a code in the user's language, without the line
// break FormatMessageW ends it with.
std::string system_message(std::int64_t code) {
  std::array<wchar_t, 512> buffer{};
  DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                static_cast<DWORD>(code), 0, buffer.data(), buffer.size(), nullptr);
  while (length > 0 && (buffer[length - 1] == L'\n' || buffer[length - 1] == L'\r')) --length;
  if (length == 0) return "no message from the system";
  return detail::narrow(std::wstring_view(buffer.data(), length));
}

}  // namespace

struct Thread::Native {
  UniqueHandle handle;
};

std::string OsError::describe() const {
  return "code " + std::to_string(code) + " (" + std::string(error_name(code)) + "): " + system_message(code);
}

OsError last_os_error() { return OsError{.code = GetLastError()}; }

Thread::Thread(std::unique_ptr<Native> native) : native_(std::move(native)) {}
Thread::Thread(Thread&&) noexcept = default;
Thread& Thread::operator=(Thread&&) noexcept = default;  // closing a handle lets its thread run on
Thread::~Thread() = default;

std::expected<void, OsError> Thread::join() {
  if (!native_) return std::unexpected(OsError{.code = ERROR_INVALID_HANDLE});
  if (WaitForSingleObject(native_->handle.get(), INFINITE) == WAIT_FAILED) {
    const OsError error = last_os_error();  // read before CloseHandle can change it
    native_.reset();
    return std::unexpected(error);
  }
  native_.reset();
  return {};
}

std::expected<Thread, OsError> spawn_thread(std::string name, std::size_t stack_reservation,
                                            std::function<void()> body) {
  auto start = std::make_unique<ThreadStart>(ThreadStart{.name = std::move(name), .body = std::move(body)});
  // The size reserves address space; pages are committed as the stack grows.
  HANDLE handle = CreateThread(nullptr, stack_reservation, run_thread_start, start.get(),
                               STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  if (handle == nullptr) return std::unexpected(last_os_error());
  start.release();  // owned by the new thread now
  return Thread(std::make_unique<Thread::Native>(Thread::Native{.handle = UniqueHandle(handle)}));
}

std::expected<void, OsError> fill_random(std::span<std::byte> out) {
  if (const auto process_prng = find_process_prng()) {
    process_prng(reinterpret_cast<PBYTE>(out.data()), out.size());  // always succeeds
    return {};
  }
  return fill_from_bcrypt(out);
}

void fail_fast() noexcept {
  // __fastfail(FAST_FAIL_FATAL_APP_EXIT): interrupt 0x29 with the reason in
  // ECX ends the process at once with STATUS_STACK_BUFFER_OVERRUN, running
  // no handler. mingw's headers do not offer the intrinsic.
  constexpr unsigned fast_fail_fatal_app_exit = 7;
  __asm__ volatile("int $0x29" : : "c"(fast_fail_fatal_app_exit) : "memory");
  __builtin_unreachable();
}

std::string_view os_name() { return "windows"; }

namespace detail {

void* allocate_aligned_or_null(std::size_t size, std::size_t alignment) noexcept {
  return _aligned_malloc(size, alignment);
}

void release_aligned(void* memory) noexcept { _aligned_free(memory); }

}  // namespace detail

}  // namespace platform
