#include "examserver/ExamAdmission.h"

#include "examserver/ConnectionString.h"
#include "examserver/ExamSession.h"
#include "examserver/ExamineeInfo.h"
#include "examserver/InstalledVersion.h"
#include "examserver/ScoreFile.h"
#include "examserver/db/CDBConnection.h"
#include "examserver/db/ExamStatements.h"
#include "platform/Cp950.h"
#include "platform/Random.h"
#include "setup/TestOptions.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QTime>

using platform::MessageButtons;
using platform::MessageIcon;

namespace {

// Full-width form → ASCII, for the second byte range of one lead byte.
struct FullWidthRange
{
    unsigned char lead;
    unsigned char first;
    unsigned char last;
    char ascii;
};

constexpr FullWidthRange kFullWidth[] = {
    {0xA2, 0xAF, 0xB8, '0'},
    {0xA2, 0xCF, 0xE8, 'A'},
    {0xA2, 0xE9, 0xFE, 'a'},
    {0xA3, 0x40, 0x43, 'w'},
};

std::string serverDate()
{
    return examdb::FormatServerDate(examSession().ServerTime);
}

// Reads one number column, keeping `value` when the read fails.
int readInt(examdb::CADORecordset& rows, const char* column, int value)
{
    rows.ReadInt(column, value);
    return value;
}

} // namespace

ExamAdmission::ExamAdmission(AdmissionPrompts& prompts)
    : m_prompts(prompts)
{ }

int ExamAdmission::message(const char* utf8Text, MessageIcon icon, MessageButtons buttons)
{
    return m_prompts.Message(QString::fromUtf8(utf8Text), icon, buttons);
}

std::string ExamAdmission::NormaliseAccount(const std::string& big5)
{
    std::string out;
    out.reserve(big5.size());
    for (std::size_t i = 0; i < big5.size(); ++i) {
        const auto lead = static_cast<unsigned char>(big5[i]);
        if (lead < 0xA1 || i + 1 >= big5.size()) {
            out += big5[i];
            continue;
        }
        const auto trail = static_cast<unsigned char>(big5[i + 1]);
        bool replaced = false;
        for (const FullWidthRange& range : kFullWidth) {
            if (lead == range.lead && trail >= range.first && trail <= range.last) {
                out += static_cast<char>(range.ascii + (trail - range.first));
                replaced = true;
                break;
            }
        }
        if (!replaced) {
            out.append(big5, i, 2);
        }
        ++i;
    }
    return out;
}

ExamAdmission::Result ExamAdmission::Run(const std::string& userId, const std::string& password)
{
    ExamineeInfo& info = examineeInfo();
    info.UserId = NormaliseAccount(userId);
    info.Password = password;
    for (;;) {
        if (!SignIn()) {
            const char* text = m_versionRefused
                ? "無法與伺服器建立連線，\n請問您要轉換成練習模式嗎？\n\n按「是」轉成練習模式\n按「否」重試連"
                  "線\n"
                  "按「取消」回到前一個畫面"
                : "無法與伺服器建立連線，\n可能是您的帳號或密碼錯誤或未接股，也可能是伺服器端發生錯誤。\n"
                  "請問您要轉換成練習模式嗎？\n\n按「是」轉成練習模式\n按「否」重試連線\n按「取消」回到前一個"
                  "畫面";
            const int answer = message(text, MessageIcon::Exclamation, MessageButtons::YesNoCancel);
            if (answer == platform::IDYES) {
                return Result::ToPractice;
            }
            if (answer == platform::IDNO) {
                continue;
            }
            return Result::StayOpen;
        }
        if (!LateUpload()) {
            if (message("無法傳送舊成績單，\n請問您要重新傳送嗎？\n\n按「是」重新傳送\n按「否」離開程式\n",
                        MessageIcon::Exclamation, MessageButtons::YesNo)
                == platform::IDYES) {
                continue;
            }
            return Result::Quit;
        }
        if (!LoadExamConditions()) {
            if (m_limitReached) {
                return message("您已達到或超出本月測試次數上限，\n請問您要轉練習嗎？\n\n按「是」轉練習\n"
                               "按「否」離開程式\n",
                               MessageIcon::Exclamation, MessageButtons::YesNo)
                        == platform::IDYES
                    ? Result::ToPractice
                    : Result::Quit;
            }
            if (message("無法接收伺服器端的參數設定，\n請問您要重新接收嗎？\n\n按「是」重新接收\n按「否」離開"
                        "程式\n",
                        MessageIcon::Exclamation, MessageButtons::YesNo)
                == platform::IDYES) {
                continue;
            }
            return Result::Quit;
        }
        if (!DrawTopic(m_topicText, m_noTopic)) {
            if (m_noTopic) {
                return message("伺服器沒有合適的題庫可以選取，\n請問您要轉換成練習模式嗎？\n\n"
                               "按「是」轉換成練習模式\n按「否」離開程式\n",
                               MessageIcon::Exclamation, MessageButtons::YesNo)
                        == platform::IDYES
                    ? Result::ToPractice
                    : Result::Quit;
            }
            if (message("無法讀取測驗題目，\n請問您要重新讀取嗎？\n\n按「是」重新讀取\n按「否」離開程式\n",
                        MessageIcon::Exclamation, MessageButtons::YesNo)
                == platform::IDYES) {
                continue;
            }
            return Result::Quit;
        }
        return m_prompts.Confirm() ? Result::Admitted : Result::LoginAgain;
    }
}

