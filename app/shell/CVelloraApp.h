#pragma once
// The program's start: one copy per user, the hidden main window with the flow, the end.

#include <QStringList>

class CVelloraApp
{
public:
    // Name of the per-user single-instance lock.
    static constexpr char kInstanceName[] = "MVVelloraMutex";

    // Runs the program; the process's exit status.
    int InitInstance(int& argc, char** argv);
};
