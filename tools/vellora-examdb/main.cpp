// vellora-examdb: creates and administers an exam database.

#include "ExamDbAdmin.h"
#include "examserver/db/CADODataBase.h"
#include "platform/Cp950.h"

#include <QCoreApplication>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <vector>

using examdb::ExamDbAdmin;

namespace {

// Exit statuses returned by main and Tool::run, matching the exit status line of the help text.
constexpr int kOk = 0;
constexpr int kFailed = 1;
constexpr int kUsage = 2;

// Printed when there are no arguments or the first word is --help or -h.
constexpr const char* kHelp = R"(Usage: vellora-examdb [--db CONNECTION] COMMAND ...

CONNECTION is a connection string as the program takes it (or the environment
variable VELLORA_EXAMDB), for example
  Driver=SQLite;Database=/srv/vellora/exam.db
  Driver=PostgreSQL;Server=HOST;Port=5432;Database=NAME;Uid=ADMIN;Pwd=PASSWORD
Texts are UTF-8; texts the program shows must be representable in Big5. Dates are
YYYY-MM-DD or YYYY/MM/DD, optionally followed by hh:mm[:ss]. Every command changes all it
says or nothing.

Commands:
  init [--client-role ROLE --client-password PW]
        create the tables (an SQLite file is created); on PostgreSQL also the
        client role the program connects as
  grant-client ROLE PASSWORD      (PostgreSQL) create or update the client role
  court add ID NAME
  account add USER --court ID --unit UNIT --dept NAME --name NAME --password PW
              [--birth DATE] [--live-speed]
              (the login turns typed letters into capitals: give USER in capitals)
  account disable USER | account enable USER | account password USER PW
  department add USER --court ID --unit UNIT --dept NAME
  exclusion add --court ID --dept NAME --unit UNIT FROM TO
  parameters set GROUP [COLUMN=VALUE ...]
        columns: EXAM_Count DISP_Words DISP_Input EXAM_Time SPH_Speed USER_Wait
        USER_Hint TYPE_Voice Score_Detail EXAM_TopicNo Topic_Count V_TopicType
        H_TopicType E_TopicType A_TopicType (-1 leaves an option to the examinee)
  period add YEARMONTH FROM TO --group GROUP
  topic add FILE... [--name NAME] [--number N]   Big5 topic files; size computed
  news add TITLE --expires DATE [--content TEXT] [--url URL]
  update add START_VERSION START_REVISION UPDATED_VERSION UPDATED_REVISION [--url URL]
  pending list [USER]
  pending release REG_ID [--score N]
        without a score the run no longer counts as the examinee's; with one it
        counts with that score
  scores export [--month YEARMONTH] [--output FILE]   CSV in UTF-8

Exit status: 0 success, 1 failure (message on standard error), 2 wrong usage.
)";

// Result of parse: positional words in their order, options by name (a repeated option keeps its
// last value), and the flags that were given.
struct Arguments
{
    std::vector<std::string> positional;
    std::map<std::string, std::string> options;
    std::map<std::string, bool> flags;
};

// Options that take no value.
bool isFlag(const std::string& name)
{
    // Every other --name takes the next word as its value, even when that word itself starts with
    // "--".
    return name == "live-speed";
}

std::optional<Arguments> parse(const std::vector<std::string>& words)
{
    Arguments args;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        // A bare "--" and any single-dash word are positional, because the prefix test needs more
        // than two characters.
        if (word.size() > 2 && word.rfind("--", 0) == 0) {
            const std::string name = word.substr(2);
            if (isFlag(name)) {
                args.flags[name] = true;
            } else if (i + 1 < words.size()) {
                // The pre-increment consumes the value word, so the loop's own increment moves
                // past it.
                args.options[name] = words[++i];
            } else {
                std::cerr << "vellora-examdb: --" << name << " needs a value\n";
                return std::nullopt;
            }
        } else {
            args.positional.push_back(word);
        }
    }
    return args;
}

