#include "setup/SetupExamServer.h"

#include "platform/ui/MessageBox.h"

namespace {

// Exam mode without an exam-server client: the login says so and the dialog stays in
// its present mode.
class NoExamServer final : public SetupExamServer
{
public:
    LoginOutcome RunServerLogin(QWidget*) override
    {
        platform::messageBox(QStringLiteral("此版本未安裝測驗伺服器連線功能，請使用練習模式。"),
                             QStringLiteral("Vellora"), platform::MessageIcon::Exclamation,
                             platform::MessageButtons::Ok);
        LoginOutcome outcome;
        outcome.result = platform::IDCANCEL;
        return outcome;
    }
    void RunAnnouncements(QWidget*) override { }
    DrawOutcome DrawAnotherTopic(const std::string&) override { return {}; }
    bool RegisterRun(const RunRegistration&) override { return false; }
    RegisteredId QueryRegisteredId() override { return {}; }
};

std::unique_ptr<SetupExamServer>& installed()
{
    static std::unique_ptr<SetupExamServer> server = std::make_unique<NoExamServer>();
    return server;
}

} // namespace

SetupExamServer& setupExamServer()
{
    return *installed();
}

std::unique_ptr<SetupExamServer> setSetupExamServer(std::unique_ptr<SetupExamServer> server)
{
    if (!server) {
        server = std::make_unique<NoExamServer>();
    }
    return std::exchange(installed(), std::move(server));
}
