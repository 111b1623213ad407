#pragma once
// Normalising exam sentences and typed answers so that numbers written in different ways
// compare equal: Arabic digits become full-width, a minus before a number becomes "負", a
// point between digits "點", a percent sign after a digit "百分比", and in answers a times
// sign between digits "乘". Spaces and control bytes are removed.

#include "DictationWindowKind.h"

#include <string>
#include <string_view>

namespace session {

// Which characters count as digits besides "０"–"９".
enum class NumeralSet
{
    Common, // 零一二三四五六七八九
    CommonAndFormal, // 零一二三四五六七八九壹貳參肆伍陸柒捌玖
};

// The numeral set each test window normalises its sentences with.
NumeralSet NumeralSetOf(DictationWindowKind window);

// Normalises a raw exam sentence before it is scored or spoken. Two-byte characters start
// at 0x81; user-defined characters (0x8140–0x8DFE) are removed; full-width letters and
// 'X'/'x' are letters, so "Ｂ－２" keeps its dash while "－５" becomes "負５".
std::string NormaliseExamSentence(std::string_view text, NumeralSet numerals);

// Normalises the text typed by the examinee. Two-byte characters start at 0xA1; a minus
// before a digit always becomes "負"; "Ｘ", "ｘ", 'X' and 'x' between digits become "乘".
std::string NormaliseAnswer(std::string_view text);

} // namespace session
