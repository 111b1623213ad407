#pragma once
// A scripted registry key and scripted dialogs for the start-up flow.

#include "shell/StartupFlow.h"

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

class FakeValuesSource : public InstalledValuesSource
{
public:
    // All four values present and decodable.
    static FakeValuesSource complete()
    {
        FakeValuesSource source;
        source.texts = {{"Connection", "scrambled"}, {"BuildDay", "2026/12/12"}};
        source.numbers = {{"CurVersion", 1}, {"CurRevision", 2}};
        return source;
    }

    bool openKey() override { return keyExists; }
    void closeKey() override { closed = true; }
    std::optional<std::string> readText(const char* name, std::size_t bufferSize) override
    {
        reads.emplace_back(name);
        const auto it = texts.find(name);
        if (it == texts.end() || it->second.size() + 1 > bufferSize) {
            return std::nullopt;
        }
        return it->second;
    }
    std::optional<std::uint32_t> readNumber(const char* name) override
    {
        reads.emplace_back(name);
        const auto it = numbers.find(name);
        if (it == numbers.end()) {
            return std::nullopt;
        }
        return it->second;
    }
    std::optional<std::string> decode(const std::string& scrambled) override
    {
        if (!decoderAvailable) {
            return std::nullopt;
        }
        return "decoded " + scrambled;
    }

    bool keyExists = true;
    bool decoderAvailable = true;
    std::map<std::string, std::string> texts;
    std::map<std::string, std::uint32_t> numbers;
    std::vector<std::string> reads;
    bool closed = false;
};

class FakeSteps : public FlowSteps
{
public:
    struct Setup
    {
        int result = 1;
        std::string serverTopicText;
        std::function<void()> whileOpen; // what the examinee does in the dialog
    };

    void showLoadFailure() override { events.push_back("load failure"); }
    void launchUpdater() override { events.push_back("updater"); }
    void runSplash() override { events.push_back("splash"); }
    int screenWidth() override { return width; }
    SetupOutcome runSetup() override
    {
        events.push_back("setup");
        Setup setup = setups.empty() ? Setup {2, {}, {}} : setups.front();
        if (!setups.empty()) {
            setups.pop_front();
        }
        if (setup.whileOpen) {
            setup.whileOpen();
        }
        return {setup.result, setup.serverTopicText};
    }
    void runTestWindow(bool big, const std::optional<std::string>& examText) override
    {
        events.push_back(big ? "test big" : "test");
        examTexts.push_back(examText);
        if (whileTesting) {
            whileTesting();
        }
    }
    int runReport() override
    {
        events.push_back("report");
        const int result = reports.empty() ? 2 : reports.front();
        if (!reports.empty()) {
            reports.pop_front();
        }
        return result;
    }

    int width = 800;
    std::deque<Setup> setups;
    std::deque<int> reports;
    std::function<void()> whileTesting;
    std::vector<std::string> events;
    std::vector<std::optional<std::string>> examTexts;
};
