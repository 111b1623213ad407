#pragma once
// The engine's messages for command-line tools: printed on the terminal instead of being
// shown in message boxes, and a retry is never offered.

#include "speech/readings/win_s2p.h"

#include <QString>
#include <cstdio>

namespace speech {

class ConsolePrompter : public s2pPrompter
{
public:
    void notice(int, const QString& text) override
    {
        std::fprintf(stderr, "%s\n", text.toUtf8().constData());
    }
    bool retry(int, const QString& text) override
    {
        std::fprintf(stderr, "%s\n", text.toUtf8().constData());
        return false;
    }
};

} // namespace speech
