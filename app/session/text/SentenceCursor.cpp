/*
 * Cuts exam text into sentences by walking the bytes from the cursor position and moving that
 * position in place. The first loop takes characters until it reaches a sentence-ending mark, a
 * space or closing parenthesis before a CR on a line with content, a lead byte without its trail
 * byte, or the end of the text. The second loop then takes marks that directly follow; which marks
 * it takes depends on the window kind. When the flag asks for them, sentence heads are appended to
 * the cursor while the first loop runs.
 */
#include "SentenceCursor.h"

#include "Big5.h"

namespace session {

namespace {

using big5::byteAt;
using big5::codeAt;

constexpr unsigned kIdeographicSpace = 0xA140; // "　"
constexpr unsigned kClosingParen = 0xA15E; // "）"
constexpr unsigned kCircleZero = 0xA1B3; // "○"
constexpr unsigned kFirstContentCode = 0xA2AE; // from here on a character is real content
constexpr unsigned kFirstCountedHead = 0xA2AF; // from here on a character counts as a head
constexpr char kCarriageReturn = '\r';

bool endsSentence(unsigned code)
{
    switch (code) {
        case 0xA141: // ，
        case 0xA143: // 。
        case 0xA147: // ：
        case 0xA148: // ？
        case 0xA152: // ﹕
            return true;
        default:
            return false;
    }
}

// Marks taken into the sentence after its end. The large window takes fewer of them, so
// there a second "：" starts a sentence of its own.
bool absorbedTwoByteMark(unsigned code, DictationWindowKind window)
{
    // The standard window absorbs all five ending marks, while the large one absorbs only "，", "。"
    // and "？".
    if (window == DictationWindowKind::Standard)
        return endsSentence(code);
    return code == 0xA141 || code == 0xA143 || code == 0xA148;
}

bool absorbedByteMark(unsigned char byte, DictationWindowKind window)
{
    // '?' is absorbed by both windows; ':' only by the standard one.
    return byte == '?' || (byte == ':' && window == DictationWindowKind::Standard);
}

bool nextIsCarriageReturn(std::string_view text, std::size_t position)
{
    return position < text.size() && text[position] == kCarriageReturn;
}

} // namespace

std::string NextSentence(SentenceCursor& cursor, std::string_view examText, DictationWindowKind window,
                         int showTextFlag)
{
    std::string sentence;
    int headCount = 0;
    bool content = false;
    const bool collectHeads = showTextFlag == kShowSentenceHeads;
    std::size_t& pos = cursor.position;
    const std::size_t end = examText.size();
    // Clamping means a cursor past the end yields an empty sentence instead of reading out of
    // range.
    if (pos > end)
        pos = end;

    while (pos < end) {
        const unsigned char b = byteAt(examText, pos);
        if (b == 0x80) {
            // 0x80 starts no character: it and the byte after it are skipped.
            pos = pos + 2 <= end ? pos + 2 : end;
        } else if (b >= big5::kLeadFrom81) {
            // A lead byte in the last position is appended alone and ends the sentence through the
            // break below.
            const bool complete = pos + 1 < end;
            const std::size_t length = complete ? 2 : 1;
            const unsigned code = codeAt(examText, pos);
            const std::string_view character = examText.substr(pos, length);
            sentence.append(character);
            if (code >= kFirstContentCode)
                content = true;
            // A lead byte without its trail byte is no character to show among the heads.
            if (collectHeads && complete && headCount < 3 && code != kIdeographicSpace) {
                cursor.heads.append(character);
                if (code >= kFirstCountedHead || code == kCircleZero)
                    ++headCount;
            }
            pos += length;
            // The ending mark stays in this sentence and the cursor moves past it.
            if (!complete || endsSentence(code) || pos >= end)
                break;
            // Only the CR's presence is checked; it is left unconsumed and is picked up at the
            // start of the next sentence.
            if ((code == kIdeographicSpace || code == kClosingParen) && content
                && nextIsCarriageReturn(examText, pos))
                break;
        } else {
            sentence.push_back(static_cast<char>(b));
            if (b > 0x30)
                content = true;
            // On the ASCII path every byte above the space is counted as a head, so ASCII
            // punctuation uses up one of the three.
            if (collectHeads && headCount < 3 && b > 0x20) {
                cursor.heads.push_back(static_cast<char>(b));
                ++headCount;
            }
            ++pos;
            // Of the ASCII marks, only ':' and '?' end a sentence; ',' and '.' do not.
            if (b == ':' || b == '?' || pos >= end)
                break;
            if ((b == ' ' || b == ')') && content && nextIsCarriageReturn(examText, pos))
                break;
        }
    }

    // Here lead bytes start at 0xA1, so a byte from 0x81 to 0xA0 goes to the single-byte branch
    // and stops the loop. For example, "甲？？乙" gives "甲？？" and leaves the cursor on "乙".
    while (pos < end) {
        const unsigned char b = byteAt(examText, pos);
        if (b >= big5::kLeadFromA1) {
            // A lead byte without its trail byte ends absorption, so only whole marks are added.
            if (pos + 1 >= end || !absorbedTwoByteMark(codeAt(examText, pos), window))
                break;
            sentence.append(examText.substr(pos, 2));
            pos += 2;
        } else {
            if (!absorbedByteMark(b, window))
                break;
            sentence.push_back(static_cast<char>(b));
            ++pos;
        }
    }
    return sentence;
}

} // namespace session