bool ExamAdmission::SignIn()
{
    ExamineeInfo& info = examineeInfo();
    ExamSession& session = examSession();
    examdb::CDBConnection db(currentConnectionString());
    examdb::CADORecordset rows;

    // A1: the server's clock gives the date every later statement uses.
    if (!db.RunQuery(examdb::SQL_SERVER_TIME(), rows) || rows.AtEnd()) {
        return false;
    }
    const QDate day(readInt(rows, "yyyy", 0), readInt(rows, "m", 0), readInt(rows, "dd", 0));
    const QTime time(readInt(rows, "hh", 0), readInt(rows, "mi", 0), readInt(rows, "ss", 0));
    if (!day.isValid() || !time.isValid()) {
        return false;
    }
    session.ServerTime = QDateTime(day, time).toSecsSinceEpoch();

    // A2
    if (!db.RunQuery(examdb::SQL_AGE(info.UserId), rows)) {
        return false;
    }
    if (!rows.AtEnd()) {
        rows.ReadText("age", info.Age);
    }

    // A3: an outdated client is refused whatever account was typed.
    if (!db.RunQuery(examdb::SQL_LIVE_UPDATE(installedVersion().CurVersion, installedVersion().CurRevision),
                     rows)) {
        return false;
    }
    if (!rows.AtEnd()) {
        message("您目前系統版本不是最新版，請執行更新程式或洽詢系統管理人員後，再登入本系統。",
                MessageIcon::Exclamation);
        m_versionRefused = true;
        return false;
    }

    // A4-A7
    if (!db.RunQuery(examdb::SQL_ACCOUNT(info.UserId), rows) || rows.AtEnd()) {
        return false;
    }
    std::string password;
    if (!rows.ReadText("PWD", password) || password != info.Password) {
        return false;
    }
    // An account whose status cannot be read is not let in.
    int status = 1;
    rows.ReadInt("Status", status);
    if (status != 0) {
        message("抱歉，您的帳號已被停用。", MessageIcon::Exclamation);
        return false;
    }
    rows.ReadText("Description", info.Name);
    rows.ReadText("Court_ID", info.CourtId);
    rows.ReadText("Unit_ID", info.UnitId);
    rows.ReadText("Dept_Name", info.DeptName);
    int showSpeed = testOptions().ShowSpeed ? 1 : 0;
    const bool speedRead = rows.ReadInt("SHWordsMgr", showSpeed);

    // A8: the exclusion runs on a connection of its own.
    {
        examdb::CDBConnection exclusionDb(currentConnectionString());
        examdb::CADORecordset exclusion;
        info.Excluded = false;
        if (exclusionDb.RunQuery(
                examdb::SQL_EXCLUSION(serverDate(), info.CourtId, info.DeptName, info.UnitId), exclusion)
            && !exclusion.AtEnd()) {
            info.Excluded = true;
            exclusion.ReadText("st", info.ExcludeFrom);
            exclusion.ReadText("et", info.ExcludeTo);
        }
    }

    // A9
    if (speedRead) {
        testOptions().ShowSpeed = showSpeed != 0;
    }

    // A10
    if (db.RunQuery(examdb::SQL_COURT(info.CourtId), rows) && !rows.AtEnd()) {
        rows.ReadText("Court_Name", info.CourtName);
    } else {
        message("抱歉，無法取得您的法院名稱與法庭名稱。", MessageIcon::Exclamation);
    }

    // A11
    if (db.RunQuery(examdb::SQL_UNIT_LETTERS(info.UserId), rows) && !rows.AtEnd()) {
        info.UnitLetters.clear();
        for (rows.MoveFirst(); !rows.AtEnd(); rows.MoveNext()) {
            std::string letter;
            rows.ReadText("UID", letter);
            info.UnitLetters += letter;
        }
    } else {
        info.UnitLetters = "VHEA";
    }
    return true;
}

