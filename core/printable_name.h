// Texture names as error messages show them.
#pragma once

#include <string>
#include <string_view>

namespace core {

// The name in single quotes, with control characters written as \xNN (a zero character would
// cut the report short) and a very long name shortened.
std::string PrintableName(std::string_view name);

}  // namespace core
