#pragma once
// Big5 bytes of the few characters the speech tests write, so test texts stay readable.
// Only the characters listed here may appear in b5() arguments.

#include <stdexcept>
#include <string>
#include <string_view>

namespace speechtest {

inline std::string b5(std::string_view utf8)
{
    static constexpr struct
    {
        std::string_view utf8, big5;
    } table[] = {
        {"年", "\xa6\x7e"}, {"元", "\xa4\xb8"}, {"電", "\xb9\x71"}, {"話", "\xb8\xdc"}, {"轉", "\xc2\xe0"},
        {"分", "\xa4\xc0"}, {"機", "\xbe\xf7"}, {"我", "\xa7\xda"}, {"有", "\xa6\xb3"}, {"個", "\xad\xd3"},
        {"人", "\xa4\x48"}, {"自", "\xa6\xdb"}, {"「", "\xa1\x75"}, {"」", "\xa1\x76"}, {"行", "\xa6\xe6"},
        {"ㄒ", "\xa3\xa3"}, {"ㄧ", "\xa3\xb8"}, {"ㄥ", "\xa3\xb6"}, {"ㄏ", "\xa3\x7e"}, {"ㄤ", "\xa3\xb5"},
        {"ˊ", "\xa3\xbd"},  {"ˇ", "\xa3\xbe"},  {"ˋ", "\xa3\xbf"},  {"˙", "\xa3\xbb"},  {"是", "\xac\x4f"},
        {"的", "\xaa\xba"}, {"長", "\xaa\xf8"}, {"一", "\xa4\x40"}, {"十", "\xa4\x51"}, {"萬", "\xb8\x55"},
        {"億", "\xbb\xf5"}, {"兩", "\xa8\xe2"}, {"千", "\xa4\x64"}, {"零", "\xb9\x73"}, {"二", "\xa4\x47"},
        {"三", "\xa4\x54"}, {"點", "\xc2\x49"}, {"四", "\xa5\x7c"}, {"百", "\xa6\xca"}, {"五", "\xa4\xad"},
        {"六", "\xa4\xbb"}, {"七", "\xa4\x43"}, {"八", "\xa4\x4b"}, {"九", "\xa4\x45"}, {"Ａ", "\xa2\xcf"},
        {"Ｂ", "\xa2\xd0"}, {"Ｃ", "\xa2\xd1"}, {"Ｄ", "\xa2\xd2"}, {"Ｅ", "\xa2\xd3"}, {"Ｌ", "\xa2\xda"},
        {"Ｔ", "\xa2\xe2"}, {"？", "\xa1\x48"}, {"。", "\xa1\x43"}, {"，", "\xa1\x41"}, {"！", "\xa1\x49"},
        {"：", "\xa1\x47"}, {"；", "\xa1\x46"}, {"、", "\xa1\x42"}, {"．", "\xa1\x44"}, {"公", "\xa4\xbd"},
        {"西", "\xa6\xe8"}, {"帳", "\xb1\x62"}, {"號", "\xb8\xb9"}, {"ㄇ", "\xa3\x76"}, {"ㄚ", "\xa3\xab"},
        {"比", "\xa4\xf1"}, {"正", "\xa5\xbf"}, {"負", "\xad\x74"}, {"你", "\xa7\x41"}, {"好", "\xa6\x6e"},
        {"們", "\xad\xcc"}, {"本", "\xa5\xbb"}, {"在", "\xa6\x62"}, {"天", "\xa4\xd1"}, {"大", "\xa4\x6a"},
        {"中", "\xa4\xa4"}, {"文", "\xa4\xe5"}, {"字", "\xa6\x72"}, {"　", "\xa1\x40"}, {"買", "\xb6\x52"},
        {"花", "\xaa\xe1"}, {"了", "\xa4\x46"}, {"共", "\xa6\x40"}, {"價", "\xbb\xf9"}, {"格", "\xae\xe6"},
        {"第", "\xb2\xc4"}, {"頁", "\xad\xb6"}, {"張", "\xb1\x69"}, {"句", "\xa5\x79"}, {"月", "\xa4\xeb"},
        {"日", "\xa4\xe9"}, {"費", "\xb6\x4f"}, {"紫", "\xb5\xb5"}, {"垓", "\xab\xb2"}, {"京", "\xa8\xca"},
        {"兆", "\xa5\xfc"}, {"億", "\xbb\xf5"}, {"鐘", "\xc4\xc1"}, {"小", "\xa4\x70"}, {"朋", "\xaa\x42"},
        {"友", "\xa4\xcd"}, {"民", "\xa5\xc1"}, {"事", "\xa8\xc6"}, {"法", "\xaa\x6b"}, {"律", "\xab\xdf"},
        {"刑", "\xa6\x44"}, {"來", "\xa8\xd3"}, {"去", "\xa5\x68"}, {"王", "\xa4\xfd"}, {"ㄅ", "\xa3\x74"},
        {"ㄆ", "\xa3\x75"}, {"ㄈ", "\xa3\x77"}, {"ㄉ", "\xa3\x78"}, {"ㄊ", "\xa3\x79"}, {"ㄋ", "\xa3\x7a"},
        {"ㄌ", "\xa3\x7b"}, {"ㄍ", "\xa3\x7c"}, {"ㄎ", "\xa3\x7d"}, {"ㄐ", "\xa3\xa1"}, {"ㄑ", "\xa3\xa2"},
        {"ㄓ", "\xa3\xa4"}, {"ㄔ", "\xa3\xa5"}, {"ㄕ", "\xa3\xa6"}, {"ㄖ", "\xa3\xa7"}, {"ㄗ", "\xa3\xa8"},
        {"ㄘ", "\xa3\xa9"}, {"ㄙ", "\xa3\xaa"}, {"ㄨ", "\xa3\xb9"}, {"ㄩ", "\xa3\xba"}, {"ㄛ", "\xa3\xac"},
        {"ㄜ", "\xa3\xad"}, {"ㄝ", "\xa3\xae"}, {"ㄞ", "\xa3\xaf"}, {"ㄟ", "\xa3\xb0"}, {"ㄠ", "\xa3\xb1"},
        {"ㄡ", "\xa3\xb2"}, {"ㄢ", "\xa3\xb3"}, {"ㄣ", "\xa3\xb4"}, {"ㄦ", "\xa3\xb7"}, {"ˉ", "\xa3\xbc"},
    };
    std::string out;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        if (lead < 0x80) {
            out += utf8[i++];
            continue;
        }
        const std::size_t len = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
        const std::string_view ch = utf8.substr(i, len);
        bool found = false;
        for (const auto& e : table)
            if (e.utf8 == ch) {
                out += e.big5;
                found = true;
                break;
            }
        if (!found)
            throw std::invalid_argument("character missing from the test table: " + std::string(ch));
        i += len;
    }
    return out;
}

} // namespace speechtest
