#pragma once
// The one client of the scrambling component "Crypto.Encryption.1": the stored connection
// strings and the score files go through it. Texts are Big5 on both sides.
//
// The static Encode and Decode create the object by ProgID, make their one call and
// release it right after. A score file, whose forty-one texts are scrambled together, uses
// one ScramblingClient object for the whole file instead: it creates the component once
// and releases it (and leaves the automation layer) when it is destroyed.

#include "platform/automation/Interfaces.h"

#include <QString>
#include <string>

struct ScrambleResult
{
    bool ok = false;
    std::string text; // the encoded or decoded text (Big5), when ok
    QString error; // why the component could not be used, when not ok
};

class ScramblingClient
{
public:
    // Enters the automation layer on this thread and creates the component.
    ScramblingClient();
    ~ScramblingClient();
    ScramblingClient(const ScramblingClient&) = delete;
    ScramblingClient& operator=(const ScramblingClient&) = delete;

    // True when the component was created; otherwise Error() says why.
    bool IsReady() const { return m_component.get() != nullptr; }
    const QString& Error() const { return m_error; }

    // Scrambles a text into the component's digits.
    ScrambleResult encode(const std::string& plain) const;
    // Turns the component's digits back into the text (a text of fewer than four digits
    // decodes to an empty text).
    ScrambleResult decode(const std::string& scrambled) const;

    // One call each on a component created for it.
    static ScrambleResult Encode(const std::string& plain);
    static ScrambleResult Decode(const std::string& scrambled);

private:
    ScrambleResult call(platform::DISPID method, const std::string& text) const;

    bool m_entered = false;
    platform::ComPtr<platform::IDispatch> m_component;
    QString m_error;
};