bool ExamAdmission::LateUpload()
{
    examdb::CDBConnection db(currentConnectionString());
    examdb::CADORecordset rows;
    // A count that cannot be taken is a failure: a pending score may exist.
    if (!db.RunQuery(examdb::SQL_PENDING_SCORE(examineeInfo().UserId), rows)) {
        return false;
    }
    if (rows.RowCount() >= 2) {
        message("伺服器端記錄發生錯誤，\n請聯絡系統管理員。", MessageIcon::Exclamation);
        return false;
    }
    if (rows.RowCount() == 0) {
        return true;
    }
    std::int32_t pending = 0;
    if (!rows.ReadLong("Reg_ID", pending)) {
        return false;
    }
    const QString path = ScoreFilePath(QDir::currentPath(), pending);
    std::int32_t score = 0;
    switch (ReadScoreFile(path, pending, score)) {
        case ScoreFileStatus::Missing:
            message("您缺少了上次測驗的成績記錄檔，\n請回報系統管理員處理。", MessageIcon::Exclamation);
            return false;
        case ScoreFileStatus::ComponentFailed:
            message("系統內部發生錯誤，無法讀取資料！", MessageIcon::Stop);
            return false;
        case ScoreFileStatus::Unreadable:
            message("成績檔內資料讀取發生錯誤，\n無法上傳此成績檔。", MessageIcon::Exclamation);
            return false;
        case ScoreFileStatus::Mismatch:
            message("成績檔內資料與伺服器端不相符，\n無法上傳此成績檔。", MessageIcon::Exclamation);
            return false;
        case ScoreFileStatus::Ok:
            break;
    }
    examdb::CDBConnection uploadDb(currentConnectionString());
    examdb::CADORecordset now;
    bool sent = uploadDb.RunQuery(examdb::SQL_SERVER_TIME(), now) && !now.AtEnd();
    if (sent) {
        const QDate today(readInt(now, "yyyy", 0), readInt(now, "m", 0), readInt(now, "dd", 0));
        sent = today.isValid()
            && uploadDb.RunStatement(examdb::SQL_SCORE_RESEND(
                score, today.toString(QStringLiteral("yyyy/MM/dd")).toStdString(), pending));
    }
    if (!sent) {
        message("與伺服器連線發生問題，\n成績上傳失敗。", MessageIcon::Exclamation);
        return false;
    }
    MarkScoreFileUploaded(path);
    message("上傳成績成功。", MessageIcon::None);
    return true;
}

bool ExamAdmission::LoadExamConditions()
{
    m_limitReached = false;
    ExamineeInfo& info = examineeInfo();
    ExamSession& session = examSession();
    examdb::CDBConnection db(currentConnectionString());
    examdb::CADORecordset rows;

    // No period covering today gives no row: treated as conditions not received.
    if (!db.RunQuery(examdb::SQL_EXAM_LIMIT(serverDate()), rows) || rows.AtEnd()) {
        return false;
    }
    int limit = 0;
    rows.ReadText("YearMonth", session.ExamMonth);
    if (!rows.ReadInt("ExamLimit", limit)) {
        return false;
    }
    if (!db.RunQuery(examdb::SQL_EXAM_COUNT(info.UserId, session.ExamMonth), rows) || rows.AtEnd()) {
        return false;
    }
    int count = 0;
    if (!rows.ReadInt("ExamCount", count)) {
        return false;
    }
    if (count >= limit) {
        m_limitReached = true;
        return false;
    }
    session.ExamsLeft = limit - count;

    if (!db.RunQuery(examdb::SQL_EXAM_PARAMETERS(serverDate()), rows) || rows.AtEnd()) {
        return false;
    }
    TestOptions& o = testOptions();
    o.Mode = 2;
    o.ExamFileOpen = 0;
    // Each condition: a valid server value is final; an invalid one leaves the option to
    // the examinee with a default.
    const auto condition = [&rows](const char* column, int& field, int& open, bool valid(int), int fallback) {
        int value = -1;
        const bool read = rows.ReadInt(column, value);
        const bool ok = read && valid(value);
        field = ok ? value : fallback;
        open = ok ? 0 : 1;
        return ok ? value : -1;
    };
    condition(
        "DISP_Words", o.ShowTextFlag, o.ShowOpen, [](int v) { return v >= 1 && v <= 3; }, 2);
    condition(
        "DISP_Input", o.ShowInputFlag, o.ReportOpen, [](int v) { return v == 1 || v == 2; }, 2);
    const int examTime = condition(
        "EXAM_Time", o.ExamTimeSpan, o.TimeOpen, [](int v) { return v >= 0 && v <= 30; }, 5);
    o.CustomTime = (examTime < 0 || examTime == 0 || examTime == 5 || examTime == 10) ? 3 : examTime;
    condition(
        "SPH_Speed", o.SpeechLevel, o.SpeedOpen, [](int v) { return v >= 0 && v <= 8; }, 5);
    int wait = 1;
    condition(
        "USER_Wait", wait, o.WaitUserOpen, [](int v) { return v != -1; }, 1);
    o.WaitUser = wait != 0;
    o.Ding = readInt(rows, "USER_Hint", -1) != 0;
    int voice = 'w';
    condition(
        "TYPE_Voice", voice, o.VoiceTypeOpen, [](int v) { return v == 'm' || v == 'w'; }, 'w');
    o.VoiceType = static_cast<char>(voice);
    o.ScoreDetail = readInt(rows, "Score_Detail", -1) != 0;

    rows.ReadLong("EXAM_TopicNo", session.TopicNo);
    rows.ReadLong("Topic_Count", session.TopicCount);
    std::int32_t mask = 0;
    for (const char letter : info.UnitLetters) {
        std::int32_t bits = 0;
        if (rows.ReadLong(std::string(1, letter) + "_TopicType", bits)) {
            mask |= bits;
        }
    }
    session.TopicTypeMask = mask;
    return true;
}

