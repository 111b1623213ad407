#pragma once
// The server side of the exams taken in this program run (process-wide).

#include <cstdint>
#include <string>

struct ExamSession
{
    std::int64_t ServerTime = 0; // calendar time of the server at sign-in
    std::string ExamMonth; // Big5
    std::int32_t ExamsLeft = 0;
    std::int32_t RegId = 0;
    std::int32_t TopicNo = 0;
    std::int32_t TopicCount = 0;
    std::int32_t TopicTypeMask = 0;
};

ExamSession& examSession();
