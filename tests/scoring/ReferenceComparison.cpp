/*
 * Reference versions of the normalisers, the word count and the comparison, working on Big5 byte
 * strings edited in place. normaliseForCount folds letters and then cleans punctuation,
 * normaliseForComparison adds digit and variant folding, and countWords walks units of the count
 * form with unitAt and movePast. compareTexts normalises both texts and realigns them with anchors
 * of up to five typed units searched in the exam text. At each other mismatch it measures how far
 * ahead each side's next units appear, and decide picks wrong, lose or over, which marks the typed
 * text. It returns the counts, the marked typed text and a byte position in the raw exam text.
 */
#include "ReferenceComparison.h"

#include <utility>
#include <vector>

namespace reference {

namespace {

using Bytes = std::string;

// Reads the byte as unsigned so the 0x81 and 0xA1 thresholds compare correctly whatever the sign
// of char; callers check the index first.
unsigned char at(const Bytes& t, std::size_t i)
{
    return static_cast<unsigned char>(t[i]);
}

bool digit(unsigned char c)
{
    return c >= '0' && c <= '9';
}

// High byte first, so 0xA2CF gives the bytes A2 CF.
Bytes code(unsigned c)
{
    return Bytes {static_cast<char>(c >> 8), static_cast<char>(c & 0xFF)};
}

// Replace every occurrence, left to right, never starting inside a two-byte character
// (by default 0x81 and above lead).
void replaceAll(Bytes& t, const Bytes& from, const Bytes& to, unsigned char lead = 0x81)
{
    // Output goes to a fresh string, so replaced text is never rescanned. A match is tried at each
    // unit start before stepping, and a non-matching byte at or above lead takes its trail byte
    // too unless it is last. Example with lead 0x81, "A4 A5 78 A5 78" and from "A5 78": no match
    // at 0, step 2; no match at 2, step 1; match at 3.
    Bytes out;
    std::size_t p = 0;
    while (p < t.size()) {
        if (t[p] == from[0] && t.compare(p, from.size(), from) == 0) {
            out += to;
            p += from.size();
            continue;
        }
        const std::size_t len = at(t, p) >= lead && p + 1 < t.size() ? 2 : 1;
        out += t.substr(p, len);
        p += len;
    }
    t = out;
}

void letterFolding(Bytes& t)
{
    // The 26 source codes are two runs: n below 22 reads 0xA2E9+n, the rest continue at 0xA340, so
    // n=22 reads 0xA340 and writes 0xA2CF+22 = 0xA2E5.
    for (unsigned n = 0; n < 26; ++n) {
        const unsigned lower = n < 22 ? 0xA2E9 + n : 0xA340 + (n - 22);
        replaceAll(t, code(lower), code(0xA2CF + n), 0xA1); // letter folding is a byte scan
    }
    // ASCII letters of either case become the code of the same index, so 'z' and 'Z' both become
    // 0xA2CF+25 = 0xA2E8; i then steps past the inserted pair.
    std::size_t i = 0;
    while (i < t.size()) {
        const unsigned char c = at(t, i);
        if (c >= 0xA1) {
            i += 2;
        } else if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
            t.replace(i, 1, code(0xA2CF + (c >= 'a' ? c - 'a' : c - 'A')));
            i += 2;
        } else {
            i += 1;
        }
    }
}

// i moves only when a byte is kept. After an erase, the same index is looked at again, and a byte
// turned into a space is judged by the space rule on the next pass. last is recomputed each time
// because t changes length.
void punctuationCleanup(Bytes& t)
{
    std::size_t i = 0;
    while (i < t.size()) {
        const unsigned char c = at(t, i);
        const std::size_t last = t.size() - 1;
        if (c >= 0xA1) {
            const unsigned k = c * 256u + (i + 1 < t.size() ? at(t, i + 1) : 0u);
            // Codes 0xA140 to 0xA2AE are erased, except 0xA1B3. A lead byte at the end is paired
            // with 0, so a lone 0xA2 falls in the range and is erased, while a lone 0xA1 is kept.
            if (k >= 0xA140 && k <= 0xA2AE && k != 0xA1B3)
                t.erase(i, 2);
            else
                i += 2;
        } else if (c < 0x20) {
            // Not advancing lets the new space go through the space rule, so "\t" between two-byte
            // codes disappears.
            t[i] = ' ';
        } else if (c == ' ') {
            // End spaces go and a space at index 1 is kept. Elsewhere a space survives only after
            // a digit or lower-case byte whose own preceding byte is below 0xA1, so a trail byte
            // that looks like a letter does not keep it: "3 4" stays, "負 5" loses its space.
            if (i == 0 || i == last)
                t.erase(i, 1);
            else if (i == 1)
                i = 2;
            else if ((digit(at(t, i - 1)) || (at(t, i - 1) >= 'a' && at(t, i - 1) <= 'z'))
                     && at(t, i - 2) < 0xA1)
                i += 1;
            else
                t.erase(i, 1);
        } else if (c == '.') {
            // At either end the dot is dropped; between digits it becomes a two-byte code ("3.5"
            // keeps both digits around it); otherwise it becomes a space that the space rule then
            // judges.
            if (i == 0 || i == last)
                t.erase(i, 1);
            else if (digit(at(t, i - 1)) && digit(at(t, i + 1))) {
                t.replace(i, 1, "\xC2\x49");
                i += 2;
            } else
                t[i] = ' ';
        } else if (c == '-') {
            // A dash not followed by a digit, or between two digits, becomes a space, so "3-5"
            // ends as "3 5". A dash before a digit at the start or after a non-digit becomes a
            // two-byte code, as in "-5".
            if (i == last || !digit(at(t, i + 1)))
                t[i] = ' ';
            else if (i == 0 || !digit(at(t, i - 1))) {
                t.replace(i, 1, "\xAD\x74");
                i += 2;
            } else
                t[i] = ' ';
        } else if (digit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= 0x7F && c <= 0xA0)) {
            // Digits, ASCII letters and bytes 0x7F to 0xA0 are kept as single bytes.
            i += 1;
        } else {
            // Any other byte below 0xA1 turns into a space and is judged again as one.
            t[i] = ' ';
        }
    }
}

