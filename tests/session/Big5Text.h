#pragma once
// Test texts are written in UTF-8 and turned into the Big5 bytes the text model works on.

#include "platform/Cp950.h"

#include <string>
#include <string_view>

inline std::string b5(std::string_view utf8)
{
    return platform::utf8ToCp950(utf8);
}

inline std::string utf8(std::string_view big5)
{
    return platform::cp950ToUtf8(big5);
}
