#include "speech/readings/s2pai.h"

#include "speech/pcodex/pcodex.h"
#include "speech/units/phoneticCode.h"

#include <algorithm>
#include <cstring>

namespace {

using namespace phoneticCode;

// Big5 characters by their Big5 value (lead byte × 256 + trail byte).
constexpr uint16_t kComma = 0xA141, kIdeoComma = 0xA142, kPeriod = 0xA143, kDot = 0xA144, kMidDot = 0xA145,
                   kSemicolon = 0xA146, kColon = 0xA147, kQuestion = 0xA148, kExclaim = 0xA149,
                   kParenOpen = 0xA15D, kParenClose = 0xA15E, kQuoteOpen = 0xA175, kQuoteClose = 0xA176;
constexpr uint16_t kOne = 0xA440, kTen = 0xA451, kThree = 0xA454, kSix = 0xA4BB, kZero = 0xB973,
                   kPoint = 0xC249, kCircleZero = 0xA1B3, kCapitalThree = 0xB0D1, kCapitalSix = 0xB3B0,
                   kCapitalOne = 0xB3FC, kFullOne = 0xA2B0, kGe = 0xADD3, kShi = 0xAEC9, kShiIs = 0xAC4F,
                   kZhi = 0xA4A7, kNot = 0xA4A3, kFullA = 0xA2CF, kMonth = 0xA4EB, kOrdinal = 0xB2C4,
                   kFirstDays = 0xAAEC, kDay = 0xA4E9, kDayNumber = 0xB8B9, kHundred = 0xA6CA,
                   kThousand = 0xA464, kTenThousand = 0xB855, kHundredMillion = 0xBBF5, kEvery = 0xA843,
                   kWhole = 0xBEE3, kHowMany = 0xB458, kTwo = 0xA447, kLiang = 0xA8E2, kLe = 0xA446,
                   kCountry = 0xB0EA, kEra = 0xA4B8, kYear = 0xA67E;

// The numeral characters: 0–9 are the digits, 10–12 the units 十 百 千.
constexpr uint16_t kChNum[]
    = {0xB973, 0xA440, 0xA447, 0xA454, 0xA57C, 0xA4AD, 0xA4BB, 0xA443, 0xA44B, 0xA445, 0xA451, 0xA6CA,
       0xA464, 0xB855, 0xBBF5, 0xA5FC, 0xA8CA, 0xABB2, 0xB5B5, 0xC249, 0xA2AF, 0xA2B0, 0xA2B1, 0xA2B2,
       0xA2B3, 0xA2B4, 0xA2B5, 0xA2B6, 0xA2B7, 0xA2B8, 0xA8E2, 0xA145, 0xA144, 0xB3FC, 0xB64C, 0xB0D1,
       0xB876, 0xA5EE, 0xB3B0, 0xAC6D, 0xAEC3, 0xA868, 0xAC42, 0xA8D5, 0xA561, 0xA1B3};
// Units that close a part of a number: 萬 億 兆 京 垓 紫 點 ‧ ． 千 仟.
constexpr uint16_t kGroupUnits[]
    = {0xB855, 0xBBF5, 0xA5FC, 0xA8CA, 0xABB2, 0xB5B5, 0xC249, 0xA145, 0xA144, 0xA464, 0xA561};
// Units inside a part: 十 百 千 and their capital forms.
constexpr uint16_t kPartUnits[] = {0xA451, 0xA6CA, 0xA464, 0xAC42, 0xA8D5, 0xA561};
// Characters that count as digits: 零–九, ０–９, 兩, 壹–玖, ○.
constexpr uint16_t kDigitChars[]
    = {0xB973, 0xA440, 0xA447, 0xA454, 0xA57C, 0xA4AD, 0xA4BB, 0xA443, 0xA44B, 0xA445, 0xA2AF,
       0xA2B0, 0xA2B1, 0xA2B2, 0xA2B3, 0xA2B4, 0xA2B5, 0xA2B6, 0xA2B7, 0xA2B8, 0xA8E2, 0xB3FC,
       0xB64C, 0xB0D1, 0xB876, 0xA5EE, 0xB3B0, 0xAC6D, 0xAEC3, 0xA868, 0xA1B3};
// Unit characters read as two syllables, with their fixed codes.
struct compoundUnit
{
    uint16_t big5;
    uint16_t first;
    uint16_t second;
};
constexpr uint16_t kGong = code(9, 2, 12, 0); // ㄍㄨㄥ
constexpr uint16_t kShiTen = code(17, 0, 0, 1); // ㄕˊ
constexpr uint16_t kBai = code(1, 0, 5, 2); // ㄅㄞˇ
constexpr uint16_t kQian = code(13, 1, 9, 0); // ㄑㄧㄢ
constexpr uint16_t kKe = code(10, 0, 3, 3); // ㄎㄜˋ
constexpr compoundUnit kCompounds[] = {
    {0xA25B, kGong, code(11, 0, 7, 1)}, // 公毫
    {0xA25C, kGong, code(4, 0, 10, 0)}, // 公分
    {0xA25E, kGong, code(8, 1, 0, 2)}, // 公里
    {0xA259, kShiTen, kKe}, // 十克
    {0xA25D, kBai, kKe}, // 百克
    {0xA25A, kQian, kKe}, // 千克
    {0xA261, code(8, 1, 0, 1), code(3, 1, 0, 2)}, // 厘米
    {0xA25F, code(12, 1, 1, 0), code(8, 2, 10, 1)}, // 加侖
    {0xA260, kQian, code(0, 2, 1, 2)}, // 千瓦
};

// What the digit 2 counts when it is said 兩 (2人, 2次, 2小時, 2公斤): measure words and
// the nouns counted without one. A date (2月, 2日), a time (2時, 2點, 2分), a floor and the
// units of a number (2千, 2萬) keep 二.
constexpr uint16_t kCountedByTwo[] = {
    0xA448 /*人*/, 0xA657 /*名*/, 0xA6B8 /*次*/, 0xA5F3 /*件*/, 0xADD3 /*個*/, 0xA6EC /*位*/, 0xB169 /*張*/,
    0xBDF8 /*輛*/, 0xB0A6 /*隻*/, 0xA4E4 /*支*/, 0xA7E2 /*把*/, 0xA5BB /*本*/, 0xA5F7 /*份*/, 0xA4D1 /*天*/,
    0xB667 /*週*/, 0xB5A7 /*筆*/, 0xA55D /*包*/, 0xB27E /*瓶*/, 0xAA4D /*杯*/, 0xB6F4 /*塊*/, 0xABD7 /*度*/,
    0xB6A1 /*間*/, 0xB4C9 /*棟*/, 0xA578 /*台*/, 0xBB4F /*臺*/, 0xABCA /*封*/, 0xADBF /*倍*/, 0xBAD8 /*種*/,
    0xC3FE /*類*/, 0xB7B3 /*歲*/, 0xB1F8 /*條*/, 0xB6B5 /*項*/, 0xB4DA /*款*/, 0xB4C1 /*期*/, 0xA4BD /*公*/,
    0xA470 /*小*/, 0xADB6 /*頁*/, 0xC1FB /*顆*/, 0xB2C9 /*粒*/, 0xAEE8 /*株*/, 0xC2F9 /*雙*/, 0xAE4D /*套*/,
    0xB2D5 /*組*/, 0xB6A4 /*隊*/, 0xAE61 /*家*/, 0xA4E1 /*戶*/, 0xB86F /*罪*/, 0xBDEB /*趟*/, 0xA65E /*回*/,
    0xB94D /*遍*/, 0xA455 /*下*/, 0xA466 /*口*/, 0xBD63 /*箱*/, 0xB355 /*袋*/, 0xC5F8 /*罐*/, 0xB2B0 /*盒*/,
    0xB3A1 /*部*/, 0xBFB4 /*艘*/, 0xAC5B /*架*/, 0xA8E3 /*具*/, 0xAA54 /*枚*/, 0xB56F /*發*/, 0xBCCB /*樣*/,
    0xA6A8 /*成*/, 0xA67E /*年*/};

// 一 keeps its tone before these: 一個, 一十, 一一, 一時, 一是, and a month or day number.
bool keepsOne(uint16_t after)
{
    return after == kGe || after == kTen || after == kOne || after == kShi || after == kShiIs
        || after == kMonth || after == kDayNumber;
}

// Single-character words that follow a name rather than end it: 於 在 是 有 也 都 又 已 均 亦
// 仍 則 即 並 因 與 和 及 向 對 為 以 被 把 將 之 的 了 不 未 沒 很 就 才 只 曾 等 稱 說 而 或 其 後
// 前 時 中 上 下 內 外 者 所 此 該 各 給 讓 使 從 到 由 至 再 還 更 最 皆 全, and the modal words and
// adverbs that lead a verb: 想 要 會 能 可 應 願 敢 肯 須 需 必 常 總 竟 卻 屢 僅 確.
constexpr uint16_t kAfterName[]
    = {0xA9F3, 0xA662, 0xAC4F, 0xA6B3, 0xA45D, 0xB3A3, 0xA453, 0xA477, 0xA7A1, 0xA5E7, 0xA4B4, 0xAB68, 0xA759,
       0xA8C3, 0xA65D, 0xBB50, 0xA94D, 0xA4CE, 0xA656, 0xB9EF, 0xACB0, 0xA548, 0xB351, 0xA7E2, 0xB14E, 0xA4A7,
       0xAABA, 0xA446, 0xA4A3, 0xA5BC, 0xA853, 0xABDC, 0xB44E, 0xA47E, 0xA575, 0xB4BF, 0xB5A5, 0xBAD9, 0xBBA1,
       0xA6D3, 0xA9CE, 0xA8E4, 0xABE1, 0xAB65, 0xAEC9, 0xA4A4, 0xA457, 0xA455, 0xA4BA, 0xA57E, 0xAACC, 0xA9D2,
       0xA6B9, 0xB8D3, 0xA655, 0xB5B9, 0xC5FD, 0xA8CF, 0xB171, 0xA8EC, 0xA5D1, 0xA6DC, 0xA641, 0xC1D9, 0xA7F3,
       0xB3CC, 0xACD2, 0xA5FE, 0xB751, 0xAD6E, 0xB77C, 0xAFE0, 0xA569, 0xC0B3, 0xC440, 0xB4B1, 0xAAD6, 0xB6B7,
       0xBBDD, 0xA5B2, 0xB160, 0xC160, 0xB3BA, 0xAB6F, 0xB9F0, 0xB6C8, 0xBD54};

// What its bearer does right after a name in court text, whether the dictionary holds the
// word or not: 到庭 當庭 到場 到案 證稱 答稱 陳稱 結證 供稱 辯稱 指稱 具結 證述 代理 聲請 否認
// 表示 陳述 提出 坦承 承認 律師 同意 請求 主張 不服 委任 涉嫌 涉犯 諭知 宣示 朗讀 提起 聲明 陳報
// 出庭 作證 認罪 供述 上訴 抗告 答辯 辯護 指認 到院 未到.
constexpr uint16_t kNameVerbs[][2]
    = {{0xA8EC, 0xAE78}, {0xB7ED, 0xAE78}, {0xA8EC, 0xB3F5}, {0xA8EC, 0xAED7}, {0xC3D2, 0xBAD9},
       {0xB5AA, 0xBAD9}, {0xB3AF, 0xBAD9}, {0xB5B2, 0xC3D2}, {0xA8D1, 0xBAD9}, {0xC547, 0xBAD9},
       {0xABFC, 0xBAD9}, {0xA8E3, 0xB5B2}, {0xC3D2, 0xAD7A}, {0xA54E, 0xB27A}, {0xC16E, 0xBDD0},
       {0xA75F, 0xBB7B}, {0xAAED, 0xA5DC}, {0xB3AF, 0xAD7A}, {0xB4A3, 0xA558}, {0xA95A, 0xA9D3},
       {0xA9D3, 0xBB7B}, {0xABDF, 0xAE76}, {0xA650, 0xB74E}, {0xBDD0, 0xA844}, {0xA544, 0xB169},
       {0xA4A3, 0xAA41}, {0xA965, 0xA5F4}, {0xAF41, 0xB6FB}, {0xAF41, 0xA5C7}, {0xBFD9, 0xAABE},
       {0xABC5, 0xA5DC}, {0xAED4, 0xC5AA}, {0xB4A3, 0xB05F}, {0xC16E, 0xA9FA}, {0xB3AF, 0xB3F8},
       {0xA558, 0xAE78}, {0xA740, 0xC3D2}, {0xBB7B, 0xB86F}, {0xA8D1, 0xAD7A}, {0xA457, 0xB644},
       {0xA7DC, 0xA769}, {0xB5AA, 0xC547}, {0xC547, 0xC540}, {0xABFC, 0xBB7B}, {0xA8EC, 0xB07C},
       {0xA5BC, 0xA8EC}};
// Titles that follow a surname: 小姐 先生 女士 太太.
constexpr uint16_t kTitles[][2] = {{0xA470, 0xA96A}, {0xA5FD, 0xA5CD}, {0xA46B, 0xA468}, {0xA4D3, 0xA4D3}};
// The reading a polyphonic character takes in a given name, whatever word the tables made of
// it (林為民, 單德興, 林長青, 黃志行, 陳家樂, 劉家和, 蔡中華, 楊正雄, 鄭傳宗): the character and
// its zhuyin in Big5 (為 ㄨㄟˊ, 興 ㄒㄧㄥ, 長 ㄔㄤˊ, 行 ㄒㄧㄥˊ, 樂 ㄌㄜˋ, 和 ㄏㄜˊ, 華 ㄏㄨㄚˊ,
// 正 ㄓㄥˋ, 傳 ㄔㄨㄢˊ).
struct GivenNameReading
{
    uint16_t character;
    const char* zhuyin;
};
constexpr GivenNameReading kGivenNameReadings[]
    = {{0xACB0, "\xa3\xb9\xa3\xb0\xa3\xbd"},         {0xBFB3, "\xa3\xa3\xa3\xb8\xa3\xb6"},
       {0xAAF8, "\xa3\xa5\xa3\xb5\xa3\xbd"},         {0xA6E6, "\xa3\xa3\xa3\xb8\xa3\xb6\xa3\xbd"},
       {0xBCD6, "\xa3\x7b\xa3\xad\xa3\xbf"},         {0xA94D, "\xa3\x7e\xa3\xad\xa3\xbd"},
       {0xB5D8, "\xa3\x7e\xa3\xb9\xa3\xab\xa3\xbd"}, {0xA5BF, "\xa3\xa4\xa3\xb6\xa3\xbf"},
       {0xB6C7, "\xa3\xa5\xa3\xb9\xa3\xb3\xa3\xbd"}};

// The phonetic code of a character's given-name reading, 0 for a character without one.
uint16_t givenNameReading(uint16_t big5)
{
    for (const GivenNameReading& r : kGivenNameReadings)
        if (r.character == big5) {
            unsigned short code = 0;
            return _str2pcodeArr14(&code, r.zhuyin, 1) == 1 ? code : 0;
        }
    return 0;
}

// Frequent Taiwan surnames that carry no reading rule of their own: 陳 林 黃 張 王 吳 劉 蔡 楊 鄭
// 謝 洪 郭 邱 廖 賴 徐 周 葉 蘇 莊 江 何 蕭 羅 高 潘 朱 鍾 游 彭 詹 胡 施 余 盧 梁 趙 顏 柯 翁 魏 孫
// 戴 范 方 宋 鄧 杜 傅 侯 曹 薛 丁 卓 溫 唐 藍 石 姚 連 馮 歐 程 湯 田 康 姜 白 汪 鄒 尤 巫 鐘 黎 涂
// 龔 嚴 韓 袁 金 童 陸 夏 邵 錢 倪 于 譚 駱 熊 甘 秦 顧 毛 章 官 萬 俞 雷 粘 饒.
constexpr uint16_t kPlainSurnames[]
    = {0xA442, 0xA45F, 0xA4D7, 0xA4E8, 0xA4F2, 0xA4FD, 0xA5CC, 0xA5D0, 0xA5D5, 0xA5DB, 0xA6B6, 0xA6BF, 0xA6F3,
       0xA745, 0xA764, 0xA7BA, 0xA7C5, 0xA7F9, 0xA84C, 0xA8F4, 0xA950, 0xA978, 0xAA4C, 0xAAF2, 0xAAF4, 0xAAF7,
       0xAB4A, 0xAB5C, 0xABB8, 0xABC0, 0xAC49, 0xAC5F, 0xAC78, 0xAD4A, 0xAD53, 0xADD9, 0xADF0, 0xAE4C, 0xAE5D,
       0xAE7D, 0xAFB3, 0xAFCE, 0xB04B, 0xB0AA, 0xB164, 0xB169, 0xB1E4, 0xB1E7, 0xB2F8, 0xB373, 0xB3A2, 0xB3AF,
       0xB3B0, 0xB3B9, 0xB3C5, 0xB45E, 0xB4E5, 0xB4F6, 0xB57B, 0xB5A3, 0xB6BE, 0xB6C0, 0xB7A8, 0xB7C5, 0xB855,
       0xB8AD, 0xB8E2, 0xB951, 0xB970, 0xB9F9, 0xBAB5, 0xBBAF, 0xBC42, 0xBCDA, 0xBCEF, 0xBDB2, 0xBE47, 0xBE48,
       0xBEA4, 0xBF63, 0xBFBD, 0xBFE0, 0xBFFA, 0xC064, 0xC0B9, 0xC1A7, 0xC1C2, 0xC1E9, 0xC1FA, 0xC2C5, 0xC343,
       0xC351, 0xC3B9, 0xC3D3, 0xC459, 0xC4AC, 0xC4C1, 0xC4C7, 0xC555, 0xC5C7, 0xD25C, 0xD6DF};

// The last characters of the role words names follow (被告, 證人, 法官, 律師, 記者, 員警 ...):
// 告 人 官 師 長 員 記 理 委 警 譯 察 授 者 友 事 居 闆 學 工 機.
constexpr uint16_t kRoleEnds[]
    = {0xA769, 0xA448, 0xA978, 0xAE76, 0xAAF8, 0xADFB, 0xB04F, 0xB27A, 0xA965, 0xC4B5, 0xC4B6,
       0xB9EE, 0xB1C2, 0xAACC, 0xA4CD, 0xA8C6, 0xA97E, 0xC1F3, 0xBEC7, 0xA475, 0xBEF7};

// The connectives of court text that open what is said of a name: 經 於 則 亦 並 即 均 等 為 因 與
// 及.
constexpr uint16_t kNameJoins[]
    = {0xB867, 0xA9F3, 0xAB68, 0xA5E7, 0xA8C3, 0xA759, 0xA7A1, 0xB5A5, 0xACB0, 0xA65D, 0xBB50, 0xA4CE};

template<size_t N> bool among(const uint16_t (&list)[N], uint16_t value)
{
    return std::find(std::begin(list), std::end(list), value) != std::end(list);
}

// Stored form (lead byte in the low byte) ↔ Big5 value.
constexpr uint16_t big5Value(uint16_t stored)
{
    return static_cast<uint16_t>((stored & 0xFF) << 8 | stored >> 8);
}
constexpr uint16_t storedForm(uint16_t big5)
{
    return static_cast<uint16_t>((big5 & 0xFF) << 8 | big5 >> 8);
}

bool isUserDefinedArea(uint16_t big5)
{
    return (big5 >= 0x8140 && big5 <= 0x8DFE) || (big5 >= 0x8E40 && big5 <= 0xA0FE)
        || (big5 >= 0xFA40 && big5 <= 0xFEFE);
}

bool isTrailByte(unsigned char c)
{
    return (c >= 0x40 && c <= 0x7E) || (c >= 0xA1 && c <= 0xFE);
}
bool isDigit(unsigned char c)
{
    return c >= '0' && c <= '9';
}
bool isLetter(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool isBreakChar(uint16_t big5)
{
    return big5 == kComma || big5 == kPeriod || big5 == kSemicolon || big5 == kColon || big5 == kQuestion
        || big5 == kExclaim;
}

constexpr int kMaxRunDigits = 50;
constexpr int kMaxCandidatesPerQuery = 16;

} // namespace

void analysisIntegrator::install(const conversionTables& tables, ruleRunner* ruleSource, int outputSize)
{
    tab = &tables;
    rules = ruleSource;
    outputMax = std::clamp(outputSize, 0, auMax);
    resetStore(workAreaBytes - 8 * (auMax + 1) - unitAreaBytes);
}

bool analysisIntegrator::isChineseAt(int pos) const
{
    return pos >= 0 && pos < auTotal && (au[static_cast<std::size_t>(pos)].b5code & 0xFF) >= 0x81;
}

int analysisIntegrator::pauseOf(uint16_t big5)
{
    switch (big5) {
        case kComma:
        case kDot:
        case kSemicolon:
            return 4;
        case kIdeoComma:
        case kParenOpen:
        case kParenClose:
        case kQuoteOpen:
        case kQuoteClose:
            return 2;
        case kPeriod:
            return 8;
        case kColon:
            return 3;
        case kQuestion:
            return 6;
        case kExclaim:
            return 5;
        default:
            return 0;
    }
}

int analysisIntegrator::translate(const char* text, uint8_t* vind, int vindSize, voiceUnit* voice,
                                  int maxVoices)
{
    if (tab == nullptr || text == nullptr)
        return failed;
    if (setupInputString(text, vind, vindSize) < 0)
        return failed;
    initAnalysis();

    // Each segment ends with a break character (or the end of the chunk).
    int segmentStart = 0;
    for (int pos = 0; pos < auTotal; ++pos) {
        const bool breaks
            = isChineseAt(pos) && isBreakChar(big5Value(au[static_cast<std::size_t>(pos)].b5code));
        if (breaks || pos == auTotal - 1) {
            leastUpdate = segmentStart;
            mostUpdate = pos + 1;
            useRulesOfVoc();
            useRulesOfChar();
            segmentStart = pos + 1;
        }
    }
    postProcess();
    setPauses();

    if (voice != nullptr) {
        const int n = std::min({vuTotal, maxVoices, outputMax});
        for (int k = 0; k < n; ++k)
            voice[k] = vu[static_cast<std::size_t>(k)];
    }
    return vuTotal;
}

// ---- Building the lattice ----

int analysisIntegrator::newVoiceUnit(uint16_t pcode)
{
    // Voice units grow upward, run texts downward, in one area.
    const int used
        = (vuTotal + 1) * static_cast<int>(sizeof(voiceUnit)) + (static_cast<int>(nb5.size()) - nb5Bot);
    if (used > unitAreaBytes || vuTotal >= static_cast<int>(vu.size()))
        return -1;
    voiceUnit& v = vu[static_cast<std::size_t>(vuTotal)];
    v = voiceUnit {};
    v.pcode = pcode & 0x3FFF;
    v.tone = identityTone();
    unitChar[static_cast<std::size_t>(vuTotal)] = 0;
    return vuTotal++;
}

int analysisIntegrator::storeRun(const char* text, int len)
{
    const int used = vuTotal * static_cast<int>(sizeof(voiceUnit)) + (static_cast<int>(nb5.size()) - nb5Bot);
    if (used + len + 1 > unitAreaBytes)
        return -1;
    nb5Bot -= len + 1;
    std::memcpy(nb5.data() + nb5Bot, text, static_cast<std::size_t>(len));
    nb5[static_cast<std::size_t>(nb5Bot + len)] = '\0';
    return nb5Bot;
}

bool analysisIntegrator::addUnit(uint16_t code, int voiceUnits, int runOffset)
{
    if (auTotal >= auMax)
        return false;
    analysisUnit& a = au[static_cast<std::size_t>(auTotal++)];
    a = analysisUnit {};
    a.b5code = code;
    a.vuInd = static_cast<uint16_t>(vuTotal - voiceUnits);
    a.len = static_cast<uint8_t>(voiceUnits);
    a.nb5Ind = static_cast<int16_t>(runOffset);
    return true;
}

int analysisIntegrator::setupInputString(const char* text, uint8_t* vind, int vindSize)
{
    auTotal = 0;
    vuTotal = 0;
    nb5Bot = static_cast<int>(nb5.size());
    if (vind != nullptr && vindSize > 0)
        std::memset(vind, 0, static_cast<std::size_t>(vindSize));
    const auto* s = reinterpret_cast<const unsigned char*>(text);
    const int n = static_cast<int>(std::strlen(text));

    // vind is indexed by byte position: the first byte of a character, every byte of a run.
    auto markIndex = [&](int at, int count, int value) {
        for (int k = at; k < at + count; ++k)
            if (vind != nullptr && k < vindSize)
                vind[k] = static_cast<uint8_t>(std::min(value, 255));
    };

    // A run of digits or letters becomes one analysis unit holding the syllables its
    // reader makes; false when the buffers are full.
    int p = 0;
    auto takeRun = [&](auto inRun, void (analysisIntegrator::*readRun)(const char*, int), auto marker) {
        int e = p;
        while (e < n && inRun(s[e]))
            ++e;
        const int off = storeRun(text + p, e - p);
        if (off < 0)
            return false;
        const int first = vuTotal;
        markIndex(p, e - p, first + 1);
        (this->*readRun)(text + p, e - p);
        if (vuTotal < 0 || !addUnit(marker, vuTotal - first, off))
            return false;
        p = e;
        return true;
    };
    while (p < n) {
        if (auTotal >= auMax)
            return failed;
        const unsigned char c = s[p];
        if (c >= 0x81 && p + 1 < n && isTrailByte(s[p + 1])) {
            const uint16_t big5 = static_cast<uint16_t>(c << 8 | s[p + 1]);
            const uint16_t stored = storedForm(big5);
            p += 2;
            if (isUserDefinedArea(big5))
                continue;
            markIndex(p - 2, 1, vuTotal + 1);
            const auto compound = std::find_if(std::begin(kCompounds), std::end(kCompounds),
                                               [&](const compoundUnit& u) { return u.big5 == big5; });
            if (compound != std::end(kCompounds)) {
                const char bytes[2] = {static_cast<char>(c), static_cast<char>(stored >> 8)};
                const int off = storeRun(bytes, 2);
                if (off < 0)
                    return failed;
                makeVoiceOfPhrase(big5);
                if (vuTotal < 2 || !addUnit(auMarker::compound, 2, off))
                    return failed;
                continue;
            }
            const int v = newVoiceUnit(0);
            if (v < 0 || !addUnit(stored, 1, 0))
                return failed;
            unitChar[static_cast<std::size_t>(v)] = big5;
            continue;
        }
        if (isDigit(c)) {
            if (!takeRun([&](unsigned char b) { return isDigit(b) || b == '.' || b == ','; },
                         &analysisIntegrator::makeVoiceOfNumber, auMarker::digits))
                return failed;
            continue;
        }
        if (isLetter(c)) {
            if (!takeRun([&](unsigned char b) { return isLetter(b) || b == ' '; },
                         &analysisIntegrator::makeVoiceOfForeign, auMarker::letters))
                return failed;
            continue;
        }
        const int off = storeRun(text + p, 1);
        if (off < 0 || !addUnit(auMarker::other, 0, off))
            return failed;
        ++p;
    }
    // A run that ran out of room leaves vuTotal negative.
    if (vuTotal < 0)
        return failed;
    au[static_cast<std::size_t>(auTotal)] = analysisUnit {};
    au[static_cast<std::size_t>(auTotal)].b5code = auMarker::end;
    au[static_cast<std::size_t>(auTotal)].vuInd = static_cast<uint16_t>(vuTotal);

    buildLattice();
    return vuTotal < 0 ? failed : 0;
}

void analysisIntegrator::buildLattice()
{
    resetStore(workAreaBytes - 8 * (auMax + 1) - unitAreaBytes);
    std::array<vocaIndexInfo, kMaxCandidatesPerQuery> found {};
    for (int i = 0; i < auTotal; ++i) {
        uint16_t chars[4] = {};
        for (int len = 1; len <= 4 && i + len <= auTotal; ++len) {
            if (!isChineseAt(i + len - 1))
                break;
            chars[len - 1] = au[static_cast<std::size_t>(i + len - 1)].b5code;
            const int n = len == 1 ? tab->getChrIndices(chars[0], found.data(), kMaxCandidatesPerQuery)
                                   : tab->getVocIndices(chars, len, found.data(), kMaxCandidatesPerQuery);
            for (int k = 0; k < std::min(n, kMaxCandidatesPerQuery); ++k) {
                found[static_cast<std::size_t>(k)].len = static_cast<uint8_t>(len);
                if (!insert(i, found[static_cast<std::size_t>(k)])) {
                    vuTotal = failed;
                    return;
                }
            }
        }
    }
}

bool analysisIntegrator::insert(int pos, const vocaIndexInfo& from)
{
    std::array<ruleInfo, 7> senses {};
    int count = 0;
    if (from.rcNum > 0)
        count = std::clamp(tab->getCamnVirtual(from, senses.data(), static_cast<int>(senses.size())), 0, 7);
    if (count == 0) {
        senses[0] = ruleInfo {};
        senses[0].sema = tab->category(semCategory::Na);
        count = 1;
    }
    const int index = newVoc(from, senses.data(), count);
    if (index < 0)
        return false;
    voc(index).next = au[static_cast<std::size_t>(pos)].splink;
    au[static_cast<std::size_t>(pos)].splink = static_cast<int16_t>(index);
    return true;
}

void analysisIntegrator::initAnalysis()
{
    for (int pos = 0; pos <= auTotal; ++pos) {
        wordStart[static_cast<std::size_t>(pos)] = -1;
        nameMark[static_cast<std::size_t>(pos)] = nameAttr::none;
    }
    wordPcode.fill(0);
    nameOverWord.fill(false);
    leastUpdate = 0;
    mostUpdate = auTotal;
    nailFrom = 0;
}

// ---- Runs of digits and letters, compound units ----

void analysisIntegrator::makeVoiceOfNumber(const char* digits, int len)
{
    int groupFirst = vuTotal;
    int groupDigits = 0;
    auto closeGroup = [&]() {
        if (vuTotal > groupFirst) {
            std::array<int, 128> units {};
            const int count = std::min(vuTotal - groupFirst, static_cast<int>(units.size()));
            for (int k = 0; k < count; ++k)
                units[static_cast<std::size_t>(k)] = groupFirst + k;
            readNumberString(units.data(), count);
        }
        groupFirst = vuTotal;
        groupDigits = 0;
    };
    for (int k = 0; k < len && vuTotal >= 0; ++k) {
        const char c = digits[k];
        uint16_t character = 0;
        if (isDigit(static_cast<unsigned char>(c))) {
            if (++groupDigits > kMaxRunDigits)
                continue;
            character = kChNum[c - '0'];
        } else if (c == '.' && k + 1 < len) {
            character = kDot;
        } else if (c == ',') {
            closeGroup();
            continue;
        } else {
            continue;
        }
        const int v = newVoiceUnit(tab->b52pcode(storedForm(character)));
        if (v < 0) {
            vuTotal = failed;
            return;
        }
        unitChar[static_cast<std::size_t>(v)] = character;
    }
    closeGroup();
}

void analysisIntegrator::makeVoiceOfForeign(const char* letters, int len)
{
    int wordFirst = vuTotal;
    int wordLetters = 0;
    auto closeWord = [&]() {
        if (vuTotal > wordFirst)
            groupVoices(wordFirst, vuTotal - wordFirst);
        wordFirst = vuTotal;
        wordLetters = 0;
    };
    for (int k = 0; k < len && vuTotal >= 0; ++k) {
        const auto c = static_cast<unsigned char>(letters[k]);
        uint16_t character = 0;
        if (isLetter(c)) {
            if (++wordLetters > kMaxRunDigits)
                continue;
            const int index = (c >= 'a' ? c - 'a' : c - 'A');
            character = static_cast<uint16_t>(kFullA + index);
        } else if (c == '.' && k > 0 && k + 1 < len && isLetter(static_cast<unsigned char>(letters[k - 1]))
                   && isLetter(static_cast<unsigned char>(letters[k + 1]))) {
            character = kDot;
        } else {
            closeWord();
            continue;
        }
        const int v = newVoiceUnit(tab->b52pcode(storedForm(character)));
        if (v < 0) {
            vuTotal = failed;
            return;
        }
        unitChar[static_cast<std::size_t>(v)] = character;
        vu[static_cast<std::size_t>(wordFirst)].semantic = tab->category(semCategory::N);
    }
    closeWord();
}

void analysisIntegrator::makeVoiceOfPhrase(uint16_t big5)
{
    const auto unit = std::find_if(std::begin(kCompounds), std::end(kCompounds),
                                   [&](const compoundUnit& u) { return u.big5 == big5; });
    if (unit == std::end(kCompounds))
        return;
    const int a = newVoiceUnit(unit->first);
    const int b = a < 0 ? -1 : newVoiceUnit(unit->second);
    if (a < 0 || b < 0) {
        vuTotal = failed;
        return;
    }
    unitChar[static_cast<std::size_t>(a)] = big5;
    unitChar[static_cast<std::size_t>(b)] = big5;
    groupVoices(a, 2);
    vu[static_cast<std::size_t>(a)].semantic = tab->category(semCategory::Nf);
}

void analysisIntegrator::setVoiceSemantic(int first, int count, uint8_t sema)
{
    for (int k = first; k < first + count && k < vuTotal; ++k)
        vu[static_cast<std::size_t>(k)].semantic = sema;
}

void analysisIntegrator::groupVoices(int first, int count, bool inFeet)
{
    // Marks a group and applies the third-tone rule inside it, from its end backwards.
    if (count <= 0)
        return;
    if (count == 1) {
        vu[static_cast<std::size_t>(first)].cut = voiceCut::none;
        return;
    }
    for (int k = 0; k < count; ++k)
        vu[static_cast<std::size_t>(first + k)].cut = k == 0 ? voiceCut::first
            : k == count - 1                                 ? voiceCut::last
                                                             : voiceCut::inner;
    if (inFeet) {
        // Digits said one by one pair up from the end: 五五｜五五.
        for (int k = first + count - 1; k > first; --k) {
            voiceUnit& a = vu[static_cast<std::size_t>(k - 1)];
            const voiceUnit& b = vu[static_cast<std::size_t>(k)];
            if (isSyllable(a.pcode) && isSyllable(b.pcode) && tone(a.pcode) == toneThird
                && tone(b.pcode) == toneThird) {
                a.pcode = withTone(a.pcode, toneSecond);
                --k;
            }
        }
        return;
    }
    // Read as one word, a run of third tones keeps only its last: 五百九, 手寫稿 and 洗臉水
    // become second, second, third. Walking forward, each syllable is compared with its
    // neighbour's own tone, before that neighbour changes.
    for (int k = first; k + 1 < first + count; ++k) {
        voiceUnit& a = vu[static_cast<std::size_t>(k)];
        const voiceUnit& b = vu[static_cast<std::size_t>(k + 1)];
        if (isSyllable(a.pcode) && isSyllable(b.pcode) && tone(a.pcode) == toneThird
            && tone(b.pcode) == toneThird)
            a.pcode = withTone(a.pcode, toneSecond);
    }
}

// ---- Numbers ----

void analysisIntegrator::readNumberString(const int* units, int count)
{
    if (count <= 0)
        return;
    // Capital and special forms are read as the plain numerals. Every numeral starts
    // from its own reading: a dictionary word inside the run (九九 in 一九九五) has
    // already changed its tones, and the run is grouped afresh below.
    for (int k = 0; k < count; ++k) {
        const int v = units[k];
        const uint16_t c = unitChar[static_cast<std::size_t>(v)];
        if (among(kChNum, c)) {
            const uint16_t own = tab->b52pcode(storedForm(c));
            if (own != 0)
                vu[static_cast<std::size_t>(v)].pcode = own;
        }
        uint16_t readAs = 0;
        if (c == kCapitalThree)
            readAs = kThree;
        else if (c == kCapitalSix)
            readAs = kSix;
        else if (c == kMidDot || c == kDot)
            readAs = kPoint;
        else if (c == kCircleZero)
            readAs = kZero;
        if (readAs != 0) {
            const uint16_t p = tab->b52pcode(storedForm(readAs));
            if (p != 0)
                vu[static_cast<std::size_t>(v)].pcode = p;
        }
    }
    // Parts end at a group unit or after four digits; each is read together.
    auto finishPart = [&](int from, int to) {
        if (to <= from)
            return;
        const uint16_t lead = unitChar[static_cast<std::size_t>(units[from])];
        bool hasUnit = false;
        for (int k = from; k < to; ++k) {
            const uint16_t c = unitChar[static_cast<std::size_t>(units[k])];
            hasUnit = hasUnit || among(kPartUnits, c) || among(kGroupUnits, c);
        }
        groupVoices(units[from], to - from, !hasUnit);
        // 一 before a unit changes its tone (一百, 一千, 一萬); read digit by digit it keeps it.
        if ((lead == kOne || lead == kCapitalOne || lead == kFullOne) && hasUnit && to - from > 1)
            setFreqDependOnNext(units[from]);
    };
    int partStart = 0;
    int digitsInPart = 0;
    for (int k = 0; k < count; ++k) {
        const uint16_t c = unitChar[static_cast<std::size_t>(units[k])];
        if (among(kGroupUnits, c)) {
            finishPart(partStart, k + 1);
            partStart = k + 1;
            digitsInPart = 0;
        } else if (among(kDigitChars, c)) {
            if (++digitsInPart > 4) {
                finishPart(partStart, k);
                partStart = k;
                digitsInPart = 1;
            }
        }
    }
    finishPart(partStart, count);
    vu[static_cast<std::size_t>(units[0])].semantic = tab->category(semCategory::Nec);
}

void analysisIntegrator::setFreqDependOnNext(int index)
{
    if (index < 0 || index + 1 >= vuTotal)
        return;
    voiceUnit& v = vu[static_cast<std::size_t>(index)];
    const uint16_t next = vu[static_cast<std::size_t>(index + 1)].pcode;
    if (!isSyllable(v.pcode) || !isSyllable(next))
        return;
    v.pcode = withTone(v.pcode, tone(next) == toneFourth ? toneSecond : toneFourth);
}

bool analysisIntegrator::isNumeralPosition(int pos) const
{
    return isChineseAt(pos) && among(kChNum, big5Value(au[static_cast<std::size_t>(pos)].b5code));
}

void analysisIntegrator::markNumberAndAdjustOneNot()
{
    // A word made only of numerals belongs to the number it stands in.
    auto numeralWordAt = [&](int pos) {
        if (!isNumeralPosition(pos))
            return false;
        const int start = wordStart[static_cast<std::size_t>(pos)];
        if (start < 0)
            return true;
        const int len = au[static_cast<std::size_t>(start)].len;
        for (int k = start; k < start + len; ++k)
            if (!isNumeralPosition(k))
                return false;
        return true;
    };
    std::array<bool, auMax + 1> inNumber {};
    for (int pos = 0; pos < auTotal;) {
        int end = pos;
        while (end < auTotal && numeralWordAt(end))
            ++end;
        // A run must start and end on word boundaries.
        while (end > pos && wordStart[static_cast<std::size_t>(end - 1)] >= 0
               && wordStart[static_cast<std::size_t>(end - 1)]
                       + au[static_cast<std::size_t>(wordStart[static_cast<std::size_t>(end - 1)])].len
                   > end)
            --end;
        if (end - pos >= 2) {
            std::array<int, auMax> units {};
            for (int k = pos; k < end; ++k) {
                units[static_cast<std::size_t>(k - pos)] = au[static_cast<std::size_t>(k)].vuInd;
                inNumber[static_cast<std::size_t>(k)] = true;
            }
            readNumberString(units.data(), end - pos);
        }
        pos = std::max(end, pos + 1);
    }

    for (int pos = 0; pos < auTotal; ++pos) {
        if (au[static_cast<std::size_t>(pos)].b5code == auMarker::digits) {
            adjustSingleDigit(pos);
            continue;
        }
        if (!isChineseAt(pos) || inNumber[static_cast<std::size_t>(pos)])
            continue;
        const uint16_t c = big5Value(au[static_cast<std::size_t>(pos)].b5code);
        const int v = au[static_cast<std::size_t>(pos)].vuInd;
        if (c == kGe) {
            // The measure word after a number, 每, 整 or 幾 keeps its full tone (三個月,
            // 兩個人, 每個), whatever word the tables made; 這個 and 那個 lean on 這 and 那.
            const bool counted = pos > 0
                && (au[static_cast<std::size_t>(pos - 1)].b5code == auMarker::digits
                    || (isChineseAt(pos - 1) && [&] {
                           const uint16_t b = big5Value(au[static_cast<std::size_t>(pos - 1)].b5code);
                           return among(kChNum, b) || b == kEvery || b == kWhole || b == kHowMany;
                       }()));
            voiceUnit& u = vu[static_cast<std::size_t>(v)];
            if (counted && isSyllable(u.pcode) && tone(u.pcode) == toneNeutral)
                u.pcode = withTone(u.pcode, toneFourth);
            continue;
        }
        if (c == kNot) {
            setFreqDependOnNext(v);
            continue;
        }
        if (c != kOne)
            continue;
        const uint16_t before
            = pos > 0 && isChineseAt(pos - 1) ? big5Value(au[static_cast<std::size_t>(pos - 1)].b5code) : 0;
        const uint16_t after = pos + 1 < auTotal && isChineseAt(pos + 1)
            ? big5Value(au[static_cast<std::size_t>(pos + 1)].b5code)
            : 0;
        // 一 as the digit of a date (三月一日) or an ordinal (第一, 初一), or between a
        // doubled verb (等一等, 看一看, 看了一看), whatever words the tables made there.
        const bool dateDay = before == kMonth
            && ((pos >= 2 && isNumeralPosition(pos - 2)) || after == kDay || after == kDayNumber);
        const uint16_t beforeLe = before == kLe && pos >= 2 && isChineseAt(pos - 2)
            ? big5Value(au[static_cast<std::size_t>(pos - 2)].b5code)
            : 0;
        const bool doubledVerb = after != 0 && (before == after || beforeLe == after);
        const bool plainDigit = dateDay || before == kOrdinal || before == kFirstDays || doubledVerb;
        const int start = wordStart[static_cast<std::size_t>(pos)];
        if (start >= 0 && au[static_cast<std::size_t>(start)].len > 1) {
            const int len = au[static_cast<std::size_t>(start)].len;
            // A word that ends in 一 before 百, 千, 萬 or 億 (第一 in 第一百八十五) took the
            // first digit of a number: 一 leads that number and changes before its unit.
            if (start + len - 1 == pos
                && (after == kHundred || after == kThousand || after == kTenThousand
                    || after == kHundredMillion)) {
                setFreqDependOnNext(v);
                continue;
            }
            // The word's own reading, unless the word continues a number before it
            // (七十 + 一條) or 一 is a plain digit as above: then 一 is read plain.
            if ((start == pos && among(kChNum, before)) || plainDigit) {
                const uint16_t plain = tab->b52pcode(storedForm(kOne));
                if (plain != 0)
                    vu[static_cast<std::size_t>(v)].pcode = plain;
                continue;
            }
            // A word stored with 一 in its own tone (一致) is said like 一 standing alone; so is
            // 一 after 不 when it leads a word of its own (不一定, 不一樣, however the tables
            // split them), not 不一 closing a phrase (參差不一).
            auto leadsWordAfterNot = [&] {
                if (before != kNot || after < 0xA440)
                    return false;
                if (start + len - 1 > pos)
                    return true;
                const uint16_t pair[2] = {au[static_cast<std::size_t>(pos)].b5code,
                                          au[static_cast<std::size_t>(pos + 1)].b5code};
                std::array<vocaIndexInfo, kMaxCandidatesPerQuery> found {};
                return tab->getVocIndices(pair, 2, found.data(), kMaxCandidatesPerQuery) > 0;
            };
            const bool leads = start == pos || leadsWordAfterNot();
            if (leads && tone(vu[static_cast<std::size_t>(v)].pcode) == toneFirst && !keepsOne(after))
                setFreqDependOnNext(v);
            continue;
        }
        if (before == kOne || before == kZhi || plainDigit || after == 0)
            continue; // 一一, 之一, the plain digit, or nothing read after it
        if (keepsOne(after) || after < 0xA440)
            continue;
        setFreqDependOnNext(v);
    }
}

void analysisIntegrator::adjustSingleDigit(int pos)
{
    const analysisUnit& a = au[static_cast<std::size_t>(pos)];
    if (a.len != 1)
        return;
    const uint16_t digit = unitChar[static_cast<std::size_t>(a.vuInd)];
    const uint16_t before
        = pos > 0 && isChineseAt(pos - 1) ? big5Value(au[static_cast<std::size_t>(pos - 1)].b5code) : 0;
    const uint16_t after = pos + 1 < auTotal && isChineseAt(pos + 1)
        ? big5Value(au[static_cast<std::size_t>(pos + 1)].b5code)
        : 0;
    if (after < 0xA440 || before == kOrdinal || before == kZhi)
        return;
    if (digit == kTwo) {
        // The single digit 2 counting what follows is said 兩 (2人, 2次, 有期徒刑2年); a
        // year of an era (民國2年, 西元2年) keeps 二.
        const bool eraYear = after == kYear && (before == kCountry || before == kEra);
        const uint16_t liang = tab->b52pcode(storedForm(kLiang));
        if (among(kCountedByTwo, after) && !eraYear && liang != 0)
            vu[static_cast<std::size_t>(a.vuInd)].pcode = liang;
        return;
    }
    // The single digit 1 counting what follows (1年, 1人, 1千元, 折算1日) is said like 一
    // before it; as the day of a month (5月1日, 每月1日), a month (1月), after 第 or 之
    // (第1, 之1) and before a mark or another run it stays as written.
    if (digit != kOne || keepsOne(after) || before == kMonth)
        return;
    setFreqDependOnNext(a.vuInd);
}

// ---- Names and tones across words ----

bool analysisIntegrator::followsNameAt(int pos) const
{
    return pos < auTotal && isChineseAt(pos)
        && among(kAfterName, big5Value(au[static_cast<std::size_t>(pos)].b5code));
}

bool analysisIntegrator::nameFollowerAt(int pos, bool verbsOnly) const
{
    if (pos >= auTotal || !isChineseAt(pos))
        return false;
    const uint16_t first = big5Value(au[static_cast<std::size_t>(pos)].b5code);
    if (!verbsOnly && among(kNameJoins, first))
        return true;
    if (pos + 1 >= auTotal || !isChineseAt(pos + 1))
        return false;
    const uint16_t second = big5Value(au[static_cast<std::size_t>(pos + 1)].b5code);
    return std::any_of(std::begin(kNameVerbs), std::end(kNameVerbs),
                       [&](const auto& v) { return v[0] == first && v[1] == second; });
}

bool analysisIntegrator::titleAt(int pos) const
{
    if (pos + 1 >= auTotal || !isChineseAt(pos) || !isChineseAt(pos + 1)
        || wordStart[static_cast<std::size_t>(pos)] != pos || au[static_cast<std::size_t>(pos)].len != 2)
        return false;
    const uint16_t first = big5Value(au[static_cast<std::size_t>(pos)].b5code);
    const uint16_t second = big5Value(au[static_cast<std::size_t>(pos + 1)].b5code);
    return std::any_of(std::begin(kTitles), std::end(kTitles),
                       [&](const auto& t) { return t[0] == first && t[1] == second; });
}

int analysisIntegrator::givenNameEnd(int pos, bool verbsOnly) const
{
    // The given name after a surname: one committed word of two characters, or one or two
    // single characters, none of them a word that follows names (於, 也, 的 ...). A word of
    // two characters that starts like one (為民) is a given name when what its bearer does
    // follows it (林為民否認), not when anything else does (林為了錢).
    const auto startsWord = [&](int p, int len) {
        return p < auTotal && isChineseAt(p) && wordStart[static_cast<std::size_t>(p)] == p
            && au[static_cast<std::size_t>(p)].len == len
            && (!followsNameAt(p) || (len == 2 && nameFollowerAt(p + 2, verbsOnly)));
    };
    if (startsWord(pos, 2))
        return pos + 2;
    if (!startsWord(pos, 1))
        return pos;
    return startsWord(pos + 1, 1) ? pos + 2 : pos + 1;
}

int analysisIntegrator::plainNameEnd(int pos) const
{
    // A frequent surname with no rule of its own, standing as a word of one character, starts
    // a name when a given name follows it and then what its bearer does in court text
    // (陳小美表示, 林為民否認, 詹美雪表示): the name is then read as one word like the others.
    if (!isChineseAt(pos) || wordStart[static_cast<std::size_t>(pos)] != pos
        || au[static_cast<std::size_t>(pos)].len != 1
        || !among(kPlainSurnames, big5Value(au[static_cast<std::size_t>(pos)].b5code)))
        return 0;
    // After a role word (被告林為民於) a connective shows the name as well.
    const bool afterRole = pos >= 2 && isChineseAt(pos - 1)
        && wordStart[static_cast<std::size_t>(pos - 1)] < pos - 1
        && among(kRoleEnds, big5Value(au[static_cast<std::size_t>(pos - 1)].b5code));
    const int end = givenNameEnd(pos + 1, !afterRole);
    return end > pos + 1 && !titleAt(pos + 1) && nameFollowerAt(end, !afterRole) ? end : 0;
}

void analysisIntegrator::markName()
{
    for (int pos = 0; pos < auTotal;) {
        int plainEnd = 0;
        if (nameMark[static_cast<std::size_t>(pos)] != nameAttr::surname) {
            plainEnd = nameMark[static_cast<std::size_t>(pos)] == nameAttr::none ? plainNameEnd(pos) : 0;
            if (plainEnd == 0) {
                ++pos;
                continue;
            }
            nameMark[static_cast<std::size_t>(pos)] = nameAttr::surname;
        }
        int end = pos;
        while (end < auTotal && nameMark[static_cast<std::size_t>(end)] == nameAttr::surname)
            ++end;
        const int surnameEnd = end;
        while (end < auTotal && nameMark[static_cast<std::size_t>(end)] == nameAttr::givenName)
            ++end;
        if (end == surnameEnd)
            end = plainEnd > 0 ? plainEnd : givenNameEnd(surnameEnd);
        if (end == surnameEnd) {
            pos = end;
            continue;
        }
        const int first = au[static_cast<std::size_t>(pos)].vuInd;
        const int units = au[static_cast<std::size_t>(end - 1)].vuInd + 1 - first;
        // A name is read as one word: its third tones change from the readings its
        // characters were committed with, not from what their own words made of them.
        for (int k = first; k < first + units; ++k)
            if (wordPcode[static_cast<std::size_t>(k)] != 0)
                vu[static_cast<std::size_t>(k)].pcode = wordPcode[static_cast<std::size_t>(k)];
        for (int p = surnameEnd; p < end; ++p) {
            const uint16_t code
                = isChineseAt(p) ? givenNameReading(big5Value(au[static_cast<std::size_t>(p)].b5code)) : 0;
            if (code != 0)
                vu[static_cast<std::size_t>(au[static_cast<std::size_t>(p)].vuInd)].pcode = code;
        }
        groupVoices(first, units);
        if (units == 4 || units == 5) {
            // Said as surname and given name, their third tones changed over the whole name.
            groupVoices(first, 2);
            groupVoices(first + 2, units - 2);
            vu[static_cast<std::size_t>(first)].semantic = tab->category(semCategory::Fname);
            vu[static_cast<std::size_t>(first + 2)].semantic = tab->category(semCategory::Gname);
        } else {
            vu[static_cast<std::size_t>(first)].semantic = tab->category(semCategory::Name);
        }
        pos = end;
    }
}

void analysisIntegrator::adjustFreqOnNoneNTail()
{
    for (int k = vuTotal - 2; k >= 0; --k) {
        voiceUnit& a = vu[static_cast<std::size_t>(k)];
        voiceUnit& b = vu[static_cast<std::size_t>(k + 1)];
        if (!isSyllable(a.pcode) || !isSyllable(b.pcode))
            continue;
        // A neutral-tone syllable after a word leans on that word.
        if (tone(b.pcode) == toneNeutral && b.cut == voiceCut::none && a.cut != voiceCut::none) {
            if (a.cut == voiceCut::last)
                a.cut = voiceCut::inner;
            b.cut = voiceCut::last;
            continue;
        }
        if (tone(a.pcode) != toneThird || tone(b.pcode) != toneThird)
            continue;
        // Inside one group the grouping already applied the rule. Across a word boundary in
        // the same phrase it applies too (處理此案, 給予補償, 很少起訴), judged from the end
        // with the neighbour as it will be said: a third tone that has itself become second
        // no longer changes the one before, so a chain of single words falls into feet of
        // two (我也｜很好). A pause or a mark between them keeps them apart.
        if (a.cut == voiceCut::first || a.cut == voiceCut::inner)
            continue;
        // Groups of digits said one by one are kept apart by a short break.
        if (among(kDigitChars, unitChar[static_cast<std::size_t>(k)])
            && among(kDigitChars, unitChar[static_cast<std::size_t>(k + 1)]))
            continue;
        a.pcode = withTone(a.pcode, toneSecond);
    }
}

void analysisIntegrator::postProcess()
{
    markName();
    markNumberAndAdjustOneNot();
    adjustFreqOnNoneNTail();
}

void analysisIntegrator::setPauses()
{
    for (int pos = 0; pos < auTotal; ++pos) {
        if (!isChineseAt(pos) || au[static_cast<std::size_t>(pos)].len == 0)
            continue;
        const uint16_t c = big5Value(au[static_cast<std::size_t>(pos)].b5code);
        if (c >= 0xA440)
            continue;
        voiceUnit& v = vu[static_cast<std::size_t>(au[static_cast<std::size_t>(pos)].vuInd)];
        const int pause = pauseOf(c);
        v.tone.attr[1].num = static_cast<uint8_t>(pause);
        // A mark without a reading still needs a pause code to be heard as a pause.
        if (pause > 0 && v.pcode == 0)
            v.pcode = symbolPause;
    }
}

// ---- Votes from rules ----

void analysisIntegrator::addScoreTo(int pos, int len, const uint16_t* codes, uint8_t sema, int weight,
                                    bool fixed)
{
    if (pos < 0 || pos >= auTotal || len < 1 || len > 4 || pos + len > auTotal)
        return;
    auto addTo = [](uint8_t& score, int w) { score = static_cast<uint8_t>(std::clamp(score + w, 0, 255)); };
    for (int c = au[static_cast<std::size_t>(pos)].splink; c >= 0; c = voc(c).next) {
        vocaInfo& v = voc(c);
        if (!v.valid || v.len != len || !std::equal(codes, codes + len, v.pcode))
            continue;
        if (sema != 0) {
            for (int k = 0; k < v.rcNum; ++k) {
                ruleInfo& r = rule(v.rcInd + k);
                if (tab->branchTo(sema, r.sema)) {
                    addTo(r.score, weight);
                    return;
                }
            }
        }
        addTo(v.score, weight);
        return;
    }
    if (!fixed)
        createCandidate(pos, len, codes, len == 1 ? 6 : 8, len == 1 ? 0 : 8, weight);
}

int analysisIntegrator::createCandidate(int pos, int len, const uint16_t* codes, int lFreq, int rFreq,
                                        int score)
{
    if (pos < 0 || len < 1 || len > 4 || pos + len > auTotal)
        return -1;
    for (int k = 0; k < len; ++k)
        if (!isChineseAt(pos + k))
            return -1;
    vocaIndexInfo created;
    std::copy(codes, codes + len, created.pcode);
    created.len = static_cast<uint8_t>(len);
    created.lFreq = static_cast<uint8_t>(std::clamp(lFreq, 0, 255));
    created.rFreq = static_cast<uint8_t>(std::clamp(rFreq, 0, 255));
    created.dict = 3;
    if (!insert(pos, created))
        return -1;
    const int index = au[static_cast<std::size_t>(pos)].splink;
    voc(index).score = static_cast<uint8_t>(std::clamp(score, 0, 255));
    return index;
}