// Each table runs as its own full pass in this order, so a later pass sees what earlier ones
// wrote. The default lead 0x81 keeps a digit that is a trail byte from being folded.
void digitAndVariantFolding(Bytes& t)
{
    const char* numerals[] = {"\xA1\xB3", "\xA4\x40", "\xA4\x47", "\xA4\x54", "\xA5\x7C",
                              "\xA4\xAD", "\xA4\xBB", "\xA4\x43", "\xA4\x4B", "\xA4\x45"};
    for (int n = 0; n < 10; ++n)
        replaceAll(t, Bytes(1, static_cast<char>('0' + n)), numerals[n]);
    const std::pair<const char*, const char*> formal[]
        = {{"\xB9\x73", "\xA1\xB3"}, {"\xB3\xFC", "\xA4\x40"}, {"\xB6\x4C", "\xA4\x47"},
           {"\xB0\xD1", "\xA4\x54"}, {"\xB8\x76", "\xA5\x7C"}, {"\xA5\xEE", "\xA4\xAD"},
           {"\xB3\xB0", "\xA4\xBB"}, {"\xAC\x6D", "\xA4\x43"}, {"\xAE\xC3", "\xA4\x4B"},
           {"\xA8\x68", "\xA4\x45"}, {"\xAC\x42", "\xA4\x51"}, {"\xA8\xD5", "\xA6\xCA"},
           {"\xA5\x61", "\xA4\x64"}};
    for (const auto& [from, to] : formal)
        replaceAll(t, from, to);
    // Ten consecutive codes from 0xA2AF map to the same numerals as the ASCII digits of the same
    // index.
    for (unsigned n = 0; n < 10; ++n)
        replaceAll(t, code(0xA2AF + n), numerals[n]);
    const std::pair<const char*, const char*> variants[]
        = {{"\xA5\x78", "\xBB\x4F"}, {"\xA6\x6F", "\xA5\x4C"}, {"\xA5\xA6", "\xA5\x4C"},
           {"\xA9\x70", "\xA7\x41"}, {"\xA8\xBA", "\xAD\xFE"}, {"\xAE\x79", "\xA7\xA4"},
           {"\xB1\x6F", "\xAA\xBA"}, {"\xA6\x41", "\xA6\x62"}, {"\xA4\xA9", "\xBB\x50"},
           {"\xA7\x40", "\xB0\xB5"}, {"\xA9\xC0", "\xB0\xE1"}, {"\xB5\x65", "\xB9\xBA"},
           {"\xB6\x56", "\xB7\x55"}, {"\xBA\xC9", "\xBE\xA8"}, {"\xB9\x4F", "\xEB\xC6"},
           {"\xB5\xFD", "\xC3\xD2"}, {"\xA8\x48", "\xA8\x49"}, {"\xB4\x5F", "\xC2\xD0"},
           {"\xF9\xD8", "\xB8\xCC"}, {"\xA9\x77", "\xAD\x71"}, {"\xA5\x65", "\xA6\xFB"},
           {"\xB4\xAE", "\xAD\x49"}, {"\xF8\xA6", "\xB3\xDF"}, {"\xA7\x58", "\xA7\xA8"}};
    for (const auto& [from, to] : variants)
        replaceAll(t, from, to);
    const std::pair<const char*, const char*> words[]
        = {{"\xA4\x46\xB8\xD1", "\xC1\x41\xB8\xD1"}, {"\xB6\xB7\xAD\x6E", "\xBB\xDD\xAD\x6E"},
           {"\xA8\xEE\xB3\x79", "\xBB\x73\xB3\x79"}, {"\xA4\x75\xB7\x7C", "\xA4\xBD\xB7\x7C"},
           {"\xB3\xA1\xA5\xF7", "\xB3\xA1\xA4\xC0"}, {"\xAB\x4F\xA5\xC0", "\xBD\xC8\xA9\x69"},
           {"\xB3\xC3\xAD\xD1", "\xAE\x61\xA8\xE3"}, {"\xB9\xB3\xA4\xF9", "\xAC\xDB\xA4\xF9"},
           {"\xA4\xDC", "\xA4\x47\xA4\x51"},         {"\xA4\xBD\xA5\xAC", "\xA4\xBD\xA7\x47"},
           {"\xA9\x6E\xA9\x6E", "\xA9\x6A\xA9\x6A"}, {"\xA9\x6E\xA9\x66", "\xA9\x6A\xA9\x66"}};
    for (const auto& [from, to] : words)
        replaceAll(t, from, to);
}

