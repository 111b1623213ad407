#pragma once
// The named statements the program sends to an exam database, each with its text for
// every dialect and its values bound in order. Texts take "?" where a value goes, so a
// statement's text never depends on what an account holds. Text values are Big5 bytes.
// Every statement returns the same column names in every dialect (read them through
// CADORecordset, which compares names without regard to letter case).
//
// Dates: `serverDate` is the server's date taken at sign-in, "YYYY/MM/DD"
// (FormatServerDate); statements that need the current time take the server's own.

#include "examserver/db/SqlStatement.h"

#include <cstdint>
#include <string_view>

namespace examdb {

// "YYYY/MM/DD" of a calendar time in the local time zone.
std::string FormatServerDate(std::int64_t calendarTime);
// Smallest topic size a draw accepts: (speed level + 2) × (time limit + 1) × 20.
std::int32_t TopicMinimumSize(int speechLevel, int examTimeSpan);

// Columns yyyy, m, dd, hh, mi, ss (ReadInt): the server's current date and time.
SqlStatement SQL_SERVER_TIME();
// Column age (ReadText): calendar years between the birth date and today.
SqlStatement SQL_AGE(std::string_view userId);
// Any row: an update exists for this client version.
SqlStatement SQL_LIVE_UPDATE(std::uint32_t curVersion, std::uint32_t curRevision);
// The account joined with its department and court: PWD, Description, Court_ID, Unit_ID,
// Dept_Name (ReadText), Status, SHWordsMgr (ReadInt).
SqlStatement SQL_ACCOUNT(std::string_view userId);
// Columns st, et (ReadText, "YYYY/MM/DD"): first day of the exclusion's first month and
// last day of its last month, when today lies strictly inside an exclusion period.
SqlStatement SQL_EXCLUSION(std::string_view serverDate, std::string_view courtId, std::string_view deptName,
                           std::string_view unitId);
// Column Court_Name (ReadText).
SqlStatement SQL_COURT(std::string_view courtId);
// Column UID (ReadText), one row per department row of the account.
SqlStatement SQL_UNIT_LETTERS(std::string_view userId);
// Rows of the account's runs still without a score; column Reg_ID (ReadLong).
SqlStatement SQL_PENDING_SCORE(std::string_view userId);
// Sets the score of a pending run.
SqlStatement SQL_SCORE_RESEND(std::int32_t score, std::string_view serverDate, std::int32_t regId);
// Columns YearMonth (ReadText), ExamLimit (ReadInt) of the current exam period.
SqlStatement SQL_EXAM_LIMIT(std::string_view serverDate);
// Column ExamCount (ReadInt): the account's runs in the exam month, pending or not.
SqlStatement SQL_EXAM_COUNT(std::string_view userId, std::string_view examMonth);
// The current exam period with its parameters: DISP_Words, DISP_Input, EXAM_Time,
// SPH_Speed, USER_Wait, USER_Hint, TYPE_Voice, Score_Detail (ReadInt), EXAM_TopicNo,
// Topic_Count and <letter>_TopicType per unit letter (ReadLong).
SqlStatement SQL_EXAM_PARAMETERS(std::string_view serverDate);
// Column TopicNO (ReadLong): topics larger than `minimumSize` that the account has not
// used in the server's current month; with unit letters, only the classes of the mask
// (bit 1 names starting with M, 2 with C, 4 with B).
SqlStatement SQL_TOPIC_CANDIDATES(std::int32_t minimumSize, std::string_view userId, bool hasUnitLetters,
                                  std::int32_t topicTypeMask);
// Columns TopicContent, TopicName (ReadText).
SqlStatement SQL_TOPIC(std::int32_t topicNo);
// Registers a run: the topic-use row and the score row (Score −1), all or nothing.
SqlStatement SQL_REGISTER_RUN(std::string_view userId, std::int32_t topicNo, std::string_view serverDate,
                              std::string_view examMonth, std::string_view courtId);
// Column RegID (ReadLong): the newest run of the account without a score.
SqlStatement SQL_REGISTERED_ID(std::string_view userId);
// Stores a run's score, rate (percent, two decimals), client address and version.
SqlStatement SQL_SCORE_UPLOAD(std::int32_t score, double correctRate, std::string_view clientIp,
                              std::int32_t curVersion, std::int32_t curRevision, std::int32_t regId);
// Column News_ID (ReadLong): the account's read pointer.
SqlStatement SQL_NEWS_POINTER(std::string_view userId);
// Announcements not expired, by Id: Title, Content, Url (ReadText), Id (ReadLong).
SqlStatement SQL_NEWS_ALL();
// The same, after the read pointer.
SqlStatement SQL_NEWS_AFTER(std::int32_t newsId);
SqlStatement SQL_NEWS_POINTER_INSERT(std::string_view userId, std::int32_t newsId);
SqlStatement SQL_NEWS_POINTER_UPDATE(std::int32_t newsId, std::string_view userId);

} // namespace examdb