// Accepts only text that std::stol consumes to the end and that fits in an int. For "12x", used is
// 2 and the size is 3, so it gives nothing. Non-numeric or overflowing text makes stol throw, and
// the catch turns that into nothing too.
std::optional<int> number(const std::string& text)
{
    try {
        std::size_t used = 0;
        const long value = std::stol(text, &used);
        if (used == text.size() && value >= -2147483648L && value <= 2147483647L) {
            return static_cast<int>(value);
        }
    } catch (const std::exception&) { }
    return std::nullopt;
}

// Matches the positional words to one ExamDbAdmin call and turns the outcome into an exit status.
// It keeps references, so the admin and the arguments must outlive it.
class Tool
{
public:
    Tool(ExamDbAdmin& admin, Arguments& args)
        : m_admin(admin)
        , m_args(args)
    { }

    int run();

private:
    int usage(const std::string& why)
    {
        std::cerr << "vellora-examdb: " << why << "\n(see vellora-examdb --help)\n";
        return kUsage;
    }
    // On failure the admin's own error() text is the message printed to standard error.
    int result(bool ok)
    {
        if (!ok) {
            std::cerr << "vellora-examdb: " << m_admin.error() << "\n";
            return kFailed;
        }
        return kOk;
    }
    std::optional<std::string> option(const char* name)
    {
        const auto it = m_args.options.find(name);
        if (it == m_args.options.end()) {
            return std::nullopt;
        }
        return it->second;
    }
    // Records a missing option in `missing` instead of returning at once. That way a command
    // reports all of its missing options before it returns kUsage.
    std::string required(const char* name, bool& missing)
    {
        const auto value = option(name);
        if (!value) {
            std::cerr << "vellora-examdb: --" << name << " is required\n";
            missing = true;
            return {};
        }
        return *value;
    }
    // The positional count must be exactly from + count. For "update add 1 2 3 4", from is 2 and
    // count is 4, so six words are needed, and each of the last four must be a number.
    std::optional<std::vector<int>> numbers(std::size_t from, std::size_t count)
    {
        if (m_args.positional.size() != from + count) {
            return std::nullopt;
        }
        std::vector<int> values;
        for (std::size_t i = from; i < from + count; ++i) {
            const auto value = number(m_args.positional[i]);
            if (!value) {
                return std::nullopt;
            }
            values.push_back(*value);
        }
        return values;
    }

    ExamDbAdmin& m_admin;
    Arguments& m_args;
};