// A unit is one two-byte code, or a run of bytes below 0xA1 up to a space or a high byte; a lead
// byte alone at the end is a unit of 1, and any p at or past the end gives 0. Example: in "35 6"
// the unit at 0 has length 2.
std::size_t unitLength(const Bytes& t, std::size_t p)
{
    if (p >= t.size())
        return 0;
    if (at(t, p) >= 0xA1)
        return p + 2 <= t.size() ? 2 : 1;
    std::size_t q = p + 1;
    while (q < t.size() && t[q] != ' ' && at(t, q) < 0xA1)
        ++q;
    return q - p;
}

Bytes unitAt(const Bytes& t, std::size_t p)
{
    // p is clamped so substr never throws; the result is empty at or past the end, which ends the
    // loop in countWords.
    return t.substr(std::min(p, t.size()), unitLength(t, p));
}

std::size_t movePast(const Bytes& t, std::size_t p)
{
    // Steps over the unit and one following space, but a space that is the last byte is not
    // skipped.
    if (p >= t.size())
        return p;
    p += unitLength(t, p);
    if (p + 1 < t.size() && t[p] == ' ')
        ++p;
    return p;
}

std::size_t search(const Bytes& text, const Bytes& anchor, std::size_t from)
{
    // An empty anchor matches at from. Steps follow replaceAll with lead 0x81, so a match never
    // starts on a trail byte; npos when no match.
    if (anchor.empty())
        return from;
    for (std::size_t p = from; p + anchor.size() <= text.size();
         p += at(text, p) >= 0x81 && p + 1 < text.size() ? 2 : 1) {
        if (text.compare(p, anchor.size(), anchor) == 0)
            return p;
    }
    return Bytes::npos;
}

