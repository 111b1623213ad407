#include "examserver/ConnectionString.h"
#include "examserver/ExamSession.h"
#include "examserver/ExamineeInfo.h"

#include <algorithm>

ExamineeInfo& examineeInfo()
{
    thread_local ExamineeInfo info;
    return info;
}

ExamSession& examSession()
{
    thread_local ExamSession session;
    return session;
}

namespace {

std::string& connectionStringBuffer()
{
    thread_local std::string text;
    return text;
}

} // namespace

const std::string& currentConnectionString()
{
    return connectionStringBuffer();
}

void setCurrentConnectionString(std::string_view text)
{
    // Text ends at its first NUL, as in a C buffer.
    text = text.substr(0, std::min(text.find('\0'), text.size()));
    if (text.size() > kConnectionStringMax) {
        std::size_t keep = kConnectionStringMax;
        // Never keep half of a two-byte Big5 character: count the lead bytes before the cut.
        std::size_t i = 0;
        while (i < keep) {
            const auto byte = static_cast<unsigned char>(text[i]);
            i += (byte >= 0x81 && byte <= 0xFE) ? 2 : 1;
        }
        if (i > keep) {
            keep = i - 2;
        }
        text = text.substr(0, keep);
    }
    connectionStringBuffer().assign(text);
}
