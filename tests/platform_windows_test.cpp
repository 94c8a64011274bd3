// The Windows side of the platform layer, checked through the system's own
// calls: thread descriptions, the stack reservation, error descriptions.

#include "platform/platform.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include <windows.h>

namespace {

// mingw's headers do not declare GetThreadDescription; it is looked up the
// way the platform layer looks up SetThreadDescription.
using GetThreadDescriptionFunction = HRESULT(WINAPI*)(HANDLE thread, PWSTR* description);

std::wstring current_thread_description() {
  const auto get_description = reinterpret_cast<GetThreadDescriptionFunction>(reinterpret_cast<void (*)()>(
      GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetThreadDescription")));
  if (get_description == nullptr) return L"<GetThreadDescription is missing>";
  PWSTR description = nullptr;
  if (FAILED(get_description(GetCurrentThread(), &description))) return L"<GetThreadDescription failed>";
  std::wstring copy(description);
  LocalFree(description);
  return copy;
}

// The calling thread's reserved stack size.
std::uintptr_t current_stack_reservation() {
  ULONG_PTR low = 0;
  ULONG_PTR high = 0;
  GetCurrentThreadStackLimits(&low, &high);
  return high - low;
}

TEST(WindowsThreads, EachThreadIsDescribedByItsNameAndTheMainThreadAsMain) {
  EXPECT_EQ(current_thread_description(), L"main");

  // UTF-8 in, UTF-16 in the description.
  std::wstring seen;
  auto thread = platform::spawn_thread("create the generated application context \xc3\xbc", 1 << 20,
                                       [&] { seen = current_thread_description(); });
  ASSERT_TRUE(thread.has_value()) << thread.error().describe();
  ASSERT_TRUE(thread->join().has_value());
  EXPECT_EQ(seen, L"create the generated application context \u00fc");
}

TEST(WindowsThreads, TheThreadGetsTheStackReservationAskedFor) {
  // Whether the pages are only reserved cannot be seen under Wine, which
  // commits every thread stack whole; the size can.
  for (std::size_t reservation : {std::size_t{8'388'608}, std::size_t{2 << 20}}) {
    std::uintptr_t seen = 0;
    auto thread = platform::spawn_thread("stack", reservation, [&] { seen = current_stack_reservation(); });
    ASSERT_TRUE(thread.has_value()) << thread.error().describe();
    ASSERT_TRUE(thread->join().has_value());
    EXPECT_EQ(seen, reservation);
  }
}

TEST(WindowsThreads, AFailedCreationCarriesTheSystemsCodeKindAndMessage) {
  auto thread = platform::spawn_thread("huge", std::numeric_limits<std::size_t>::max() / 2, [] {});
  ASSERT_FALSE(thread.has_value());
  EXPECT_EQ(thread.error().code, ERROR_NOT_ENOUGH_MEMORY);
  const std::string described = thread.error().describe();
  EXPECT_TRUE(described.starts_with("code 8 (ERROR_NOT_ENOUGH_MEMORY): ")) << described;
}

TEST(WindowsErrors, DescribeGivesCodeKindAndTheSystemsMessageOnOneLine) {
  struct Case {
    std::int64_t code;
    std::string_view kind;
  };
  constexpr Case cases[] = {
      {ERROR_ACCESS_DENIED,     "ERROR_ACCESS_DENIED"},
      {ERROR_NOT_ENOUGH_MEMORY, "ERROR_NOT_ENOUGH_MEMORY"},
      {ERROR_INVALID_PARAMETER, "ERROR_INVALID_PARAMETER"},
      {ERROR_COMMITMENT_LIMIT,  "ERROR_COMMITMENT_LIMIT"},
      {99999,                   "unknown"},
  };
  for (const auto& c : cases) {
    const std::string described = platform::OsError{.code = c.code}.describe();
    const std::string prefix = "code " + std::to_string(c.code) + " (" + std::string(c.kind) + "): ";
    ASSERT_TRUE(described.starts_with(prefix)) << described;
    EXPECT_GT(described.size(), prefix.size()) << described;
    EXPECT_EQ(described.find_first_of("\r\n"), std::string::npos) << described;
  }
  // A known code gets the system's own text, not the stand-in.
  EXPECT_EQ(platform::OsError{.code = ERROR_ACCESS_DENIED}.describe().find("no message"), std::string::npos);
}

TEST(WindowsErrors, TheLastErrorIsTheSystemsLastError) {
  SetLastError(ERROR_INVALID_PARAMETER);
  EXPECT_EQ(platform::last_os_error().code, ERROR_INVALID_PARAMETER);
}

TEST(WindowsOs, NamesWindows) { EXPECT_EQ(platform::os_name(), "windows"); }

}  // namespace
