#include "shell/CommandLine.h"

#include <gtest/gtest.h>

TEST(CommandLine, NoUpdateCountsOnlyAsAWholeWordInExactCase)
{
    struct Case
    {
        QStringList arguments;
        bool launchUpdater;
    };
    const Case cases[] = {
        {{}, true},
        {{"NoUpdate"}, false},
        {{"/NoUpdate"}, false},
        {{"-x", "NoUpdate"}, false},
        {{"a\tNoUpdate\tb"}, false},
        {{"x/NoUpdate/y"}, false},
        {{"other NoUpdate"}, false},
        {{"NoUpdate/"}, false},
        {{"noupdate"}, true},
        {{"NOUPDATE"}, true},
        {{"NoUpdates"}, true},
        {{"-NoUpdate"}, true},
        {{"NoUpdate-now"}, true},
        {{"No", "Update"}, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LaunchUpdaterFromCommandLine(c.arguments), c.launchUpdater)
            << c.arguments.join('|').toStdString();
    }
}

TEST(CommandLine, WordsAreSplitAtTabSlashAndSpace)
{
    EXPECT_EQ(CommandLineWords({"a b\tc/d", "//e"}), (QStringList {"a", "b", "c", "d", "e"}));
}
