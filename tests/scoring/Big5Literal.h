#pragma once

#include "platform/Cp950.h"

#include <string>
#include <string_view>

// Test texts are written in UTF-8 and compared as the Big5 bytes the scoring sees.
inline std::string big5(std::string_view utf8)
{
    return platform::utf8ToCp950(utf8);
}

// Readable form of Big5 bytes for failure messages.
inline std::string utf8(std::string_view big5Bytes)
{
    return platform::cp950ToUtf8(big5Bytes);
}
