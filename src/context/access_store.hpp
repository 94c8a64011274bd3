#pragma once
// Zelvo's access-control store: the permission manifests of the shell's
// command groups and no grant, so every group command is refused.

#include "shell/access/authority.hpp"

namespace zelvo {

shell::access::AccessAuthority build_access_authority();

}  // namespace zelvo
