#include "tools/tvsay/VoiceReport.h"

#include "platform/Cp950.h"
#include "speech/sound/VoiceIndex.h"
#include "speech/sound/winmain.h"
#include "tools/spktab-build/PitchTrack.h"
#include "tools/spktab-build/ToneCheck.h"
#include "tools/spktab-build/VoiceAudio.h"
#include "tools/spktab-build/VoiceResynthesis.h"
#include "tools/spktab-build/VoiceSyllables.h"
#include "tools/tvsay/SpeakCommand.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <numeric>
#include <optional>
#include <set>

namespace tvsay {

namespace {

// Ten sentences of the kind read in a dictation test.
const char* const Sentences[] = {
    "本院審理後認為被告之行為構成詐欺罪。",   "原告請求被告給付新臺幣十萬元及其利息。",
    "證人到庭具結後陳述當日所見之經過。",     "上訴人對於原判決不服，提起上訴。",
    "本件言詞辯論期日定於下週三上午九時。",   "被告經合法傳喚無正當理由不到庭。",
    "書記官應將筆錄當庭朗讀並交當事人閱覽。", "雙方當事人於調解程序中達成和解。",
    "法院依職權調查證據並告知當事人意見。",   "判決確定後應送達於當事人及其代理人。",
};

struct Stats
{
    std::vector<double> values;
    void add(double v) { values.push_back(v); }
    double median() const
    {
        if (values.empty())
            return 0;
        auto v = values;
        std::nth_element(v.begin(), v.begin() + long(v.size() / 2), v.end());
        return v[v.size() / 2];
    }
    double min() const { return values.empty() ? 0 : *std::min_element(values.begin(), values.end()); }
    double max() const { return values.empty() ? 0 : *std::max_element(values.begin(), values.end()); }
    double mean() const
    {
        return values.empty() ? 0
                              : std::accumulate(values.begin(), values.end(), 0.0) / double(values.size());
    }
};

std::vector<std::uint8_t> readRecording(std::ifstream& data, const speech::VoiceIndex& index, int record)
{
    std::vector<std::uint8_t> samples(std::size_t(std::max(0, index.length(record))));
    data.seekg(index.offset(record));
    data.read(reinterpret_cast<char*>(samples.data()), std::streamsize(samples.size()));
    return samples;
}

spktab::Sound toSound(const std::vector<std::uint8_t>& samples)
{
    spktab::Sound sound;
    sound.rate = spktab::VoiceRate;
    for (std::uint8_t s : samples)
        sound.samples.push_back(float(int(s) - 128) / 128.0f);
    return sound;
}

// Milliseconds of silence (below -40 dB of the loudest 5 ms frame) at each end.
void endSilence(const std::vector<std::uint8_t>& samples, double& leadingMs, double& trailingMs)
{
    const spktab::SoundingFrames sounding = spktab::soundingFrames(samples);
    leadingMs = double(sounding.first * sounding.frame) * 1000.0 / spktab::VoiceRate;
    trailingMs = double(samples.size() - std::min(samples.size(), sounding.last * sounding.frame)) * 1000.0
        / spktab::VoiceRate;
}

int chineseCharacters(const std::string& big5)
{
    int count = 0;
    for (std::size_t i = 0; i < big5.size(); ++i) {
        const auto lead = static_cast<unsigned char>(big5[i]);
        if (lead >= 0x81 && i + 1 < big5.size()) {
            const unsigned code = (lead << 8) | static_cast<unsigned char>(big5[i + 1]);
            if (code >= 0xA440) // characters, not punctuation or symbols
                ++count;
            ++i;
        }
    }
    return count;
}

// One line for a tone off its shape: the syllable, the measured change and the track in Hz.
std::string describeTrack(std::uint16_t code, std::optional<double> change, const std::vector<double>& track)
{
    std::string line = spktab::zhuyinOf(code);
    char number[32];
    if (change)
        std::snprintf(number, sizeof number, " %+.1f st:", *change);
    else
        std::snprintf(number, sizeof number, " unmeasured:");
    line += number;
    for (double hz : track) {
        std::snprintf(number, sizeof number, " %.0f", hz);
        line += number;
    }
    return line;
}

// Writes 8-bit mono samples at the voices' rate as a WAV file.
bool writeWav(const std::string& path, const std::vector<std::uint8_t>& samples)
{
    std::ofstream out(path, std::ios::binary);
    auto put32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto put16 = [&](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    const auto bytes = std::uint32_t(samples.size());
    out.write("RIFF", 4);
    put32(36 + bytes);
    out.write("WAVEfmt ", 8);
    put32(16);
    put16(1);
    put16(1);
    put32(spktab::VoiceRate);
    put32(spktab::VoiceRate);
    put16(1);
    put16(8);
    out.write("data", 4);
    put32(bytes);
    out.write(reinterpret_cast<const char*>(samples.data()), std::streamsize(samples.size()));
    return bool(out);
}

// Length of an 8-bit mono WAV file from its header's rate and its data size.
double wavSeconds(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    char header[44] = {};
    if (!in.read(header, sizeof header))
        return 0;
    std::uint32_t rate = 0;
    std::uint32_t bytes = 0;
    std::memcpy(&rate, header + 24, 4);
    std::memcpy(&bytes, header + 40, 4);
    return rate > 0 ? double(bytes) / rate : 0;
}

} // namespace

void printVoiceReportHelp()
{
    std::printf(
        "  voice-report [--data DIR] [--no-render] [--list-shapes] [--no-praat]\n"
        "                          measure the voices of DIR/SPKTAB (default: the program's folder):\n"
        "                          coverage, loudness, clipping, silence at the ends, tone shapes,\n"
        "                          each tone's shape and register by the own tracker and by Praat,\n"
        "                          and the speaking rate of ten sentences at levels 1, 5, 8, 10, 15;\n"
        "                          --list-shapes lists each tone off its shape with its pitch track\n");
}

int runVoiceReportCommand(int argc, char** argv)
{
    std::string dataDir = QCoreApplication::applicationDirPath().toStdString();
    bool render = true;
    bool listShapes = false;
    bool usePraat = true;
    for (int i = 0; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--data" && i + 1 < argc)
            dataDir = argv[++i];
        else if (arg == "--no-render")
            render = false;
        else if (arg == "--list-shapes")
            listShapes = true;
        else if (arg == "--no-praat")
            usePraat = false;
        else {
            std::fprintf(stderr, "tvsay voice-report: unknown option '%s' (see --help)\n", arg.c_str());
            return 2;
        }
    }
    const std::string spktab = dataDir + "/SPKTAB/";
    speech::VoiceIndex index;
    if (index.load(spktab + "OKMAIN.NDX") != speech::VoiceIndex::LoadResult::Ok) {
        std::fprintf(stderr, "tvsay voice-report: cannot read %sOKMAIN.NDX\n", spktab.c_str());
        return 1;
    }
    std::ifstream data(spktab + "OKMAIN.WAV", std::ios::binary);
    if (!data) {
        std::fprintf(stderr, "tvsay voice-report: cannot read %sOKMAIN.WAV\n", spktab.c_str());
        return 1;
    }
    // The syllables to cover: the recordings', the dictionary's and all the tables can read.
    std::set<std::uint16_t> required = spktab::syllablesOfChewingTree("/usr/share/libchewing/index_tree.dat");
    for (const auto& [code, s] : spktab::scanRecordings("/usr/share/gcin-voice/ogg", "3.ogg", "5.ogg"))
        required.insert(code);
    std::string tablesError;
    const auto readable = spktab::syllablesOfTables(spktab, &tablesError);
    if (readable.empty())
        std::printf("reading tables: %s\n", tablesError.c_str());
    required.insert(readable.begin(), readable.end());
    required = spktab::withToneSandhi(required);

    bool allGood = true;
    for (char voice : {'m', 'w'}) {
        Stats level, leading, trailing, voiceStart;
        std::vector<std::string> lateExamples;
        int covered = 0;
        long clipped = 0;
        int longEnds = 0;
        int firstTones = 0, firstLevel = 0, fourthTones = 0, fourthFalling = 0;
        int creaky = 0;
        std::vector<std::string> creakyExamples;
        std::vector<std::string> missing;
        std::vector<std::string> longEndExamples;
        std::vector<std::string> shapeFailures;
        std::vector<std::uint16_t> measuredCodes;
        std::vector<std::vector<double>> ownTracks;
        std::vector<std::string> wavFiles;
        QTemporaryDir praatWork;
        for (std::uint16_t code : required) {
            const short record = index.find(std::string(1, voice) + speech::getVoiceName(code));
            if (record < 0) {
                missing.push_back(spktab::zhuyinOf(code));
                continue;
            }
            ++covered;
            const auto samples = readRecording(data, index, record);
            level.add(spktab::voicedLevelDb(toSound(samples)));
            clipped += std::count_if(samples.begin(), samples.end(),
                                     [](std::uint8_t s) { return s == 0 || s == 255; });
            double lead = 0, trail = 0;
            endSilence(samples, lead, trail);
            leading.add(lead);
            trailing.add(trail);
            if (lead > 20 || trail > 20) {
                ++longEnds;
                if (longEndExamples.size() < 5)
                    longEndExamples.push_back(spktab::zhuyinOf(code) + " (" + std::to_string(int(lead)) + "/"
                                              + std::to_string(int(trail)) + " ms)");
            }
            const int tone = code & 7;
            const auto track = spktab::pitchTrack(toSound(samples));
            // Creak is heard as a rasp and as half the pitch.
            if (const double share = spktab::creakiness(toSound(samples)); share > 0.15) {
                ++creaky;
                if (creakyExamples.size() < 5)
                    creakyExamples.push_back(spktab::zhuyinOf(code) + " (" + std::to_string(int(100 * share))
                                             + " %)");
            }
            measuredCodes.push_back(code);
            ownTracks.push_back(track);
            if (usePraat && praatWork.isValid()) {
                const std::string wav
                    = praatWork.filePath(QString::number(wavFiles.size()) + QStringLiteral(".wav"))
                          .toStdString();
                if (writeWav(wav, samples))
                    wavFiles.push_back(wav);
            }
            // At the fastest level only 58 % of a syllable is played, cut at its end.
            if (const auto onset = spktab::voiceOnset(track)) {
                const double part = double(*onset) / double(std::max<std::size_t>(1, track.size()));
                voiceStart.add(100.0 * part);
                if (part > 0.4 && lateExamples.size() < 8)
                    lateExamples.push_back(spktab::zhuyinOf(code) + " (" + std::to_string(int(100 * part))
                                           + " %)");
            }
            if (tone == 0 || tone == 3) {
                const auto change = spktab::pitchChange(track);
                const bool holds = change && spktab::toneShapeHolds(tone, *change);
                (tone == 0 ? firstTones : fourthTones) += 1;
                (tone == 0 ? firstLevel : fourthFalling) += holds ? 1 : 0;
                if (!holds && listShapes)
                    shapeFailures.push_back(describeTrack(code, change, track));
            }
        }
        const double median = level.median();
        const auto within = std::count_if(level.values.begin(), level.values.end(),
                                          [&](double v) { return std::abs(v - median) <= 3.0; });
        std::printf("voice %c\n", voice);
        std::printf("  syllables covered: %d of %zu%s\n", covered, required.size(),
                    missing.empty() ? "" : " (MISSING)");
        for (std::size_t i = 0; i < std::min<std::size_t>(missing.size(), 10); ++i)
            std::printf("    missing %s\n", missing[i].c_str());
        std::printf(
            "  loudness (voiced RMS): median %.1f dBFS, range %.1f … %.1f dB, within ±3 dB of the median: "
            "%ld of %zu\n",
            median, level.min() - median, level.max() - median, long(within), level.values.size());
        std::printf("  clipped samples: %ld\n", clipped);
        std::printf(
            "  leading silence: mean %.1f ms, max %.1f ms; trailing silence: mean %.1f ms, max %.1f ms; "
            "syllables with more than 20 ms at an end: %d\n",
            leading.mean(), leading.max(), trailing.mean(), trailing.max(), longEnds);
        for (const std::string& example : longEndExamples)
            std::printf("    e.g. %s\n", example.c_str());
        std::printf("  voice begins (percent of the syllable): median %.0f, latest %.0f; after 40 %%: %ld\n",
                    voiceStart.median(), voiceStart.max(),
                    long(std::count_if(voiceStart.values.begin(), voiceStart.values.end(),
                                       [](double v) { return v > 40; })));
        for (const std::string& example : lateExamples)
            std::printf("    e.g. %s\n", example.c_str());
        std::printf(
            "  creaky syllables (more than 15 %% of the vowel's frames uneven or without pitch): %d\n",
            creaky);
        for (const std::string& example : creakyExamples)
            std::printf("    e.g. %s\n", example.c_str());
        std::printf("  first tones level (within ±2.5 semitones): %d of %d\n", firstLevel, firstTones);
        std::printf("  fourth tones falling (by 2 semitones or more): %d of %d\n", fourthFalling,
                    fourthTones);
        for (const std::string& failure : shapeFailures)
            std::printf("    %s\n", failure.c_str());

        // Shape and register together, as a listener hears a tone, by two trackers.
        const spktab::ToneTally own = spktab::tallyTones(measuredCodes, ownTracks);
        std::optional<spktab::ToneTally> praat;
        if (usePraat && wavFiles.size() == measuredCodes.size()) {
            if (const auto tracks = spktab::praatPitchTracks(wavFiles))
                praat = spktab::tallyTones(measuredCodes, *tracks);
        }
        static const char* const ToneNames[]
            = {"first (high and level)", "second (rising 3 semitones or more)", "third (low)",
               "fourth (falling from high)"};
        std::printf("  tones by shape and register (semitones against the voice's median): own tracker%s\n",
                    praat          ? " | Praat"
                        : usePraat ? " (Praat could not be run)"
                                   : "");
        for (int tone = 0; tone < 4; ++tone) {
            auto percent = [](int part, int whole) { return whole > 0 ? 100.0 * part / whole : 0.0; };
            std::printf("    %-38s %4d of %4d (%5.1f %%)", ToneNames[tone], own.matching[tone],
                        own.total[tone], percent(own.matching[tone], own.total[tone]));
            if (praat)
                std::printf(" | %4d of %4d (%5.1f %%)", praat->matching[tone], praat->total[tone],
                            percent(praat->matching[tone], praat->total[tone]));
            std::printf("\n");
        }
        if (listShapes) {
            for (const std::string& fault : own.faults)
                std::printf("    own: %s\n", fault.c_str());
            if (praat)
                for (const std::string& fault : praat->faults)
                    std::printf("    Praat: %s\n", fault.c_str());
        }
        allGood = allGood && missing.empty() && clipped == 0;
    }

    if (render) {
        // The sentences are read as one text, the way a topic is read on, with the pauses
        // at the full stops; the length is that of the rendered sound.
        QTemporaryDir work;
        std::string text;
        for (const char* sentence : Sentences)
            text += platform::utf8ToCp950(sentence);
        const int characters = chineseCharacters(text);
        std::printf(
            "speaking rate of %zu sentences read as one text (characters per minute, measured / speed "
            "table)\n",
            std::size(Sentences));
        for (char voice : {'m', 'w'}) {
            for (int speed : {1, 5, 8, 10, 15}) {
                SpeakSettings settings;
                settings.voice = voice;
                settings.level = speed;
                settings.dataDir = dataDir;
                const std::string wav = work.filePath(QStringLiteral("r.wav")).toStdString();
                std::string error;
                if (speakText(text, settings, wav, error) != 0) {
                    std::fprintf(stderr, "tvsay voice-report: cannot render: %s\n", error.c_str());
                    return 1;
                }
                const double seconds = wavSeconds(wav);
                std::printf("  voice %c level %2d: %d characters in %.1f s = %.0f per minute (table %d)\n",
                            voice, speed, characters, seconds,
                            seconds > 0 ? characters * 60.0 / seconds : 0.0, 50 + 10 * speed);
            }
        }
    }
    return allGood ? 0 : 1;
}

} // namespace tvsay
