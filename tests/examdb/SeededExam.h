#pragma once
// A small exam database every statement has something to find in:
//   courts TPD 臺灣臺北地方法院, KSD 臺灣高雄地方法院
//   a001 許功蓋 (password pw1, born 1980-05-01, live speed on) at TPD, units V1 民事庭 and
//        H2 刑事庭; b002 王小明 (pw2) at KSD, unit E1 執行處, disabled
//   exclusion of TPD 民事庭 V1 from 2011-03-15 to 2011-05-10
//   parameter group 1 (EXAM_Count 3, EXAM_Time 10, SPH_Speed 5, USER_Wait −1, Topic_Count 2,
//        V_TopicType 3, H_TopicType 4) for the period "100年04月", 2011-03-20 to 2011-04-20
//   topics 1 M001, 2 C002, 3 B003 (2000 bytes each), 4 M004 (100 bytes)
//   announcements 1 (expired), 2 and 3 (current); a001 has read up to 2
//   updates from 1.0 to 1.1 and 1.2
//   a001's runs: topic 2 registered today (pending, `pendingRegId`), topic 3 registered
//        2010-01-05 and scored 50 (`scoredRegId`), both in month "100年04月"

#include "TestDatabase.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace examdb::test {

inline constexpr const char* kExamMonthUtf8 = "100年04月";

struct SeededExam
{
    std::unique_ptr<TestDatabase> db;
    std::int32_t pendingRegId = 0;
    std::int32_t scoredRegId = 0;
};

// Builds the database; on failure returns nothing and says why.
std::optional<SeededExam> seedExam(SqlDialect dialect, std::string* why);

// Big5 bytes of a UTF-8 literal.
std::string b5(std::string_view utf8);

} // namespace examdb::test
