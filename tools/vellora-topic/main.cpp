// vellora-topic: the topic checker and converter for the people who write topics.

#include "TopicConversion.h"
#include "TopicReport.h"
#include "scoring/Comparison.h"
#include "session/text/TopicFile.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fs = std::filesystem;
using session::DictationWindowKind;

namespace {

// These are the exit statuses the help text lists. A failed file or requirement gives kBadInput.
constexpr int kOk = 0;
constexpr int kBadInput = 1;
constexpr int kUsage = 2;

constexpr const char* kHelp = R"(Usage:
  vellora-topic check [OPTIONS] TOPIC.txt...
  vellora-topic convert [--require MINUTES:LEVEL] SOURCE TOPIC.txt
  vellora-topic --help

check    Reads Big5 topic files as the program does and prints, in UTF-8, the
         sentences the standard and the large test window cut from them (each
         normalised, with a "spoken:" line where the text handed to the speech
         engine differs), the counted characters of each sentence and of the
         whole text, and for every speed level whether the file passes the size
         rules at 5 and 10 minutes and the longest custom limit it passes.
         A file with bytes that are no Big5 text is reported and fails.
convert  Turns a UTF-8 text into a Big5 topic file with CR LF line ends. Every
         character that code page 950 cannot hold is reported with its line and
         column, and then nothing is written.

Options:
  --window standard|large|both   windows whose sentences are listed (default both)
  --summary                      leave out the sentence listings
  --require MINUTES:LEVEL        fail unless the file passes all three size rules
                                 for that time limit and speed level (e.g. 10:15)
  -h, --help                     show this help

Exit status: 0 success, 1 bad input or a failed requirement, 2 wrong usage.
)";

// A parsed --require value, bounded by parseRequirement to 0–30 minutes and levels 0–16.
struct Requirement
{
    int minutes = 0;
    int level = 0;
};

// Both windows are listed unless --window narrows them. convert parses the same options but uses
// only require and files.
struct Options
{
    bool standard = true;
    bool large = true;
    bool summary = false;
    std::optional<Requirement> require;
    std::vector<std::string> files;
};

// The whole file as bytes, or nothing when it cannot be read.
std::optional<std::string> readAll(const std::string& path)
{
    // The deleter closes the FILE on every return path, including the read-error one.
    struct Closer
    {
        void operator()(std::FILE* file) const { std::fclose(file); }
    };
    const std::unique_ptr<std::FILE, Closer> file(std::fopen(path.c_str(), "rb"));
    if (!file)
        return std::nullopt;
    std::string bytes;
    char buffer[65536];
    std::size_t got = 0;
    // fread returns 0 both at end of file and on error, so ferror tells them apart and a read
    // error gives nullopt instead of a short result.
    while ((got = std::fread(buffer, 1, sizeof buffer, file.get())) > 0)
        bytes.append(buffer, got);
    if (std::ferror(file.get()))
        return std::nullopt;
    return bytes;
}

// Prints the message and a pointer to --help on standard error and returns the usage status, so
// callers can return it directly.
int usageError(const std::string& message)
{
    std::cerr << "vellora-topic: " << message << "\nTry 'vellora-topic --help'.\n";
    return kUsage;
}

// Splits at the first colon and requires each side to be a whole integer: "10:15" gives 10 minutes
// at level 15, while "10:15x" fails because stoi stops after 2 of the 3 characters. A missing
// side, a non-number or a value outside int makes stoi throw; that is caught and also gives
// nullopt.
std::optional<Requirement> parseRequirement(std::string_view text)
{
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos)
        return std::nullopt;
    try {
        std::size_t used = 0;
        const std::string minutes(text.substr(0, colon));
        const std::string level(text.substr(colon + 1));
        Requirement requirement;
        requirement.minutes = std::stoi(minutes, &used);
        if (used != minutes.size())
            return std::nullopt;
        requirement.level = std::stoi(level, &used);
        if (used != level.size())
            return std::nullopt;
        // Zero minutes is accepted; the bounds are the ones the usage message names.
        if (requirement.minutes < 0 || requirement.minutes > 30 || requirement.level < 0
            || requirement.level > 16)
            return std::nullopt;
        return requirement;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Parses the options shared by both commands; returns an exit status on error.
std::optional<int> parseOptions(const std::vector<std::string>& args, Options& options)
{
    // Options and file names may come in any order, and a later --window or --require replaces an
    // earlier one. A lone "-" counts as a file name.
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--window" || arg == "--require") {
            if (i + 1 >= args.size())
                return usageError(arg + " needs a value");
            const std::string& value = args[++i];
            if (arg == "--window") {
                if (value == "standard" || value == "large" || value == "both") {
                    // "both" keeps both flags set, "standard" clears large and "large" clears
                    // standard.
                    options.standard = value != "large";
                    options.large = value != "standard";
                } else {
                    return usageError("--window takes standard, large or both, not '" + value + "'");
                }
            } else {
                options.require = parseRequirement(value);
                if (!options.require)
                    return usageError("--require takes MINUTES:LEVEL with minutes 0-30 and level 0-16, not '"
                                      + value + "'");
            }
        } else if (arg == "--summary") {
            options.summary = true;
        } else if (arg.starts_with("-") && arg != "-") {
            return usageError("unknown option '" + arg + "'");
        } else {
            options.files.push_back(arg);
        }
    }
    // nullopt means parsing succeeded; an engaged value is the exit status to return.
    return std::nullopt;
}

