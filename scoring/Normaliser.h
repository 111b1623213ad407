#pragma once

#include <string>
#include <string_view>

// The three passes that make a typed text and an exam text comparable: letters lose
// case and width, punctuation and line structure go, and the ways of writing digits and
// a fixed list of look-alike characters and words fold to one form. All work on Big5
// bytes and accept any byte sequence.
namespace scoring {

// Full-width lower-case letters become upper-case; ASCII letters become full-width
// upper-case letters.
std::string foldLetters(std::string_view text);

// Removes full-width punctuation and symbols, turns ASCII punctuation and control bytes
// into spaces and keeps a space only right after an ASCII digit; a minus before a number
// becomes "負" and a decimal point between digits "點".
std::string cleanPunctuation(std::string_view text);

// Digits in any form become Chinese numerals, and the listed variant characters and
// words become their standard form.
std::string foldDigitsAndVariants(std::string_view text);

// All three passes: the form in which two texts are compared.
std::string normaliseForComparison(std::string_view text);

// Letter folding and cleanup only: the form in which characters are counted.
std::string normaliseForCount(std::string_view text);

} // namespace scoring