bool ExamAdmission::DrawTopic(std::string& topicText, bool& noTopic)
{
    topicText.clear();
    if (examSession().TopicNo == 0) {
        return drawFromCandidates(topicText, noTopic);
    }
    examdb::CDBConnection db(currentConnectionString());
    return readTopic(db, topicText, noTopic);
}

bool ExamAdmission::readTopic(examdb::CDBConnection& db, std::string& topicText, bool& noTopic)
{
    examdb::CADORecordset rows;
    if (!db.RunQuery(examdb::SQL_TOPIC(examSession().TopicNo), rows)) {
        return false;
    }
    if (rows.AtEnd()) {
        noTopic = true;
        return false;
    }
    std::string name;
    rows.ReadText("TopicContent", topicText);
    rows.ReadText("TopicName", name);
    testOptions().TopicPath = platform::fromCp950(name);
    return true;
}

bool ExamAdmission::drawFromCandidates(std::string& topicText, bool& noTopic)
{
    const ExamineeInfo& info = examineeInfo();
    ExamSession& session = examSession();
    const TestOptions& o = testOptions();
    // Units whose classes allow none of the three topic classes have nothing to draw;
    // the statement needs at least one class in its clause.
    const bool hasUnits = !info.UnitLetters.empty();
    if (hasUnits && (session.TopicTypeMask & 7) == 0) {
        noTopic = true;
        return false;
    }
    examdb::CDBConnection db(currentConnectionString());
    examdb::CADORecordset rows;
    if (!db.RunQuery(examdb::SQL_TOPIC_CANDIDATES(examdb::TopicMinimumSize(o.SpeechLevel, o.ExamTimeSpan),
                                                  info.UserId, hasUnits, session.TopicTypeMask),
                     rows)) {
        return false;
    }
    const unsigned n = rows.RowCount();
    if (n == 0) {
        noTopic = true;
        return false;
    }
    const unsigned k = static_cast<unsigned>(platform::nextRandom()) % n;
    rows.MoveFirst();
    for (unsigned i = 0; i < k; ++i) {
        rows.MoveNext();
    }
    if (!rows.ReadLong("TopicNO", session.TopicNo)) {
        return false;
    }
    // The drawn topic is read on the draw's own connection, not on a second one.
    return readTopic(db, topicText, noTopic);
}

bool ExamAdmission::DrawAnotherTopic(std::string& topicText, bool& noTopic)
{
    topicText.clear();
    ExamSession& session = examSession();
    const TestOptions& o = testOptions();
    if (session.TopicNo == 0 || o.ExamTimeSpan == 0 || o.SpeechLevel == 0) {
        return false;
    }
    session.TopicNo = 0;
    return drawFromCandidates(topicText, noTopic);
}

bool RegisterExamRun(const std::string& userId, std::int32_t topicNo, const std::string& examDate,
                     const std::string& examMonth, const std::string& courtId)
{
    examdb::CDBConnection db(currentConnectionString());
    return db.RunStatement(examdb::SQL_REGISTER_RUN(userId, topicNo, examDate, examMonth, courtId));
}

int QueryRegisteredRunId(const std::string& userId, std::int32_t& regId)
{
    examdb::CDBConnection db(currentConnectionString());
    examdb::CADORecordset rows;
    if (!db.RunQuery(examdb::SQL_REGISTERED_ID(userId), rows)) {
        return -1;
    }
    if (rows.AtEnd()) {
        return 0;
    }
    return rows.ReadLong("RegID", regId) ? 1 : -1;
}
