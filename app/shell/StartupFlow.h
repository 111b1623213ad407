#pragma once
// The program's flow after start: read the installed values, set the start-up values,
// start the updater, show the splash, then run cycles of set-up dialog, test window and
// score report until the examinee leaves. The flow decides; the steps it runs (dialogs,
// the registry, the updater) come through the two interfaces below, so the decisions
// can run without a display.

#include <cstdint>
#include <optional>
#include <string>

// Where the installed values come from (the program's registry key and the scrambling
// component that decodes the stored connection text).
class InstalledValuesSource
{
public:
    virtual ~InstalledValuesSource() = default;

    virtual bool openKey() = 0;
    virtual void closeKey() = 0;
    // A text value as Big5 bytes; nothing when it is missing or does not fit `bufferSize`
    // bytes with its terminator.
    virtual std::optional<std::string> readText(const char* name, std::size_t bufferSize) = 0;
    // A 32-bit number value; nothing when it is missing or not a number.
    virtual std::optional<std::uint32_t> readNumber(const char* name) = 0;
    // The decoded form of a scrambled text; nothing when the component is unavailable.
    virtual std::optional<std::string> decode(const std::string& scrambled) = 0;
};

struct SetupOutcome
{
    int result = 0; // IDCANCEL ends the loop
    std::string serverTopicText; // Big5; empty in practice mode
};

// The dialogs and outside actions of the flow.
class FlowSteps
{
public:
    virtual ~FlowSteps() = default;

    virtual void showLoadFailure() = 0;
    virtual void launchUpdater() = 0;
    virtual void runSplash() = 0;
    virtual int screenWidth() = 0;
    virtual SetupOutcome runSetup() = 0;
    // `examText` is given in exam mode only.
    virtual void runTestWindow(bool big, const std::optional<std::string>& examText) = 0;
    virtual int runReport() = 0;
};

// Reads "Connection", "BuildDay", "CurVersion", "CurRevision" in this order into the
// current connection string and InstalledVersion. A value that is missing or too long
// stops the reading there. False on any failure, including an undecodable connection.
bool LoadInstalledValues(InstalledValuesSource& source);

// Sets TestOptions, ExamSession and RunCount to the values a process starts with.
void SetStartupValues();

class StartupFlow
{
public:
    StartupFlow(FlowSteps& steps, InstalledValuesSource& source, bool launchUpdater);

    // Runs the whole flow; the result closes the hidden main window: IDOK after the loop,
    // IDCANCEL after a load failure.
    int run();

    // Screens wider than this use the large test window.
    static constexpr int kWideScreenLimit = 800;

private:
    void runCycles(bool wide);

    FlowSteps& m_steps;
    InstalledValuesSource& m_source;
    bool m_launchUpdater;
    std::string m_carriedExamText; // the exam text reused by later cycles
};
