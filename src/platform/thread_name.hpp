#pragma once
// Shared by the implementation files: the program-kept name of each thread.

#include <string>

namespace platform::detail {

// Gives the calling thread its program-kept name; called first on every
// thread spawn_thread starts.
void adopt_thread_name(std::string name);

}  // namespace platform::detail
