#pragma once
// The test window's scoring object: one Calculate object of the scoring module, created
// from its class id text through the automation layer and called by dispatch id. The
// window holds it for its whole life and lends it to the answer box. Texts are Big5 here
// and cross the automation boundary as UTF-16.

#include "platform/automation/Automation.h"

#include <QString>
#include <memory>
#include <string>
#include <string_view>

class ScoringClient
{
public:
    // The class id text of the Calculate class.
    static constexpr char16_t kClassIdText[] = u"{70A80946-0987-4FCC-B6C7-09490398733D}";

    // Converts the class id text and creates the object; nullptr when either fails (the
    // automation layer must be initialised on this thread).
    static std::unique_ptr<ScoringClient> create();

    void OnTextScore(std::string_view exam, std::string_view typed);
    int OnGetScore();
    int GetOverCount();
    int GetWrongCount();
    int GetLoseCount();
    int UnTypeWords();
    int GetUnTypePos();
    int OnGetWordCount(std::string_view text);
    // The marked answer, Big5.
    std::string GetRevisedAns();

private:
    explicit ScoringClient(platform::ComPtr<platform::IDispatch> object);
    int count(platform::DISPID dispId, std::initializer_list<platform::Variant> args = {});

    platform::ComPtr<platform::IDispatch> m_object;
};
