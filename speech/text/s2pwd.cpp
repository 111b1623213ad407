/*
 * Prepares Big5 text for speech conversion and later adjusts the converted units. openLine cleans
 * the text with preProcess and fills chunks of about ChunkTextLimit bytes; when a chunk is full it
 * asks AdjustSentence how many bytes to hand back, then passes the chunk to the caller's sink.
 * analysisNumInSentence rewrites a chunk, and the readings it records in setPhObj count characters
 * of the rewritten text, so setPhObj::work must be given that same rewritten text. After
 * conversion, combineVoc1 finds runs of ungrouped syllables and hands them to readTogether.
 */
#include "speech/text/s2pwd.h"

#include "speech/text/readutl.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

namespace speech {

namespace {

using u8 = unsigned char;

// Two-byte characters, as Big5 bytes.
constexpr std::string_view kZhuan = "\xc2\xe0"; // 轉
constexpr std::string_view kZi = "\xa6\xdb"; // 自
constexpr std::string_view kYuan = "\xa4\xb8"; // 元
// Words after which a number is read digit by digit: 電話 分機 帳號 公元 西元.
constexpr std::string_view kDigitWords[]
    = {"\xb9\x71\xb8\xdc", "\xa4\xc0\xbe\xf7", "\xb1\x62\xb8\xb9", "\xa4\xbd\xa4\xb8", "\xa6\xe8\xa4\xb8"};
// First characters of those words, and 轉 and 自: a chunk should not end on one of them.
constexpr std::string_view kWordStarts[]
    = {"\xc2\xe0", "\xb9\x71", "\xa4\xc0", "\xa6\xdb", "\xb1\x62", "\xa4\xbd", "\xa6\xe8"};
// ASCII marks and their full-width forms.
constexpr std::string_view kAsciiMarks = "?:.,!";
constexpr std::string_view kWideMarks = "\xa1\x48\xa1\x47\xa1\x43\xa1\x41\xa1\x49"; // ？：。，！
constexpr std::string_view kFullStop = "\xa1\x43"; // 。

// The caller must make sure i + 1 is inside s.
std::uint16_t codeAt(std::string_view s, std::size_t i)
{
    return big5Code(u8(s[i]), u8(s[i + 1]));
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}
bool isLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
char upper(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// word must be in upper case, since only s is upper-cased: "tel" and "Tel" both match "TEL". The
// size check keeps the compare inside s; i must not exceed s.size().
bool startsWithCaseless(std::string_view s, std::size_t i, std::string_view word)
{
    if (s.size() - i < word.size())
        return false;
    for (std::size_t k = 0; k < word.size(); ++k)
        if (upper(s[i + k]) != word[k])
            return false;
    return true;
}

// openLine drops characters in these ranges from a chunk.
bool isUserDefined(std::uint16_t code)
{
    return (code >= 0x8140 && code <= 0x8DFE) || (code >= 0x8E40 && code <= 0xA0FE)
        || (code >= 0xFA40 && code <= 0xFEFE);
}

bool isLeadingNonSpeech(std::uint16_t code)
{
    return (code >= 0xA140 && code <= 0xA2AE) || (code >= 0xA2B9 && code <= 0xA2CB)
        || (code >= 0xA344 && code <= 0xA373) || (code >= 0xA3BB && code <= 0xA3FF);
}

bool isLeadingNonSpeech(u8 b)
{
    // Controls, blank, ASCII punctuation and 0x80; digits and letters stop the leading strip.
    return b <= 0x2F || (b >= 0x3A && b <= 0x40) || (b >= 0x5B && b <= 0x60) || (b >= 0x7B && b <= 0x80);
}

template<std::size_t N> bool isOneOf(std::string_view c, const std::string_view (&set)[N])
{
    return std::find(std::begin(set), std::end(set), c) != std::end(set);
}

// Does a two-byte character of s (scanned from `from` on character boundaries) equal c?
bool containsChar(std::string_view s, std::size_t from, std::string_view c)
{
    // Single bytes advance by one, so a trail byte is never compared as if it began a character.
    for (std::size_t i = from; i < s.size();) {
        if (isLeadByte(u8(s[i])) && i + 1 < s.size()) {
            if (s.substr(i, 2) == c)
                return true;
            i += 2;
        } else {
            ++i;
        }
    }
    return false;
}

} // namespace

// ---------------------------------------------------------------------------------------
void setPhObj::add(const setPhType& record)
{
    // Records past Capacity are dropped without notice.
    if (Count < Capacity)
        records[Count++] = record;
}

short setPhObj::work(std::string_view text, const std::uint8_t* vind, std::size_t vindLen, voiceUnit* units,
                     int unitCount, int maxCount)
{
    // A record counts characters; the conversion's index counts bytes.
    std::vector<std::size_t> characterStart;
    // Example: for "A轉B" the starts are {0, 1, 3}, so a record with num 2 looks up vind[3]; a
    // value of 5 there sends it to unit 4.
    for (std::size_t i = 0; i < text.size();) {
        characterStart.push_back(i);
        i += isLeadByte(u8(text[i])) && i + 1 < text.size() ? 2 : 1;
    }
    short applied = 0;
    // The record count is capped by the caller's maxCount and by the array size.
    const int n = std::min<int>({Count, maxCount, Capacity});
    for (int r = 0; r < n; ++r) {
        const setPhType& rec = records[r];
        if (rec.num >= characterStart.size())
            continue;
        const std::size_t at = characterStart[rec.num];
        int unit = rec.num;
        // A vind value of 0 means there is no entry, and the character index itself is then used
        // as the unit index.
        if (vind && at < vindLen && vind[at] > 0)
            unit = vind[at] - 1;
        if (unit < 0 || unit >= unitCount)
            continue;
        voiceUnit& u = units[unit];
        // Only the low 14 bits are stored. A ph14 of 0 means a custom sound, whose name is copied
        // with its last byte forced to NUL.
        u.pcode = rec.ph14 & 0x3FFFu;
        if (rec.ph14 == 0) {
            std::memcpy(u.custom, rec.custom, sizeof u.custom);
            u.custom[sizeof u.custom - 1] = '\0';
        }
        ++applied;
    }
    // The list is cleared even when records were skipped, so each reading is applied at most once.
    clear();
    return applied;
}

// ---------------------------------------------------------------------------------------
void preProcess(std::string& text)
{
    // Stops at the first character that is read. A lone lead byte at the end also stops the strip,
    // since the byte test covers only bytes up to 0x80.
    std::size_t start = 0;
    while (start < text.size()) {
        const u8 b = u8(text[start]);
        if (isLeadByte(b) && start + 1 < text.size()) {
            if (!isLeadingNonSpeech(codeAt(text, start)))
                break;
            start += 2;
        } else if (isLeadingNonSpeech(b)) {
            ++start;
        } else {
            break;
        }
    }
    text.erase(0, start);

    // A CR is kept only when an LF follows it, so openLine can still see CR LF as one line end.
    for (std::size_t i = 0; i < text.size(); ++i) {
        const u8 b = u8(text[i]);
        if (b == ' ')
            text[i] = ',';
        else if (b < 0x20 && b != '\n' && !(b == '\r' && i + 1 < text.size() && text[i + 1] == '\n'))
            text[i] = '.';
    }

    // Trailing marks are found on character boundaries, so a trail byte is never taken
    // for the lead of a mark.
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < text.size();) {
        starts.push_back(i);
        i += isLeadByte(u8(text[i])) && i + 1 < text.size() ? 2 : 1;
    }
    // Only a final two-byte character can be removed, so text ending in an ASCII byte keeps all
    // its marks. Repeated marks at the end are all removed.
    while (!starts.empty()) {
        const std::size_t last = starts.back();
        if (text.size() - last != 2)
            break;
        const std::uint16_t code = codeAt(text, last);
        if (code < 0xA141 || code > 0xA148)
            break;
        text.erase(last);
        starts.pop_back();
    }
}

// ---------------------------------------------------------------------------------------
int AdjustSentence(std::string_view chunk)
{
    // The first match from the front decides. Example with L = 128: a '$' at k = 110 is past L -
    // 30 = 98, so 18 bytes go back and the amount starts the next chunk; a '$' at 90 does not
    // count.
    const long L = static_cast<long>(chunk.size());
    long k = 0;
    while (k < L) {
        const u8 b = u8(chunk[static_cast<std::size_t>(k)]);
        if (!isLeadByte(b)) {
            if (b == '$' || startsWithCaseless(chunk, static_cast<std::size_t>(k), "TEL")) {
                if (k > L - 30)
                    return static_cast<int>(L - k);
            } else if (chunk.substr(static_cast<std::size_t>(k)).starts_with("/CP=") && k + 4 < L
                       && u8(chunk[static_cast<std::size_t>(k + 4)]) == 0xA3) {
                if (k > L - 50)
                    return static_cast<int>(L - k);
            }
            ++k;
            continue;
        }
        const long a = k;
        const std::string_view charA = chunk.substr(static_cast<std::size_t>(a), 2);
        // A two-byte character at the very end is handed back when it could start one of the
        // listed words, so the word is not split across chunks.
        if (a + 2 >= L) // the last character (or a lone lead byte)
            return charA.size() == 2 && isOneOf(charA, kWordStarts) ? 2 : 0;
        const u8 next = u8(chunk[static_cast<std::size_t>(a + 2)]);
        if (isLeadByte(next)) {
            k = a + 2;
            // A digit word in the last 50 bytes is handed back from its first byte, together with
            // the number that usually follows it.
            if (isOneOf(chunk.substr(static_cast<std::size_t>(a), 4), kDigitWords) && k > L - 50)
                return static_cast<int>(L - a);
            continue;
        }
        // 自 followed by a custom sound annotation in the last 50 bytes goes back whole, because
        // the annotation needs 自 just before it.
        if (charA == kZi && chunk.substr(static_cast<std::size_t>(a + 2)).starts_with("/CT=x")
            && L - (a + 2) >= 5 && a + 2 > L - 50)
            return static_cast<int>(L - a);
        k = a + 3; // the ASCII byte after a two-byte character is not examined
    }
    return 0;
}

// ---------------------------------------------------------------------------------------
void openLine(std::string_view source, const ChunkSink& playText)
{
    // The input is copied so preProcess can change it.
    std::string text(source);
    preProcess(text);

    const std::size_t n = text.size();
    std::size_t in = 0;
    std::string chunk;
    // Input position of each byte of the chunk, so a cut can hand back exactly the
    // input the dropped bytes came from (characters skipped in between come back too).
    std::vector<std::size_t> from;
    while (in < n) {
        chunk.clear();
        from.clear();
        // length counts the bytes of text. The end marks ';', '?' and '!' and the six two-byte
        // marks below end a chunk without being counted.
        std::size_t length = 0;
        bool ended = false;
        while (!ended && in < n) {
            const u8 b = u8(text[in]);
            if (length >= ChunkTextLimit) {
                if (!chunk.empty() && isLeadByte(u8(chunk.back()))) {
                    // A lone lead byte at the end: take it back only if it began a
                    // character (a lone lead is only copied at the end of the input).
                    std::size_t i = 0, lastStart = 0;
                    while (i < chunk.size()) {
                        lastStart = i;
                        i += isLeadByte(u8(chunk[i])) && i + 1 < chunk.size() ? 2 : 1;
                    }
                    if (lastStart == chunk.size() - 1) {
                        in = from.back();
                        chunk.pop_back();
                        from.pop_back();
                    }
                }
                // r must be smaller than the chunk so that at least one byte stays. For a 128-byte
                // chunk and r = 18, keep = 110, and in goes back to from[110], so the next chunk
                // starts with the handed-back input.
                const int r = AdjustSentence(chunk);
                if (r > 0 && static_cast<std::size_t>(r) < chunk.size()) {
                    const std::size_t keep = chunk.size() - static_cast<std::size_t>(r);
                    in = from[keep];
                    chunk.resize(keep);
                    from.resize(keep);
                }
                break;
            }
            // A line end closes a non-empty chunk with 。; an empty chunk just skips it.
            if (b == '\r' && in + 1 < n && text[in + 1] == '\n') {
                in += 2;
                if (length > 0) {
                    chunk += kFullStop;
                    ended = true;
                }
                continue;
            }
            if (b < 0x20) {
                ++in;
                if (b == '\n' && length > 0) {
                    chunk += kFullStop;
                    ended = true;
                }
                continue;
            }
            if (b < 0x80) {
                from.push_back(in);
                chunk += static_cast<char>(b);
                ++in;
                if (b == ';' || b == '?' || b == '!')
                    ended = true;
                else
                    ++length;
                continue;
            }
            // A 0x80 byte or a lead byte with no trail is copied as one byte.
            if (b == 0x80 || in + 1 >= n) {
                from.push_back(in);
                chunk += static_cast<char>(b);
                ++in;
                ++length;
                continue;
            }
            const std::uint16_t code = codeAt(text, in);
            if (code == 0xA141 || code == 0xA142 || code == 0xA144 || code == 0xA143 || code == 0xA146
                || code == 0xA148) {
                from.push_back(in);
                from.push_back(in);
                chunk.append(text, in, 2);
                in += 2;
                ended = true;
                continue;
            }
            // Skipped characters use up input but get no from entry, so a later cut hands them
            // back along with the bytes around them.
            if (!isUserDefined(code)) {
                from.push_back(in);
                from.push_back(in);
                chunk.append(text, in, 2);
                length += 2;
            }
            in += 2;
        }
        // Empty chunks, for example ones holding only skipped characters, are not passed on. A
        // non-zero result from the sink ends the whole line.
        if (!chunk.empty() && playText(chunk) != 0)
            return;
    }
}

// ---------------------------------------------------------------------------------------
void analysisNumInSentence(std::string& text, setPhObj& sPh, long voiceOfNum2)
{
    std::string in = text; // a sentence-final "." after a number is turned into ":" here
    std::string ans;
    std::size_t offsetC = 0; // characters written x 2 (a digit counts as one character)
    // Trans decides whether digit runs become numeral words. flag counts the runs kept as digits
    // since the last two-byte character. LastMode 1, set when a letter follows a run, makes later
    // letters full width and drops marks.
    short Trans = 1, flag = 0, LastMode = 0;
    bool overflow = false;
    const short recordsBefore = sPh.count();
    const auto fits = [&](std::size_t bytes) {
        // Reaching RewriteLimit marks overflow for good, and the loop stops at the next check.
        if (ans.size() + bytes >= RewriteLimit)
            overflow = true;
        return !overflow;
    };
    const auto lastCharacter
        = [&] { return static_cast<std::uint8_t>(std::min<std::size_t>(offsetC / 2 - 1, 255)); };

    const std::size_t n = in.size();
    std::size_t i = 0;
    while (i < n && !overflow) {
        const u8 c = u8(in[i]);
        if (c >= 0xA1) {
            if (i + 1 >= n)
                break; // a lone lead byte at the end is no character
            const std::string_view ch = std::string_view(in).substr(i, 2);
            if (isOneOf(std::string_view(in).substr(i, 4), kDigitWords)) {
                Trans = 0;
                flag = 0;
            }
            // Trace of "電話123轉45號": 電話 sets Trans to 0, so 123 stays digits and flag becomes 1. 轉
            // clears flag, so 45 also stays digits. 號 then sets Trans back to 1.
            if (ch == kZhuan && flag != 0) {
                Trans = 0;
                flag = 0;
            }
            if (!fits(2))
                break;
            ans += ch;
            offsetC += 2;
            if (flag != 0) {
                Trans = 1;
                flag = 0;
            }
            if (Trans != 0)
                LastMode = 0;
            i += 2;
            continue;
        }
        // Lead bytes 0x81..0xA0 start characters that are not read; they are skipped with their
        // trail byte.
        if (c >= 0x81) { // a user-defined character is not read
            i += i + 1 < n ? 2 : 1;
            continue;
        }

        // Reading annotation: /CP=zhuyin/ forces the reading of the character before it.
        if (!ans.empty() && std::string_view(in).substr(i).starts_with("/CP=") && i + 4 < n
            && u8(in[i + 4]) == 0xA3) {
            std::size_t at = i + 4;
            std::string zhuyin;
            // The annotation ends at '/', CR or LF. Without a closing '/' the text read so far is
            // still skipped, but no record is made. Only the first syllable's code is kept.
            const int len = getSubStr(zhuyin, in, at, "/\r\n", MaxAnnotation);
            i = at;
            if (i < n && in[i] == '/') {
                ++i;
                const auto codes = len > 0 ? getPcode(zhuyin) : std::vector<std::uint16_t> {};
                if (!codes.empty()) {
                    setPhType rec {};
                    rec.num = lastCharacter();
                    rec.ph14 = codes.front();
                    sPh.add(rec);
                }
            }
            continue;
        }
        // Custom sound annotation: 自/CT=xname/ plays a recorded sound in place of 自.
        if (!ans.empty() && i >= 2 && std::string_view(in).substr(i - 2, 2) == kZi
            && std::string_view(in).substr(i).starts_with("/CT=x")) {
            // at points at the 'x', so the stored name includes it. At most 5 bytes fit, and the
            // zero-filled record supplies the NUL.
            std::size_t at = i + 4;
            std::string name;
            const int len = getSubStr(name, in, at, "/\r\n", MaxCustomName);
            i = at;
            if (i < n && in[i] == '/') {
                ++i;
                if (len > 0) {
                    setPhType rec {};
                    rec.num = lastCharacter();
                    rec.ph14 = 0;
                    std::memcpy(rec.custom, name.data(), name.size());
                    sPh.add(rec);
                }
            }
            continue;
        }
        if (c == '$') {
            Trans = 1;
            LastMode = 0;
        }
        if (startsWithCaseless(in, i, "TEL")) {
            Trans = 0;
            flag = 0;
        }
        // A digit followed by ')' two or three bytes later, as in "(02)", keeps the number as
        // digits.
        if (c == '(' && i + 1 < n && isDigit(in[i + 1])
            && ((i + 3 < n && in[i + 3] == ')') || (i + 4 < n && in[i + 4] == ')'))) {
            Trans = 0;
            flag = 0;
        }

        // Digit run: digits, "," and "."; it cannot start with a mark that no digit follows.
        std::size_t j = i;
        const bool markStart = c == ',' || c == '.';
        if (!markStart || (i + 1 < n && isDigit(in[i + 1])))
            while (j < n && j - i < MaxDigitRun && (isDigit(in[j]) || in[j] == ',' || in[j] == '.'))
                ++j;
        std::string run = in.substr(i, j - i);
        if (j < n && isLetter(in[j]))
            LastMode = 1;
        // A run like "12." loses its point, and the point becomes ':' in the input, so the next
        // step writes it as a full-width mark.
        if (run.size() >= 2 && run.back() == '.') {
            run.pop_back();
            --j;
            in[j] = ':';
        }
        if (run.size() >= 2 && run.back() == ',') {
            run.pop_back();
            --j;
        }

        if (!run.empty()) {
            // A 元 anywhere later in the chunk forces numbers to be read as words.
            if (containsChar(in, j, kYuan))
                Trans = 1;
            // A single digit is always kept as a digit: "3" stays 3, while "35" becomes 三十五.
            if (Trans != 0 && LastMode == 0 && run.size() >= 2) {
                std::string word;
                getChiNum(word, run);
                if (voiceOfNum2 == 2)
                    AdjustChiNum2(word);
                if (!fits(word.size()))
                    break;
                ans += word;
                offsetC += word.size();
            } else {
                if (!fits(run.size()))
                    break;
                ans += run;
                // A digit kept as ASCII counts as one character, so offsetC grows by 2 per digit.
                offsetC += 2 * run.size();
                if (flag < SHRT_MAX)
                    ++flag;
            }
            i = j;
            continue;
        }

        if (LastMode == 1) {
            if (isLetter(in[i])) {
                if (!fits(2))
                    break;
                ans += EngChar.substr(static_cast<std::size_t>(upper(in[i]) - 'A') * 2, 2);
                offsetC += 2;
            }
        } else {
            const std::size_t mark = kAsciiMarks.find(in[i]);
            // Of a mark repeated in a row only the last is written: "..." gives one 。.
            if (mark != std::string_view::npos && !(i + 1 < n && in[i + 1] == in[i])) {
                if (!fits(2))
                    break;
                ans += kWideMarks.substr(mark * 2, 2);
                offsetC += 2;
            }
        }
        ++i;
    }

    // The text stays as it came in, and every record added during this call is removed.
    if (overflow) {
        // The chunk is converted as it was; readings recorded for the rewrite would
        // point at the wrong characters.
        sPh.truncate(recordsBefore);
        return;
    }
    if (!ans.empty())
        text = std::move(ans);
}

// ---------------------------------------------------------------------------------------
void readTogether(voiceUnit* first, int len)
{
    if (len <= 0)
        return;
    if (len == 1) {
        first[0].cut = voiceCut::none;
        return;
    }
    first[0].cut = voiceCut::first;
    for (int k = 1; k < len - 1; ++k)
        first[k].cut = voiceCut::inner;
    first[len - 1].cut = voiceCut::last;
    // Pairs are taken from the end and a lowered unit is skipped. With tones 2, 2, 2, only unit 1
    // has its pcode reduced by one, and unit 0 is not examined.
    for (int k = len - 1; k >= 1;) {
        if (phoneticCode::tone(first[k].pcode) == 2 && phoneticCode::tone(first[k - 1].pcode) == 2) {
            first[k - 1].pcode = first[k - 1].pcode - 1u;
            k -= 2;
        } else {
            --k;
        }
    }
}

void combineVoc1(voiceUnit* units, int count)
{
    int runStart = 0, runLength = 0;
    for (int k = 0; k <= count; ++k) {
        // k == count acts as a final break, and the short-circuit keeps units[count] from being
        // read.
        const bool isBreak = k == count || units[k].pcode == 0 || phoneticCode::isSymbol(units[k].pcode);
        if (!isBreak && units[k].cut == voiceCut::none) {
            if (runLength == 0)
                runStart = k;
            ++runLength;
            continue;
        }
        // A single syllable that ends at a break is marked last. One that is followed by an
        // already-cut unit keeps its cut as none.
        if (runLength > 1)
            readTogether(units + runStart, runLength);
        else if (runLength == 1 && isBreak)
            units[runStart].cut = voiceCut::last;
        runLength = 0;
    }
}

} // namespace speech
