#include "platform/fatal.hpp"

#include "platform/platform.hpp"

#include <cstdio>
#include <cstdlib>

namespace platform {
namespace {

thread_local int catching_scopes = 0;

}  // namespace

FatalCatchingScope::FatalCatchingScope() { ++catching_scopes; }
FatalCatchingScope::~FatalCatchingScope() { --catching_scopes; }

void fatal(std::string message) {
  std::fprintf(stderr, "fatal failure on thread '%.*s': %s\n",
               static_cast<int>(current_thread_name().size()), current_thread_name().data(), message.c_str());
  if (catching_scopes > 0) throw FatalFailure(std::move(message));
  std::fflush(stderr);
  // _Exit: other threads may still run, so no static destructor may race them.
  std::_Exit(fatal_exit_code);
}

}  // namespace platform
