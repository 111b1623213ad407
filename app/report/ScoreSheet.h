#pragma once
// The score sheet: the plain-text summary of one run that the report shows, prints,
// saves and stores in the score file. Big5 text with CR LF line ends.

#include "report/SheetPages.h" // PrintHeading: the printed pages' heading

#include <QString>
#include <cstdint>
#include <string>

struct ExamineeInfo;
struct ScoreTally;
struct TestOptions;

// The sheet of the run in `tally` under `options`, for `examinee` (whose age and account
// appear in exam mode only).
std::string BuildScoreSheet(const ScoreTally& tally, const TestOptions& options,
                            const ExamineeInfo& examinee);

// "測驗日期　：2024 年 05 月 12 日  下午 02:30:00\r\n" in UTF-8, local time. The morning
// and afternoon words are always 上午 and 下午, whatever the system's language.
std::string SheetDateLine(std::int64_t startTime);
