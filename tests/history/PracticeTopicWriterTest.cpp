// The practice topic: sentences richest in the weak characters, each once, Big5 lines with
// CR LF; written into the topic folder beside the topics it came from.
#include "history/PracticeTopicWriter.h"

#include "platform/Cp950.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

std::string b5(const std::string& utf8)
{
    return platform::utf8ToCp950(utf8);
}

WeakCharacter weak(const std::string& characterUtf8, int wrong)
{
    WeakCharacter w;
    w.Character = b5(characterUtf8);
    w.Wrong = wrong;
    return w;
}

TEST(PracticeTopic, PicksTheRichestSentencesOnceEachAsCrLfLines)
{
    const std::vector<std::string> sources {
        b5("甲乙丙。告示公告再公告！無關的句子。\r\n拍賣公告；"),
        b5("　告示公告再公告！\r\n另一句無關\r\n"), // the same sentence again, full-width spaced
    };
    const std::string topic = BuildPracticeTopic(sources, {weak("告", 2), weak("賣", 1)}, 10'000);
    EXPECT_EQ(topic, b5("告示公告再公告！\r\n拍賣公告；\r\n"));
}

TEST(PracticeTopic, StopsOnceTheTextIsLongEnough)
{
    std::string source;
    for (int n = 0; n < 50; ++n) {
        source += b5("公告一則。");
    }
    source += b5("公告二則。");
    const std::string topic = BuildPracticeTopic({source}, {weak("告", 1)}, 5);
    EXPECT_EQ(topic, b5("公告一則。") + "\r\n");
}

TEST(PracticeTopic, TrailBytesThatLookLikeLeadBytesAreNotCounted)
{
    // "許" (0xB35C) ends in a byte that starts no weak character; the pair straddling two
    // characters must not be taken for one.
    const std::string straddle = b5("許功");
    const std::string lookAlike = straddle.substr(1, 2);
    WeakCharacter w;
    w.Character = lookAlike;
    w.Wrong = 1;
    EXPECT_TRUE(BuildPracticeTopic({straddle + b5("。")}, {w}, 100).empty());
}

TEST(PracticeTopic, WrittenBesideTheTopicsWithoutUsingEarlierPracticeTopics)
{
    QTemporaryDir dir;
    const auto write = [&](const QString& name, const std::string& text) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.data(), static_cast<qint64>(text.size()));
    };
    write(QStringLiteral("topic.txt"), b5("法院公告。\r\n"));
    write(QStringLiteral("weak-characters-20240101-000000.txt"), b5("告告告。\r\n"));
    const PracticeTopicResult result = WritePracticeTopic(dir.path(), {weak("告", 1)}, 1'700'000'000);
    ASSERT_TRUE(result.ok) << result.error.toStdString();
    EXPECT_EQ(QFileInfo(result.path).dir().absolutePath(), QDir(dir.path()).absolutePath());
    EXPECT_TRUE(QFileInfo(result.path).fileName().startsWith(QStringLiteral("weak-characters-")));
    QFile file(result.path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll().toStdString(), b5("法院公告。\r\n"));

    // The same second again: the first file is kept, not overwritten.
    const PracticeTopicResult again = WritePracticeTopic(dir.path(), {weak("院", 1)}, 1'700'000'000);
    EXPECT_FALSE(again.ok);
    EXPECT_FALSE(again.error.isEmpty());
}

TEST(PracticeTopic, NothingToWriteIsSaid)
{
    QTemporaryDir dir;
    EXPECT_FALSE(WritePracticeTopic(dir.path(), {weak("告", 1)}, 0).ok) << "no topics";
    EXPECT_FALSE(WritePracticeTopic(dir.path(), {}, 0).ok) << "no weak characters";
    QFile file(dir.filePath(QStringLiteral("topic.txt")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(b5("甲乙。").c_str());
    file.close();
    const PracticeTopicResult result = WritePracticeTopic(dir.path(), {weak("告", 1)}, 0);
    EXPECT_FALSE(result.ok) << "no sentence holds one";
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1);
}

} // namespace
