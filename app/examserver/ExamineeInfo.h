#pragma once
// Who is tested, and the server side of the exams of this program run. Process-wide
// records that keep their values across the cycles of the test loop; a field whose read
// fails keeps its previous value. Texts are Big5. There is one of each per thread: the
// program uses them from its user-interface thread only, and the load test runs one exam
// visit per thread.

#include <cstdint>
#include <string>

struct ExamineeInfo
{
    std::string UserId;
    std::string Password;
    std::string Name;
    std::string Age;
    std::string CourtId;
    std::string CourtName;
    std::string UnitId;
    std::string DeptName;
    std::string UnitLetters;
    bool Excluded = false;
    std::string ExcludeFrom;
    std::string ExcludeTo;
};

ExamineeInfo& examineeInfo();
