// One QCoreApplication for the logic tests: the SQL driver is a plug-in.
#include <QCoreApplication>
#include <gtest/gtest.h>
#include <memory>

namespace {

class CoreApplicationEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        static int argc = 1;
        static char name[] = "history-logic-tests";
        static char* argv[] = {name, nullptr};
        m_app = std::make_unique<QCoreApplication>(argc, argv);
    }
    void TearDown() override { m_app.reset(); }

private:
    std::unique_ptr<QCoreApplication> m_app;
};

const auto* const environment = ::testing::AddGlobalTestEnvironment(new CoreApplicationEnvironment);

} // namespace