void printRequirement(const Requirement& requirement, std::uintmax_t fileSize, bool pass)
{
    std::cout << "Requirement " << requirement.minutes << " min at level " << requirement.level << ": "
              << (pass ? "passes all size rules" : "FAILS the size rules") << " (" << fileSize << " bytes)\n";
}

// Runs the checks in order and stops at the first failure: the program's own reading, then the
// file size, then a byte scan for Big5 problems. Only a file without problems is cut into
// sentences, listed and measured against the size rules. A failed --require returns kBadInput
// after the whole report is printed.
int checkFile(const std::string& path, const Options& options)
{
    const session::TopicFileContent content = session::ReadTopicFile(path);
    if (!content.ok) {
        std::cerr << "vellora-topic: " << content.error << '\n';
        return kBadInput;
    }
    std::error_code error;
    // The size rules below take this on-disk size, not the length of content.text.
    const std::uintmax_t fileSize = fs::file_size(path, error);
    if (error) {
        std::cerr << "vellora-topic: cannot read the size of \"" << path << "\": " << error.message() << '\n';
        return kBadInput;
    }

    // The raw bytes: the program's reading already dropped what follows a zero byte.
    const std::optional<std::string> bytes = readAll(path);
    if (!bytes) {
        std::cerr << "vellora-topic: cannot read the topic file \"" << path << "\"\n";
        return kBadInput;
    }
    // Searching the raw bytes means a zero byte and what follows it are still seen.
    const auto problems = topictool::FindBig5Problems(*bytes);

    std::cout << "Topic file: " << path << "\nSize: " << fileSize << " bytes\n";
    if (!problems.empty()) {
        for (const auto& problem : problems)
            std::cout << path << ':' << problem.line << ':' << problem.column << ": offset " << problem.offset
                      << ": " << problem.reason << '\n';
        // A file with byte problems stops here, so no sentences or size table are printed for it.
        std::cerr << "vellora-topic: \"" << path << "\" is no clean Big5 text (" << problems.size()
                  << " problem(s)); convert the source with 'vellora-topic convert'\n";
        return kBadInput;
    }

    // Counts line feeds not directly after a carriage return: "A\nB\r\n" gives one. This only
    // warns and does not fail the file.
    std::size_t bareLineFeeds = 0;
    for (std::size_t i = 0; i < content.text.size(); ++i) {
        if (content.text[i] == '\n' && (i == 0 || content.text[i - 1] != '\r'))
            ++bareLineFeeds;
    }
    if (bareLineFeeds > 0)
        std::cout
            << "Warning: " << bareLineFeeds
            << " line(s) end without a carriage return; a title line is cut as a sentence of its own only at "
               "CR LF\n";

    // Every sentence in both windows is counted with scoring::countWords.
    const topictool::CharacterCounter count = [](std::string_view big5) { return scoring::countWords(big5); };
    const auto standard = topictool::CutTopic(content.text, DictationWindowKind::Standard, count);
    const auto large = topictool::CutTopic(content.text, DictationWindowKind::Large, count);
    const auto total = [](const std::vector<topictool::CutSentence>& sentences) {
        int sum = 0;
        for (const auto& sentence : sentences)
            sum += sentence.characters;
        return sum;
    };
    // The size table's reading times use the standard window's total, not the large one's.
    const int standardCharacters = total(standard);
    std::cout << "Characters counted for the score (punctuation and spaces do not count): "
              << standardCharacters << " in the standard window, " << total(large)
              << " in the large window\n";
    std::cout << "Sentences: " << standard.size() << " in the standard window, " << large.size()
              << " in the large window\n";

    if (!options.summary && options.standard)
        std::cout << "\nSentences of the standard window ([counted characters] normalised text):\n"
                  << topictool::SentenceListing(standard, DictationWindowKind::Standard);
    if (!options.summary && options.large)
        std::cout << "\nSentences of the large window ([counted characters] normalised text):\n"
                  << topictool::SentenceListing(large, DictationWindowKind::Large);

    std::cout << '\n' << topictool::SizeRuleTable(fileSize, standardCharacters);
    if (options.require) {
        const bool pass
            = topictool::PassesAllSizeRules(fileSize, options.require->minutes, options.require->level);
        printRequirement(*options.require, fileSize, pass);
        if (!pass)
            return kBadInput;
    }
    return kOk;
}