int Tool::run()
{
    // p[0] can be read without a check because main returns before this point when there are no
    // positional words.
    const auto& p = m_args.positional;
    // Joins the first two words, for example "account add". This is used for matching and in the
    // unknown-command message.
    const std::string command = p[0] + (p.size() > 1 ? " " + p[1] : std::string());
    bool missing = false;
    // Each branch also checks the exact word count. A known command with the wrong count falls
    // through to the final usage message.
    if (p[0] == "init" && p.size() == 1) {
        const auto role = option("client-role");
        const auto password = option("client-password");
        // The role and the password must be given together or not at all. An absent pair reaches
        // init as two empty strings.
        if (role.has_value() != password.has_value()) {
            return usage("--client-role and --client-password go together");
        }
        return result(m_admin.init(role.value_or(""), password.value_or("")));
    }
    if (p[0] == "grant-client" && p.size() == 3) {
        return result(m_admin.grantClient(p[1], p[2]));
    }
    if (command == "court add" && p.size() == 4) {
        return result(m_admin.addCourt(p[2], p[3]));
    }
    if (command == "account add" && p.size() == 3) {
        examdb::AccountSpec account;
        account.user = p[2];
        account.court = required("court", missing);
        account.unit = required("unit", missing);
        account.department = required("dept", missing);
        account.name = required("name", missing);
        account.password = required("password", missing);
        account.birthDate = option("birth").value_or("");
        account.liveSpeed = m_args.flags.count("live-speed") > 0;
        return missing ? kUsage : result(m_admin.addAccount(account));
    }
    if ((command == "account disable" || command == "account enable") && p.size() == 3) {
        // The admin gets status 1 for disable and 0 for enable.
        return result(m_admin.setAccountStatus(p[2], p[1] == "disable" ? 1 : 0));
    }
    if (command == "account password" && p.size() == 4) {
        return result(m_admin.setPassword(p[2], p[3]));
    }
    if (command == "department add" && p.size() == 3) {
        const std::string court = required("court", missing);
        const std::string unit = required("unit", missing);
        const std::string dept = required("dept", missing);
        return missing ? kUsage : result(m_admin.addDepartment(p[2], court, unit, dept));
    }
    if (command == "exclusion add" && p.size() == 4) {
        const std::string court = required("court", missing);
        const std::string dept = required("dept", missing);
        const std::string unit = required("unit", missing);
        return missing ? kUsage : result(m_admin.addExclusion(court, dept, unit, p[2], p[3]));
    }
    // Each setting is split at its first '=', and the part after it must be a number. For example,
    // "EXAM_Time=-1" gives ("EXAM_Time", -1). Column names are not checked here.
    if (command == "parameters set" && p.size() >= 3) {
        const auto group = number(p[2]);
        if (!group) {
            return usage("the parameter group is a number");
        }
        std::vector<std::pair<std::string, int>> settings;
        for (std::size_t i = 3; i < p.size(); ++i) {
            const auto eq = p[i].find('=');
            const auto value = eq == std::string::npos ? std::nullopt : number(p[i].substr(eq + 1));
            if (!value) {
                return usage("settings are COLUMN=NUMBER, not \"" + p[i] + "\"");
            }
            settings.emplace_back(p[i].substr(0, eq), *value);
        }
        return result(m_admin.setParameters(*group, settings));
    }
    if (command == "period add" && p.size() == 5) {
        // When --group is missing, required returns an empty string, and number("") gives nothing.
        // Both cases therefore end in the same usage message.
        const auto group = number(required("group", missing));
        if (missing || !group) {
            return usage("--group takes a parameter group number");
        }
        return result(m_admin.addExamPeriod(p[2], p[3], p[4], *group));
    }
    if (command == "topic add" && p.size() >= 3) {
        const auto name = option("name");
        const auto wanted = option("number");
        // Without --number the number is 0. With several files, --name and a positive --number are
        // refused because they would apply to every file; a --number of zero or less still passes.
        const auto first = wanted ? number(*wanted) : std::optional<int>(0);
        if (!first || (p.size() > 3 && (name || *first > 0))) {
            return usage("--name and --number go with one file; --number is a number");
        }
        // Files are imported one call at a time. A failure stops the loop, and files imported
        // before it stay in the database.
        for (std::size_t i = 2; i < p.size(); ++i) {
            const auto stored = m_admin.addTopicFile(p[i], name.value_or(""), *first);
            if (!stored) {
                return result(false);
            }
            std::cout << "topic " << *stored << ": " << p[i] << "\n";
        }
        return kOk;
    }
    if (command == "news add" && p.size() == 3) {
        const std::string expires = required("expires", missing);
        return missing ? kUsage
                       : result(m_admin.addNews(p[2], option("content").value_or(""),
                                                option("url").value_or(""), expires));
    }
    // No word count is checked here because numbers(2, 4) requires exactly six positional words.
    if (command == "update add") {
        const auto values = numbers(2, 4);
        if (!values) {
            return usage("update add takes four numbers");
        }
        const auto& v = *values;
        return result(m_admin.addLiveUpdate(v[0], v[1], v[2], v[3], option("url").value_or("")));
    }
    if (command == "pending list" && p.size() <= 3) {
        // Without a USER word an empty string is passed, and runs are printed as tab-separated
        // regId, user, month and registration lines.
        const auto runs = m_admin.pendingRuns(p.size() == 3 ? p[2] : std::string());
        if (!runs) {
            return result(false);
        }
        for (const auto& run : *runs) {
            std::cout << run.regId << "\t" << run.user << "\t" << run.month << "\t" << run.registered << "\n";
        }
        return kOk;
    }
    if (command == "pending release" && p.size() == 3) {
        const auto regId = number(p[2]);
        const auto scoreText = option("score");
        // A --score that is given but is not a number is refused. An absent --score passes
        // nothing, which releases the run without a score.
        const auto score = scoreText ? number(*scoreText) : std::nullopt;
        if (!regId || (scoreText && !score)) {
            return usage("REG_ID and --score are numbers");
        }
        return result(m_admin.releasePending(*regId, score));
    }
    if (command == "scores export" && p.size() == 2) {
        const auto output = option("output");
        const std::string month = option("month").value_or("");
        // Without --output, or with "-", the CSV goes straight to standard output with no
        // temporary file.
        if (!output || *output == "-") {
            return result(m_admin.exportScores(std::cout, month));
        }
        // Written beside the target and renamed, so a failure leaves no half file.
        const std::string temporary = *output + ".part";
        bool ok = false;
        {
            std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
            // Writing succeeds only if the file opened and the export succeeded. The close then
            // flushes the stream, and the next line catches any write error that shows up only at
            // that point.
            ok = file && m_admin.exportScores(file, month);
            file.close();
            ok = ok && file;
        }
        // The temporary file is removed on any failure, including a failed rename. The ": "
        // separator appears only when the admin recorded an error text.
        if (!ok || std::rename(temporary.c_str(), output->c_str()) != 0) {
            std::remove(temporary.c_str());
            std::cerr << "vellora-examdb: cannot write " << *output << (m_admin.error().empty() ? "" : ": ")
                      << m_admin.error() << "\n";
            return kFailed;
        }
        return kOk;
    }
    return usage("unknown command or wrong arguments: " + command);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Drops argv[0] so that only the command-line words remain.
    std::vector<std::string> words(argv + 1, argv + argc);
    if (words.empty() || words[0] == "--help" || words[0] == "-h") {
        std::cout << kHelp;
        // Running with no arguments prints the help but still exits with the usage status.
        return words.empty() ? kUsage : kOk;
    }
    auto args = parse(words);
    if (!args) {
        return kUsage;
    }
    std::string connection;
    // --db takes precedence over VELLORA_EXAMDB. It is erased from the options after it is read.
    if (const auto it = args->options.find("db"); it != args->options.end()) {
        connection = it->second;
        args->options.erase(it);
    } else if (const char* env = std::getenv("VELLORA_EXAMDB")) {
        connection = env;
    }
    if (connection.empty()) {
        std::cerr << "vellora-examdb: no database: give --db CONNECTION or set VELLORA_EXAMDB\n";
        return kUsage;
    }
    if (args->positional.empty()) {
        std::cerr << "vellora-examdb: no command (see vellora-examdb --help)\n";
        return kUsage;
    }
    examdb::CADODataBase db;
    // Only init may create the database file; every other command requires an existing database.
    // The connection text is converted to CP950 before Open, and the error text is converted back
    // to UTF-8 for printing.
    const bool creating = args->positional[0] == "init";
    if (!db.Open(platform::utf8ToCp950(connection),
                 creating ? examdb::CADODataBase::OpenMode::CreateFile
                          : examdb::CADODataBase::OpenMode::Existing)) {
        std::cerr << "vellora-examdb: cannot open the database\n"
                  << platform::cp950ToUtf8(db.LastErrorText());
        return kFailed;
    }
    ExamDbAdmin admin(db);
    return Tool(admin, *args).run();
}
