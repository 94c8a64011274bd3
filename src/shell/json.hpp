#pragma once
// The JSON value the configuration and the access-control store carry: null,
// a boolean, a number, a text, a list, or a map from text to value whose keys
// are kept in ascending byte order.

#include <nlohmann/json.hpp>

namespace shell {
using JsonValue = nlohmann::json;
}