// Every file is checked even after one fails, with a blank line between reports. The status is 1
// if any file failed.
int check(const std::vector<std::string>& args)
{
    Options options;
    if (const auto status = parseOptions(args, options))
        return *status;
    if (options.files.empty())
        return usageError("check needs at least one topic file");
    int status = kOk;
    for (std::size_t i = 0; i < options.files.size(); ++i) {
        if (i > 0)
            std::cout << '\n';
        if (checkFile(options.files[i], options) != kOk)
            status = kBadInput;
    }
    return status;
}

int convert(const std::vector<std::string>& args)
{
    Options options;
    if (const auto status = parseOptions(args, options))
        return *status;
    // Exactly two names are needed: the UTF-8 source first, then the topic file to write.
    if (options.files.size() != 2)
        return usageError("convert needs a UTF-8 source and the topic file to write");
    const std::string& source = options.files[0];
    const std::string& target = options.files[1];

    const std::optional<std::string> text = readAll(source);
    if (!text) {
        std::cerr << "vellora-topic: cannot read \"" << source << "\": " << std::strerror(errno) << '\n';
        return kBadInput;
    }
    // Problems go to standard error as path:line:column, with the character quoted when there is
    // one, and nothing is written.
    const topictool::ConversionResult result = topictool::ConvertUtf8Topic(*text);
    if (!result.problems.empty()) {
        for (const auto& problem : result.problems) {
            std::cerr << source << ':' << problem.line << ':' << problem.column << ": ";
            if (!problem.character.empty())
                std::cerr << "'" << problem.character << "' ";
            std::cerr << problem.reason << '\n';
        }
        std::cerr << "vellora-topic: " << result.problems.size()
                  << " character(s) cannot go into a Big5 topic file; \"" << target << "\" was not written\n";
        return kBadInput;
    }
    // The rules run on the converted byte count, which is the size the written file will have, so
    // a short topic is refused before anything reaches disk.
    if (options.require
        && !topictool::PassesAllSizeRules(result.big5.size(), options.require->minutes,
                                          options.require->level)) {
        printRequirement(*options.require, result.big5.size(), false);
        std::cerr << "vellora-topic: \"" << source << "\" is too short; \"" << target
                  << "\" was not written\n";
        return kBadInput;
    }

    // Written beside the target and renamed, so a failed write leaves no half topic file.
    const fs::path targetPath(target);
    // The ".part" suffix is appended to the whole name: "topic.txt" becomes "topic.txt.part".
    fs::path temporary = targetPath;
    temporary += ".part";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(result.big5.data(), static_cast<std::streamsize>(result.big5.size()));
        // Closing before testing the stream makes a failed final flush count as a write failure
        // too.
        out.close();
        if (!out) {
            std::error_code ignored;
            fs::remove(temporary, ignored);
            std::cerr << "vellora-topic: cannot write \"" << target << "\"\n";
            return kBadInput;
        }
    }
    std::error_code error;
    // std::filesystem::rename replaces an existing target file with the finished one.
    fs::rename(temporary, targetPath, error);
    if (error) {
        fs::remove(temporary, error);
        std::cerr << "vellora-topic: cannot write \"" << target << "\": " << error.message() << '\n';
        return kBadInput;
    }
    std::cout << "Wrote " << target << ": " << result.big5.size() << " bytes\n";
    return kOk;
}

} // namespace

int main(int argc, char** argv)
{
    // Copies the arguments after the program name. The command is removed before the rest is
    // passed on.
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty())
        return usageError("missing command");
    // -h or --help anywhere wins over everything else, even after a command, among file names or
    // as an option's value.
    for (const std::string& arg : args) {
        if (arg == "--help" || arg == "-h") {
            std::cout << kHelp;
            return kOk;
        }
    }
    const std::string command = args.front();
    args.erase(args.begin());
    if (command == "check")
        return check(args);
    if (command == "convert")
        return convert(args);
    return usageError("unknown command '" + command + "'");
}
