#pragma once
// What the set-up dialog asks of the exam server in exam mode: the server login with its
// admission, the announcements, the second topic draw and the registration of a run.
// The exam-server work provides the implementation and installs it once at start-up
// with setSetupExamServer(); until then the dialog uses one that says exam mode is not
// available. Dialogs never run statements themselves: each call below is one operation.

#include <QString>
#include <cstdint>
#include <memory>
#include <string>

class QWidget;

class SetupExamServer
{
public:
    virtual ~SetupExamServer() = default;

    struct LoginOutcome
    {
        int result = 0; // IDOK: signed in and admitted; IDCANCEL otherwise
        bool toPractice = false; // on IDCANCEL: switch to practice mode
        bool quit = false; // on IDCANCEL: end the program
        std::string topicText; // on IDOK: the exam text drawn by the admission (Big5)
    };
    // Runs the server login dialog modally over `parent`. On IDOK it has filled
    // ExamineeInfo, ExamSession and the exam conditions of TestOptions.
    virtual LoginOutcome RunServerLogin(QWidget* parent) = 0;

    // Shows the announcements of the examinee's court modally over `parent`.
    virtual void RunAnnouncements(QWidget* parent) = 0;

    struct DrawOutcome
    {
        bool ok = false;
        bool noTopic = false; // on failure: the server holds no topic to draw
        std::string topicText; // on success: the new exam text (Big5)
    };
    // Draws another topic of the exam conditions, replacing `topicText`; sets
    // ExamSession.TopicNo.
    virtual DrawOutcome DrawAnotherTopic(const std::string& topicText) = 0;

    // The values one run is registered with (texts Big5).
    struct RunRegistration
    {
        std::string UserId;
        std::int32_t TopicNo = 0;
        std::string ExamDate; // the server's date, "YYYY/MM/DD"
        std::string ExamMonth;
        std::string CourtId;
    };
    // Inserts the run's score row with the score -1; false when the statement fails.
    virtual bool RegisterRun(const RunRegistration& run) = 0;

    enum class RegisteredIdStatus
    {
        Found,
        NoRow,
        QueryFailed,
    };
    struct RegisteredId
    {
        RegisteredIdStatus status = RegisteredIdStatus::QueryFailed;
        std::int32_t regId = 0;
    };
    // The id of the row RegisterRun inserted.
    virtual RegisteredId QueryRegisteredId() = 0;
};

// The installed implementation (never null).
SetupExamServer& setupExamServer();
// Installs an implementation for the rest of the process (or, with null, the one that
// says exam mode is not available); returns the previous one.
std::unique_ptr<SetupExamServer> setSetupExamServer(std::unique_ptr<SetupExamServer> server);
