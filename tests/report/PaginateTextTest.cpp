#include "report/SheetPrinter.h"

#include <gtest/gtest.h>
#include <string>

namespace {

std::string numberedLines(int count)
{
    std::string text;
    for (int i = 1; i <= count; ++i) {
        text += "L" + std::to_string(i) + "\r\n";
    }
    return text;
}

std::vector<std::size_t> pageSizes(const std::vector<std::vector<std::string_view>>& pages)
{
    std::vector<std::size_t> sizes;
    for (const auto& page : pages) {
        sizes.push_back(page.size());
    }
    return sizes;
}

} // namespace

TEST(PaginateText, LinesPerPageFollowTheLineHeight)
{
    const struct
    {
        int lines, lineHeight, maxPages;
        std::vector<std::size_t> pages;
    } cases[] = {
        {60, 17, 20, {57, 3}}, // the 57th line starts at 999
        {57, 17, 20, {57}},
        {58, 17, 20, {57, 1}},
        {60, 16, 20, {60}},
        {61, 16, 20, {60, 1}},
        {1200, 17, 20, std::vector<std::size_t>(20, 57)}, // the rest is not printed
        {1200, 17, 100000,
         [] {
             std::vector<std::size_t> sizes(21, 57);
             sizes.push_back(3);
             return sizes;
         }()},
        {0, 17, 20, {0}}, // an empty text still gives a page with heading and footer
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lines << " lines, height " << c.lineHeight);
        EXPECT_EQ(pageSizes(PaginateText(numberedLines(c.lines), c.lineHeight, c.maxPages)), c.pages);
    }
}

TEST(PaginateText, LinesAreCutAtCrLfOnly)
{
    const auto pages = PaginateText("a\r\n\r\nb\nc\rd\r\ne", 17, 20);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0], (std::vector<std::string_view> {"a", "", "b\nc\rd", "e"}));
    // The second page starts exactly where the first stopped.
    const std::string sixty = numberedLines(60); // the pages are views into it
    const auto split = PaginateText(sixty, 17, 20);
    ASSERT_EQ(split.size(), 2u);
    EXPECT_EQ(split[0].back(), "L57");
    EXPECT_EQ(split[1], (std::vector<std::string_view> {"L58", "L59", "L60"}));
}

TEST(PaginateText, AFaceTooTallForAnyLineEndsAfterOnePage)
{
    EXPECT_EQ(pageSizes(PaginateText("x\r\ny", 970, 100000)), (std::vector<std::size_t> {0}));
    EXPECT_EQ(pageSizes(PaginateText("x\r\ny", 969, 20)), (std::vector<std::size_t> {1, 1}));
}
