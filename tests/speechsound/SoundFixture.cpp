#include "SoundFixture.h"

#include "speech/sound/winmain.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <algorithm>
#include <cstring>
#include <fstream>

namespace soundtest {

void ensureApplication()
{
    static int argc = 1;
    static char name[] = "speechsound-test";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv); // lives for the whole test program
}

std::uint16_t syllableCode(char letter)
{
    // initial, medial, final, tone
    switch (letter) {
        case 'a':
            return std::uint16_t((1 << 9) | (1 << 3) | 0); // key 0@o1f
        case 'b':
            return std::uint16_t((2 << 9) | (1 << 7) | (9 << 3) | 3); // 1mx4f
        case 'c':
            return std::uint16_t((12 << 9) | (3 << 7) | (13 << 3) | 1); // bn#2f
        case 'd':
            return std::uint16_t((0 << 9) | (0 << 7) | (13 << 3) | 4); // @@#0f
        case 'e':
            return std::uint16_t((21 << 9) | (2 << 7) | (0 << 3) | 2); // km@3f
        case 'q':
            return std::uint16_t((5 << 9) | (2 << 7) | (5 << 3) | 2); // not recorded
        default:
            return 0;
    }
}

int recordingLength(char letter)
{
    return 1000 + 100 * (letter - 'a');
}

std::uint8_t recordingValue(char letter)
{
    return std::uint8_t(150 + 10 * (letter - 'a'));
}

void writeVoicePair(const std::string& indexPath, const std::string& dataPath,
                    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> recordings)
{
    std::sort(recordings.begin(), recordings.end());
    std::ofstream index(indexPath, std::ios::binary);
    std::ofstream data(dataPath, std::ios::binary);
    std::int32_t offset = 0;
    auto record = [&](const std::string& key) {
        char bytes[10] = {};
        std::memcpy(bytes, key.data(), std::min<std::size_t>(key.size(), 6));
        std::memcpy(bytes + 6, &offset, 4);
        index.write(bytes, 10);
    };
    for (const auto& [key, samples] : recordings) {
        record(key);
        data.write(reinterpret_cast<const char*>(samples.data()), std::streamsize(samples.size()));
        offset += std::int32_t(samples.size());
    }
    // The closing record: it only ends the recording before it.
    record("~~~~~~");
}

void writeVoiceFiles(const std::string& dataDir)
{
    const std::string dir = dataDir + "/SPKTAB/";
    std::filesystem::create_directories(dir);
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> main;
    for (char voice : {'m', 'w'}) {
        for (char letter : std::string("abcde")) {
            // The female voice's recordings are one sample longer, to tell them apart.
            const int length = recordingLength(letter) + (voice == 'w' ? 1 : 0);
            main.emplace_back(std::string(1, voice) + speech::getVoiceName(syllableCode(letter)),
                              std::vector<std::uint8_t>(std::size_t(length), recordingValue(letter)));
        }
    }
    writeVoicePair(dir + "OKMAIN.NDX", dir + "OKMAIN.WAV", main);
    writeVoicePair(dir + "CUSTOM.NDX", dir + "CUSTOM.WAV",
                   {{"xding", std::vector<std::uint8_t>(CustomLength, CustomValue)}});
}

std::vector<std::uint8_t> unitBytes(std::uint16_t code, const char* custom, int pauseTenths, int cut)
{
    std::vector<std::uint8_t> unit(15, 0);
    const std::uint16_t word = std::uint16_t((code & 0x3FFF) | (cut << 14));
    unit[0] = std::uint8_t(word & 0xFF);
    unit[1] = std::uint8_t(word >> 8);
    std::strncpy(reinterpret_cast<char*>(unit.data() + 2), custom, 5);
    // Identity tone records (num 1, den 1, inc 0); the second one's num holds a pause.
    for (int r = 0; r < 3; ++r)
        unit[std::size_t(8 + 2 * r)] = 0x11;
    if (pauseTenths)
        unit[10] = std::uint8_t(0x10 | (pauseTenths & 0x0F));
    return unit;
}

void installNotationPipeline(int tablesLoad)
{
    speech::SpeechPipeline pipeline;
    pipeline.cutText = [](std::string_view text, const std::function<int(std::string&)>& playChunk) {
        std::size_t from = 0;
        while (from < text.size()) {
            const std::size_t end = std::min(text.find(';', from), text.size());
            std::string chunk(text.substr(from, end - from));
            if (playChunk(chunk) != 0)
                return;
            from = end + 1;
        }
    };
    pipeline.loadTables = [tablesLoad](const std::string&, const std::string&) { return tablesLoad; };
    pipeline.convertChunk = [](std::string& chunk, std::uint8_t* units, int max, long) {
        int count = 0;
        for (char ch : chunk) {
            if (count >= max)
                break;
            std::vector<std::uint8_t> unit;
            if (ch == ',')
                unit = unitBytes(0x2E00, "", 4);
            else if (ch == 'x')
                unit = unitBytes(0, "xding");
            else if (syllableCode(ch) != 0)
                unit = unitBytes(syllableCode(ch));
            else
                continue;
            std::memcpy(units + std::size_t(count) * 15, unit.data(), 15);
            ++count;
        }
        return count;
    };
    speech::setSpeechPipeline(pipeline);
}

std::vector<std::uint8_t> wavSamples(const std::string& path, int* sampleRate)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() < 44)
        return {};
    if (sampleRate)
        std::memcpy(sampleRate, bytes.data() + 24, 4);
    return std::vector<std::uint8_t>(bytes.begin() + 44, bytes.end());
}

bool waitForStop(int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!speech::isStop()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    // Let the window's deferred deletion run.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return true;
}

} // namespace soundtest
