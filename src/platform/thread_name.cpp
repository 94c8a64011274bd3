#include "platform/platform.hpp"
#include "platform/thread_name.hpp"

#include <thread>

namespace platform {
namespace {

thread_local std::string adopted_name;

// Static initialisation runs on the main thread, before main() is called.
const std::thread::id main_thread_id = std::this_thread::get_id();

}  // namespace

void detail::adopt_thread_name(std::string name) { adopted_name = std::move(name); }

std::string_view current_thread_name() {
  if (!adopted_name.empty()) return adopted_name;
  return std::this_thread::get_id() == main_thread_id ? "main" : "<unnamed>";
}

}  // namespace platform