// Up to five units from p, each moved past, joined without the spaces between them.
std::vector<Bytes> readAnchor(const Bytes& t, std::size_t p)
{
    // Fewer than five units come back near the end, and none when p starts at or past the end;
    // unitAt leaves spaces out, so join gives the units back to back.
    std::vector<Bytes> units;
    while (units.size() < 5 && p < t.size()) {
        units.push_back(unitAt(t, p));
        p = movePast(t, p);
    }
    return units;
}

Bytes join(const std::vector<Bytes>& units)
{
    Bytes all;
    for (const Bytes& u : units)
        all += u;
    return all;
}

// Wrong puts a cross over one typed unit, Lose inserts boxes for skipped exam units, and Over puts
// a hash over each extra typed unit.
enum class Act
{
    Wrong,
    Lose,
    Over,
};

// The decision table, row by row.
Act decide(long x, long y, long u, long v)
{
    // x and y are 1-based distances at which a0 and a1 appear in the exam text after the current
    // exam unit; u and v are where e0 and e1 appear in the typed text after a0; 0 means not found.
    // The first row that holds wins.
    if (x == u && x == 0)
        return Act::Wrong;
    if (x == u && y == v)
        return Act::Wrong;
    if (x == u && y > v && v != 0)
        return Act::Over;
    if (x == u && y > v && v == 0)
        return Act::Lose;
    if (x == u && y < v && y != 0)
        return Act::Lose;
    if (x == u && y < v && y == 0)
        return Act::Over;
    // Either e0 is not in the typed text ahead, or a0 appears sooner in the exam text than e0 does
    // in the typed text. Example x=2, y=3, u=0, v=0: caseB holds, y>x and y-x=1, so Lose.
    const bool caseB = x != u && (u == 0 || (0 < x && x < u));
    if (caseB && y > x && (y - x < 11 || x < 11))
        return Act::Lose;
    if (caseB && (y != 0 || v != 0 || x >= 11))
        return Act::Wrong;
    if (caseB)
        return Act::Lose;
    // Outside caseB the remaining rows look at v against u, then y, then v alone.
    if (v > u)
        return Act::Over;
    if (y != 0)
        return Act::Wrong;
    if (v == 0)
        return Act::Over;
    return Act::Wrong;
}

// The codes untypedPosition counts as one word each; every other two-byte code is passed over.
bool countable(unsigned k)
{
    return k >= 0xA440 || k == 0xA1B3 || (k >= 0xA2AF && k <= 0xA2B8) || (k >= 0xA2CF && k <= 0xA343);
}

bool alnum(unsigned char c)
{
    return digit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Walks the raw exam text and counts units as they go by until count is used up. Two-byte codes
// count one each if countable. An ASCII run of letters and digits counts once when a non-alnum
// byte, 0xA140 or a countable code ends it, and a dot between digits does not end it. Example "ab
// c" with count 1: the space ends the run at j=3.
long untypedPosition(const Bytes& t, long count)
{
    std::size_t j = 0;
    bool run = false;
    while (count > 0 && j < t.size()) {
        const unsigned char c = at(t, j);
        if (c >= 0xA1) {
            const unsigned k = c * 256u + (j + 1 < t.size() ? at(t, j + 1) : 0u);
            j = std::min(j + 2, t.size());
            if (k == 0xA140 || countable(k)) {
                if (run)
                    --count;
                run = false;
            }
            if (countable(k))
                --count;
        } else {
            j += 1;
            if (alnum(c))
                run = true;
            else if (c == '.' && j >= 2 && j < t.size() && digit(at(t, j - 2)) && digit(at(t, j)))
                ;
            else {
                if (run)
                    --count;
                run = false;
            }
        }
    }
    // Then skips bytes that start no word, so the result points at the next countable code or
    // letter or digit; for "ab c" it stays at 3.
    while (j < t.size()) {
        const unsigned char c = at(t, j);
        if (c >= 0xA1) {
            if (countable(c * 256u + (j + 1 < t.size() ? at(t, j + 1) : 0u)))
                break;
            j = std::min(j + 2, t.size());
        } else {
            if (alnum(c))
                break;
            ++j;
        }
    }
    return static_cast<long>(j);
}

} // namespace

