#include "report/ExamScoreHandler.h"

#include <utility>

namespace {

std::unique_ptr<ExamScoreHandler>& installed()
{
    static std::unique_ptr<ExamScoreHandler> handler;
    return handler;
}

} // namespace

ExamScoreHandler* examScoreHandler()
{
    return installed().get();
}

std::unique_ptr<ExamScoreHandler> SetExamScoreHandler(std::unique_ptr<ExamScoreHandler> handler)
{
    return std::exchange(installed(), std::move(handler));
}
