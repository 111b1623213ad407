// The phonetic-code library: a dense ordinal of Big5 codes and the conversion between
// zhuyin text (Big5) and 14-bit phonetic codes. Plain C entry points, so the engine, the
// table builder and any C caller share one definition of the ordinal.
//
// A Big5 character is passed as a little-endian word of its two bytes as stored in text:
// the lead byte is the low byte (the bytes A4 40 of 一 give 0x40A4).
//
// Phonetic code, 14 bits: tone in bits 0-2 (0 first, 1 second, 2 third, 3 fourth,
// 4 neutral), final in bits 3-6 (1-13 = ㄚ … ㄦ), medial in bits 7-8 (1-3 = ㄧ ㄨ ㄩ),
// initial in bits 9-13 (1-21 = ㄅ … ㄙ; 23 marks a symbol, not a syllable).
#ifndef VELLORA_SPEECH_PCODEX_PCODEX_H
#define VELLORA_SPEECH_PCODEX_PCODEX_H

#ifdef __cplusplus
extern "C" {
#endif

/* Room _pcode2str14 may need: initial, medial, final and tone mark, two bytes each, and NUL. */
enum
{
    PCODEX_TEXT_MAX = 9
};

/* Non-zero when code is a two-byte Big5 character (lead 81-FE, trail 40-7E or A1-FE). */
int _isBig5(unsigned short code);

/* Ordinal of code counted from b5From (negative when code comes before b5From);
   -32768 when either is not a Big5 character or the distance does not fit a short. */
short _b5Diff(unsigned short code, unsigned short b5From);

/* The character n places after base in the same ordinal (n may be negative);
   0 when base is not Big5 or the result falls outside the Big5 range. */
unsigned short _b5Seek(unsigned short base, int n);

/* Converts zhuyin text (Big5 symbols ㄅ…ㄩ with tone marks ˙ˉˊˇˋ; syllables end at a tone
   mark, at a blank, at the end, or where a symbol of the same or an earlier field follows)
   into at most maxCodes phonetic codes. Returns the number of codes, or -1 when the text
   holds anything that is not zhuyin, or more than maxCodes syllables. */
int _str2pcodeArr14(unsigned short* codes, const char* text, int maxCodes);

/* Writes the zhuyin text of one code (first tone without a mark) NUL-terminated into text,
   which must hold PCODEX_TEXT_MAX bytes; returns its length. A code that is not a
   syllable (no initial, medial or final, a symbol, or a field out of range) writes "". */
int _pcode2str14(unsigned short code, char* text);

#ifdef __cplusplus
}
#endif

#endif