std::string normaliseForCount(std::string text)
{
    // Letters fold before cleanup, so "a b" is two two-byte codes when the space rule runs and the
    // space goes.
    letterFolding(text);
    punctuationCleanup(text);
    return text;
}

std::string normaliseForComparison(std::string text)
{
    text = normaliseForCount(std::move(text));
    digitAndVariantFolding(text);
    return text;
}

int countWords(std::string_view text)
{
    // Counts units in the count form, without digit folding: "3-5" becomes "3 5", two units.
    const Bytes t = normaliseForCount(Bytes(text));
    int n = 0;
    for (std::size_t p = 0; !unitAt(t, p).empty(); p = movePast(t, p))
        ++n;
    return n;
}

scoring::ScoreResult compareTexts(std::string_view examText, std::string_view typedText)
{
    const Bytes E = normaliseForComparison(Bytes(examText));
    Bytes R = normaliseForComparison(Bytes(typedText));
    // E never changes, so L stays valid; R grows and shrinks as marks go in, so the loops read
    // R.size() afresh.
    const std::size_t L = E.size();
    const Bytes box = "\xA1\xBC", cross = "\xA2\xAE", hash = "\xA1\xAD";
    // passed counts exam units dealt with, and untypedPosition finds the raw-text position from
    // it.
    long score = 0, wrong = 0, lose = 0, over = 0, passed = 0;
    std::size_t ep = 0, ap = 0;

    // Exam units before r become lost, each getting a box inserted at ap; then both sides move
    // past units matched units, which score.
    const auto skipAndCredit = [&](std::size_t r, std::size_t units) {
        while (ep < r) {
            R.insert(ap, box);
            ap += 2;
            ++lose;
            ++passed;
            ep = movePast(E, ep);
        }
        for (std::size_t n = 0; n < units; ++n) {
            ap = movePast(R, ap);
            ep = movePast(E, ep);
        }
        score += static_cast<long>(units);
        passed += static_cast<long>(units);
    };

    // Initial resync: the typed start is searched from the start of the exam text, dropping units
    // from the end while more than two remain. Only a match after position 0 counts exam units as
    // lost; an empty typed text gives an empty anchor, which matches at 0.
    if (!E.empty()) {
        std::vector<Bytes> anchor = readAnchor(R, 0);
        std::size_t r = search(E, join(anchor), 0);
        while (r == Bytes::npos && anchor.size() > 2) {
            anchor.pop_back();
            r = search(E, join(anchor), 0);
        }
        if (r != Bytes::npos && r > 0)
            skipAndCredit(r, anchor.size());
    }

    while (ep < L && ap < R.size()) {
        const Bytes e0 = unitAt(E, ep), a0 = unitAt(R, ap);
        // Equal units score and both sides move on.
        if (e0 == a0) {
            ++score;
            ++passed;
            ep = movePast(E, ep);
            ap = movePast(R, ap);
            continue;
        }
        // On a mismatch the typed text from ap is searched in the exam text from ep, shrinking to
        // no fewer than three units. Only a match strictly after ep realigns, which treats the
        // exam units between them as lost.
        std::vector<Bytes> anchor = readAnchor(R, ap);
        std::size_t r = search(E, join(anchor), ep);
        while (r == Bytes::npos && anchor.size() > 3) {
            anchor.pop_back();
            r = search(E, join(anchor), ep);
        }
        if (r != Bytes::npos && r > ep) {
            skipAndCredit(r, anchor.size());
            continue;
        }

        // Otherwise look one unit ahead on each side and measure how far the current units appear
        // ahead on the other side.
        const std::size_t e1p = movePast(E, ep), a1p = movePast(R, ap);
        const Bytes e1 = unitAt(E, e1p), a1 = unitAt(R, a1p);
        long x = 0, y = 0, u = 0, v = 0;
        long j = 1;
        // j is 1 at the exam unit after ep, and the scan stops once x and y are both found or the
        // text ends.
        for (std::size_t p = e1p; p < L && (x == 0 || y == 0); p = movePast(E, p), ++j) {
            const Bytes unit = unitAt(E, p);
            if (x == 0 && unit == a0)
                x = j;
            if (y == 0 && unit == a1)
                y = j;
        }
        j = 1;
        for (std::size_t p = a1p; p < R.size() && (u == 0 || v == 0); p = movePast(R, p), ++j) {
            const Bytes unit = unitAt(R, p);
            if (u == 0 && unit == e0)
                u = j;
            if (v == 0 && unit == e1)
                v = j;
        }

        switch (decide(x, y, u, v)) {
            case Act::Wrong: {
                ++passed;
                // The typed unit and one following space are replaced by a single cross, and the
                // exam side moves one unit.
                std::size_t len = a0.size();
                if (ap + len < R.size() && R[ap + len] == ' ')
                    ++len;
                R.replace(ap, len, cross);
                ap += 2;
                ++wrong;
                ep = movePast(E, ep);
                break;
            }
            case Act::Lose:
                // Example x=2: two boxes go in at ap, lose grows by 2, passed by 3, and a0 then
                // scores against the exam unit after the two skipped ones.
                lose += x;
                passed += x + 1;
                for (long n = 0; n < x; ++n) {
                    ep = movePast(E, ep);
                    R.insert(ap, box);
                    ap += 2;
                }
                ep = movePast(E, ep);
                ap = movePast(R, ap);
                ++score;
                break;
            case Act::Over:
                // The next u typed units are each overwritten by one hash along with any space
                // after it; then the unit that matches e0 is passed and scores.
                over += u;
                passed += 1;
                for (long n = 0; n < u; ++n) {
                    R.replace(ap, unitLength(R, ap), hash);
                    ap += 2;
                    if (ap + 1 < R.size() && R[ap] == ' ')
                        ++ap;
                }
                ap = movePast(R, ap);
                ep = movePast(E, ep);
                ++score;
                break;
        }
    }

    // Trailing extras: the space after one is passed even when it is the last byte.
    while (ap < R.size()) {
        // Whatever typed text is left after the exam text is used up is extra, one hash per unit.
        R.replace(ap, unitLength(R, ap), hash);
        ap += 2;
        if (ap < R.size() && R[ap] == ' ')
            ++ap;
        ++over;
    }

    // Exam units not reached are untyped.
    long untyped = 0;
    for (std::size_t p = ep; p < L; p = movePast(E, p))
        ++untyped;

    scoring::ScoreResult result;
    result.score = static_cast<std::int32_t>(score);
    result.wrongCount = static_cast<std::int32_t>(wrong);
    result.loseCount = static_cast<std::int32_t>(lose);
    result.overCount = static_cast<std::int32_t>(over);
    result.unTypeWords = static_cast<std::int32_t>(untyped);
    // With nothing untyped, the position is the raw exam length; otherwise it comes from passed
    // units in the raw text.
    result.unTypePos = static_cast<std::int32_t>(untyped == 0 ? static_cast<long>(examText.size())
                                                              : untypedPosition(Bytes(examText), passed));
    // An empty result gets a two-byte code, so revisedAnswer is never empty.
    result.revisedAnswer = R.empty() ? Bytes("\xA1\xB0") : R;
    return result;
}

} // namespace reference
