#pragma once
// The scrambled score file of an exam run ("<folder>/<RegId>.rpt"): one INI section whose
// name, keys and values all pass through the scrambling component. It is written when the
// report of a run opens, stays read-only until the score has reached the server, and lets
// the next login upload a score the server never received.

#include <QString>
#include <array>
#include <cstdint>
#include <string>

inline constexpr std::size_t kScoreFileKeyCount = 20;

// The keys in file order (UTF-8).
const std::array<const char*, kScoreFileKeyCount>& ScoreFileKeys();

// Index of the keys the reader uses.
inline constexpr std::size_t kScorePasswordKey = 2;
inline constexpr std::size_t kScoreRegIdKey = 4;
inline constexpr std::size_t kScoreSpeedKey = 14;

// Stored under the password key instead of the password: the file lies in the working
// folder of a shared computer, and its scrambling is no protection. Readers only need a
// value to be present.
inline constexpr char kPasswordMarker[] = "********";

// "<folder>/<regId>.rpt".
QString ScoreFilePath(const QString& folder, std::int32_t regId);

// Writes the values (Big5, in key order) as the scrambled file, replacing a file of the
// same name even when it is read-only, and leaves it read-only. Never leaves a half
// written file: the text goes to a temporary file renamed over the name. False, with a
// reason, when the component cannot be used or the file cannot be written.
bool WriteScoreFile(const QString& path, const std::array<std::string, kScoreFileKeyCount>& values,
                    QString* why = nullptr);

enum class ScoreFileStatus
{
    Ok,
    Missing, // no file of that name
    ComponentFailed, // the scrambling component cannot be used
    Unreadable, // a value is missing or empty (damaged or emptied file)
    Mismatch, // the file belongs to another run
};

// Reads the score of the run `regId` from its file: every value must be present and the
// registration number must match. `score` is the typing speed, 0 when outside 0..300.
ScoreFileStatus ReadScoreFile(const QString& path, std::int32_t regId, std::int32_t& score);

// Gives the file normal attributes again after its score reached the server (a missing
// file is left missing).
void MarkScoreFileUploaded(const QString& path);

// The address the server records for this computer: the first IPv4 address of an
// interface that is up and not loopback; the loopback address when there is none.
std::string ClientAddress();

// One upload attempt of a run's score on a fresh connection of the current connection
// string; true when the server took it.
bool UploadScoreOnce(std::int64_t score, float rate, std::int32_t regId);
