#include "tools/tvsay/SpeakCommand.h"

#include "platform/Cp950.h"
#include "speech/sound/winmain.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace tvsay {

bool speedOfLevel(int level, int& rest, int& percent)
{
    static const int table[15][2]
        = {{110, 100}, {90, 100}, {70, 100}, {58, 100}, {45, 100}, {35, 100}, {25, 100}, {18, 100},
           {10, 100},  {17, 75},  {16, 68},  {12, 66},  {8, 66},   {4, 63},   {2, 58}};
    if (level < 1 || level > 15)
        return false;
    rest = table[level - 1][0];
    percent = table[level - 1][1];
    return true;
}

int speakText(const std::string& big5, const SpeakSettings& settings, const std::string& wavPath,
              std::string& error)
{
    if (wavPath.empty())
        qunsetenv("TVSPEECH_WAVEOUT");
    else {
        // A fresh file for each rendering.
        QFile::remove(QString::fromStdString(wavPath));
        qputenv("TVSPEECH_WAVEOUT",
                QByteArray("file:") + QFile::encodeName(QString::fromStdString(wavPath)) + ",fast");
    }
    int rest = settings.rest;
    int percent = settings.percent;
    int levelRest = 0;
    int levelPercent = 100;
    if (speedOfLevel(settings.level, levelRest, levelPercent)) {
        if (rest < 0)
            rest = levelRest;
        if (percent < 0)
            percent = levelPercent;
    }
    rest = rest < 0 ? 50 : rest;
    percent = percent < 0 ? 100 : percent;

    std::string dir
        = settings.dataDir.empty() ? QCoreApplication::applicationDirPath().toStdString() : settings.dataDir;
    if (!dir.empty() && dir.back() != '/')
        dir += '/';
    speech::setPath(dir.c_str());
    speech::setVolume(settings.volume);
    speech::setVoiceType(settings.voice);
    // The engine takes rest, rate and echo from its settings when speech starts; set them
    // there as the program does, and as the current values when the store cannot be written.
    speech::setParam(rest, settings.freq, settings.echo);
    speech::engine().nRest = short(std::clamp(rest, 0, 200));
    speech::engine().nFreq = short(std::clamp(settings.freq, 0, 100));
    speech::engine().nEcho = short(std::clamp(settings.echo, 0, 100));
    speech::setPercentOfWavLen(percent);

    speech::setMessageBoxSink([&error](const QString& text, const QString&) { error = text.toStdString(); });
    const int result = speech::textOut(big5.c_str());
    if (result != 0) {
        speech::showLastError(result);
        speech::breakSpeech();
        return result;
    }
    while (!speech::isStop())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}

void printSayHelp()
{
    std::printf("  say [OPTIONS] TEXT...   speak the text (UTF-8) on the sound device\n"
                "      --wav FILE          render into a WAV file instead\n"
                "      --file FILE         read the text from a UTF-8 file\n"
                "      --voice m|w         male or female voice (default w)\n"
                "      --level N           speed level 1-15 (default 5): sets rest and percent\n"
                "      --rest N            pause factor 0-200 (default: from the level)\n"
                "      --percent N         part of each syllable played, percent (default: from the level)\n"
                "      --volume N          1-10 (default 10)\n"
                "      --freq N            playback rate factor 0-100 (default 55)\n"
                "      --echo N            echo 0-100 (default 0)\n"
                "      --data DIR          folder holding SPKTAB/ (default: the program's folder)\n");
}

int runSayCommand(int argc, char** argv)
{
    SpeakSettings settings;
    std::string wavPath;
    std::string text;
    std::string textFile;
    for (int i = 0; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "tvsay: %s needs a value\n", arg.c_str());
                std::exit(2);
            }
            return argv[++i];
        };
        auto number = [&](int low, int high) {
            const std::string v = value();
            char* end = nullptr;
            const long n = std::strtol(v.c_str(), &end, 10);
            if (v.empty() || *end != '\0' || n < low || n > high) {
                std::fprintf(stderr, "tvsay: %s takes a number from %d to %d, not '%s'\n", arg.c_str(), low,
                             high, v.c_str());
                std::exit(2);
            }
            return int(n);
        };
        if (arg == "--wav")
            wavPath = value();
        else if (arg == "--file")
            textFile = value();
        else if (arg == "--voice") {
            const std::string v = value();
            if (v != "m" && v != "w") {
                std::fprintf(stderr, "tvsay: --voice is m or w, not '%s'\n", v.c_str());
                return 2;
            }
            settings.voice = v[0];
        } else if (arg == "--level")
            settings.level = number(1, 15);
        else if (arg == "--rest")
            settings.rest = number(0, 200);
        else if (arg == "--percent")
            settings.percent = number(1, 100);
        else if (arg == "--volume")
            settings.volume = number(1, 10);
        else if (arg == "--freq")
            settings.freq = number(0, 100);
        else if (arg == "--echo")
            settings.echo = number(0, 100);
        else if (arg == "--data")
            settings.dataDir = value();
        else if (arg == "--help" || arg == "-h") {
            printSayHelp();
            return 0;
        } else if (arg.starts_with("--")) {
            std::fprintf(stderr, "tvsay: unknown option '%s' (see --help)\n", arg.c_str());
            return 2;
        } else
            text += (text.empty() ? "" : " ") + arg;
    }
    if (!textFile.empty()) {
        std::ifstream in(textFile, std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "tvsay: cannot read %s\n", textFile.c_str());
            return 1;
        }
        std::stringstream content;
        content << in.rdbuf();
        text = content.str();
    }
    if (text.empty()) {
        std::fprintf(stderr, "tvsay: no text to speak (see --help)\n");
        return 2;
    }
    std::string error;
    const int result = speakText(platform::utf8ToCp950(text), settings, wavPath, error);
    if (result != 0) {
        std::fprintf(stderr, "tvsay: speech failed (%d)%s%s\n", result, error.empty() ? "" : ": ",
                     error.c_str());
        return 1;
    }
    if (!wavPath.empty()) {
        QFile wav(QString::fromStdString(wavPath));
        const qint64 samples = std::max<qint64>(0, wav.size() - 44);
        const int rate = speech::sampleRate(std::clamp(settings.freq, 0, 100));
        std::printf("%s: %lld samples, %.2f s\n", wavPath.c_str(), static_cast<long long>(samples),
                    double(samples) / rate);
    }
    return 0;
}

} // namespace tvsay
