#pragma once
// Test texts are written in UTF-8 and handed to the engine as Big5 bytes.

#include "platform/Cp950.h"

#include <string>
#include <string_view>

namespace speechtest {

inline std::string b5(std::string_view utf8)
{
    return platform::utf8ToCp950(utf8);
}

} // namespace speechtest
