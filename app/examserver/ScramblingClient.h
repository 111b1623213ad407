#pragma once
// The one client of the scrambling component "Crypto.Encryption.1": the stored connection
// strings and the score files go through it. Each call creates the object by ProgID,
// makes the one call and releases it right after. Texts are Big5 on both sides.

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
    // Scrambles a text into the component's digits.
    static ScrambleResult Encode(const std::string& plain);
    // Turns the component's digits back into the text (a text of fewer than four digits
    // decodes to an empty text).
    static ScrambleResult Decode(const std::string& scrambled);
};
