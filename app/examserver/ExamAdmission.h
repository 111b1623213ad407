#pragma once
// The exam admission without windows: sign-in with the identity checks and the version
// gate, the late upload of a pending score, the monthly limit with the period's test
// conditions, the topic draw, and the registration of a run. Each step opens its own
// connections on the current connection string and fills the process-wide records
// (ExamineeInfo, ExamSession, TestOptions). The login dialog and the load test drive the
// same class; questions and messages go through AdmissionPrompts.

#include "platform/ui/MessageBox.h"

#include <QString>
#include <cstdint>
#include <string>

namespace examdb {
class CDBConnection;
}

class AdmissionPrompts
{
public:
    virtual ~AdmissionPrompts() = default;
    // A message or question box; returns the button pressed (IDYES, IDNO, ...).
    virtual int Message(const QString& text, platform::MessageIcon icon, platform::MessageButtons buttons)
        = 0;
    // The identity confirmation; true when the examinee confirms.
    virtual bool Confirm() = 0;
};

class ExamAdmission
{
public:
    enum class Result
    {
        Admitted, // confirmed: the records and the topic are filled
        ToPractice, // the examinee chose practice mode
        Quit, // the examinee chose to leave the program
        StayOpen, // the login stays open with its fields
        LoginAgain, // the confirmation was declined: empty the fields, stay open
    };

    explicit ExamAdmission(AdmissionPrompts& prompts);

    // Full-width digits and Latin letters of a Big5 account turned into ASCII.
    static std::string NormaliseAccount(const std::string& big5);

    // The admission loop for an account and password as typed (Big5). Stores the
    // normalised account in ExamineeInfo.UserId.
    Result Run(const std::string& userId, const std::string& password);

    // The single steps (each false on failure; messages of their own as noted in the code).
    bool SignIn();
    bool LateUpload();
    bool LoadExamConditions();
    bool DrawTopic(std::string& topicText, bool& noTopic);
    bool DrawAnotherTopic(std::string& topicText, bool& noTopic);

    bool VersionRefused() const { return m_versionRefused; }
    bool LimitReached() const { return m_limitReached; }
    bool NoTopic() const { return m_noTopic; }
    const std::string& TopicText() const { return m_topicText; }

private:
    bool drawFromCandidates(std::string& topicText, bool& noTopic);
    // Reads the topic ExamSession.TopicNo names through `db`.
    bool readTopic(examdb::CDBConnection& db, std::string& topicText, bool& noTopic);
    int message(const char* utf8Text, platform::MessageIcon icon,
                platform::MessageButtons buttons = platform::MessageButtons::Ok);

    AdmissionPrompts& m_prompts;
    bool m_versionRefused = false;
    bool m_noTopic = false;
    bool m_limitReached = false;
    std::string m_topicText;
};

// Registration of one run: the score row with the pending score −1 (texts Big5).
bool RegisterExamRun(const std::string& userId, std::int32_t topicNo, const std::string& examDate,
                     const std::string& examMonth, const std::string& courtId);
// The id of the newest pending run of the account: 1 found, 0 no row, -1 query failed.
int QueryRegisteredRunId(const std::string& userId, std::int32_t& regId);
