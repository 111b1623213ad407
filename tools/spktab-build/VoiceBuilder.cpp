#include "tools/spktab-build/VoiceBuilder.h"

#include "speech/sound/VoiceIndex.h"
#include "speech/sound/winmain.h"
#include "tools/spktab-build/PitchTrack.h"
#include "tools/spktab-build/ToneCheck.h"
#include "tools/spktab-build/VoiceAudio.h"
#include "tools/spktab-build/VoiceResynthesis.h"
#include "tools/spktab-build/VoiceSyllables.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <numbers>
#include <optional>
#include <thread>

namespace spktab {

namespace {

enum class Origin
{
    Recorded,
    Reshaped, // recorded, its pitch bent onto the shape of its tone
    OtherTone,
    Synthesised,
    Missing,
};

struct Made
{
    Sound sound; // before the conversion to 8 bits
    Sound played; // at playing length, before the conversion to 8 bits
    std::vector<double> storedTrack; // pitch of the syllable as stored, for its voice's median
    std::vector<std::uint8_t> samples;
    Origin origin = Origin::Missing;
    std::string error;
};

Sound finish(Sound sound, double targetDb)
{
    sound = resample(sound, VoiceRate);
    removeRumble(sound);
    trimSilence(sound);
    normaliseLoudness(sound, targetDb);
    return sound;
}

bool recordingOf(const std::string& path, double targetDb, Sound& out, std::string& error)
{
    Sound raw;
    if (!decodeOgg(path, raw, error))
        return false;
    out = finish(raw, targetDb);
    if (out.samples.empty()) {
        error = "silent recording " + path;
        return false;
    }
    // Some recordings were cut off after the consonant, with a vowel of a few periods or
    // none: they would be heard as a hiss, so another source is taken instead.
    const auto track = pitchTrack(out);
    if (std::count_if(track.begin(), track.end(), [](double hz) { return hz > 0; }) < 6) {
        error = "too little voice in " + path;
        return false;
    }
    return true;
}

bool synthesise(const VoiceBuildOptions& options, bool female, std::uint16_t code, const std::string& workDir,
                Sound& out, std::string& error)
{
    if (options.espeak.empty())
        return false;
    const QString wav = QDir(QString::fromStdString(workDir))
                            .filePath(QStringLiteral("s%1%2.wav").arg(code).arg(female ? 'w' : 'm'));
    QProcess espeak;
    espeak.start(QString::fromStdString(options.espeak),
                 {QStringLiteral("-v"),
                  female ? QStringLiteral("cmn-latn-pinyin+f2") : QStringLiteral("cmn-latn-pinyin"),
                  // Pitched near the recorded voices (level tones about 135 Hz and 390 Hz)
                  // so that a made syllable does not sound like another speaker.
                  QStringLiteral("-p"), female ? QStringLiteral("99") : QStringLiteral("80"),
                  QStringLiteral("-s"), QStringLiteral("140"), QStringLiteral("-w"), wav,
                  QString::fromStdString(pinyinOf(code))});
    if (!espeak.waitForFinished(20000) || espeak.exitStatus() != QProcess::NormalExit
        || espeak.exitCode() != 0) {
        error = "espeak-ng failed for " + pinyinOf(code);
        return false;
    }
    Sound raw;
    if (!readWav16(wav.toStdString(), raw, error))
        return false;
    out = finish(raw, options.targetDb);
    return !out.samples.empty();
}

// The tones to borrow from when a syllable lacks one: the nearest in shape first.
std::vector<int> borrowOrder(int tone)
{
    switch (tone) {
        case 0:
            return {1, 3, 2, 4};
        case 1:
            return {0, 2, 3, 4};
        case 2:
            return {1, 0, 3, 4};
        case 3:
            return {0, 1, 2, 4};
        default:
            return {0, 1, 3, 2};
    }
}

std::string sourceOf(const std::map<std::uint16_t, SyllableSources>& sources, bool female, std::uint16_t code)
{
    const auto it = sources.find(code);
    if (it == sources.end())
        return {};
    return female ? it->second.female : it->second.male;
}

Made makeSyllableAtItsOwnLength(const VoiceBuildOptions& options,
                                const std::map<std::uint16_t, SyllableSources>& sources, bool female,
                                std::uint16_t code, const std::string& workDir)
{
    Made made;
    auto pathOf = [&](std::uint16_t c) { return sourceOf(sources, female, c); };
    Sound sound;
    if (const std::string own = pathOf(code); !own.empty()) {
        if (recordingOf(own, options.targetDb, sound, made.error)) {
            made.sound = std::move(sound);
            made.origin = Origin::Recorded;
            return made;
        }
    }
    const int tone = code & 7;
    const auto base = std::uint16_t(code & ~7u);
    for (int other : borrowOrder(tone)) {
        const std::string path = pathOf(std::uint16_t(base | unsigned(other)));
        if (path.empty() || !recordingOf(path, options.targetDb, sound, made.error))
            continue;
        if (tone == 4 && other == 0) {
            // The neutral tone is the first tone said shorter and lower.
            sound = neutralFromFirstTone(sound);
            normaliseLoudness(sound, options.targetDb);
        } else if (other == 0) {
            // A level tone bent into the contour of the missing tone.
            sound = bendFirstToneInto(sound, tone);
            normaliseLoudness(sound, options.targetDb);
        } else if (tone == 4) {
            sound = neutralFromFirstTone(reshapeTone(sound, 0));
            normaliseLoudness(sound, options.targetDb);
        } else {
            // Another contour bent along its own measured pitch onto the missing one.
            sound = reshapeTone(sound, tone);
            normaliseLoudness(sound, options.targetDb);
        }
        made.sound = std::move(sound);
        made.origin = Origin::OtherTone;
        return made;
    }
    if (synthesise(options, female, code, workDir, sound, made.error)) {
        made.sound = std::move(sound);
        made.origin = Origin::Synthesised;
        return made;
    }
    if (made.error.empty())
        made.error = "no recording";
    return made;
}

// Recordings differ in length by a factor of two and more; the engine's speaking rate
// assumes syllables of one length, so each is brought to it.
Sound atPlayingLength(const VoiceBuildOptions& options, std::uint16_t code, const Sound& sound)
{
    if (options.syllableSeconds <= 0)
        return sound;
    Sound out = stretchKeepingInitial(sound, options.syllableSeconds * ((code & 7) == 4 ? 0.6 : 1.0));
    normaliseLoudness(out, options.targetDb);
    return out;
}

// A faint initial consonant can fall to nothing in 8 bits, leaving a silent lead-in that
// would be heard as a gap before the syllable: ends quieter than 1 % of the loudest 5 ms
// are cut, keeping 5 ms.
void trimQuietEnds(std::vector<std::uint8_t>& samples)
{
    const SoundingFrames sounding = soundingFrames(samples);
    if (sounding.first >= sounding.last) // silent throughout: nothing to tell apart
        return;
    const std::size_t begin = sounding.first > 0 ? (sounding.first - 1) * sounding.frame : 0;
    const std::size_t end = std::min(samples.size(), (sounding.last + 1) * sounding.frame);
    samples = std::vector<std::uint8_t>(samples.begin() + long(begin), samples.begin() + long(end));
}

// The sound as the engine will hold it: 8 bits a sample, quiet ends cut.
Sound asStored(const Sound& sound)
{
    Sound stored;
    stored.rate = sound.rate;
    auto samples = toUnsigned8(sound);
    trimQuietEnds(samples);
    for (std::uint8_t sample : samples)
        stored.samples.push_back(float(int(sample) - 128) / 128.0f);
    return stored;
}

// The share of a vowel's frames that may be creaky before a syllable is evened out again.
constexpr double CreakyShare = 0.15;

// Strong creak leaves a trace of its uneven pulses after one pass; a second pass, whose
// averaging then spans five pulses, takes it out.
Sound evenedAgain(Sound sound)
{
    return creakiness(asStored(sound)) > CreakyShare ? regularisePeriods(sound) : sound;
}

// A syllable as it is stored: at playing length, and its voiced stretch laid out again in
// even periods along the pitch the voice was keeping. Creak (uneven pulses, every other one
// weak) is heard as a rasp and read by an ear, or a pitch tracker, as half the pitch; the
// male recordings creak in most syllables, often where the tracker cannot tell it, so every
// syllable goes through this, and a clean vowel comes out nearly as it was.
Sound playable(const VoiceBuildOptions& options, std::uint16_t code, const Sound& sound)
{
    Sound out = evenedAgain(regularisePeriods(atPlayingLength(options, code, sound)));
    normaliseLoudness(out, options.targetDb);
    return out;
}

// A first tone that wanders or a fourth tone that does not fall is heard as another tone.
// Its own pitch is bent onto the tone's shape. Failing that (a fourth tone said rising is
// too far from a fall, and creak can hide the pitch), the syllable's level first tone
// bent into a fall, another of its tones bent onto the shape, and last the synthesiser
// are tried. The first candidate that has the shape as stored is taken; without one the
// syllable stays as it was.
std::optional<Origin> mendToneShape(const VoiceBuildOptions& options,
                                    const std::map<std::uint16_t, SyllableSources>& sources, bool female,
                                    std::uint16_t code, const std::string& workDir, const Sound& recording,
                                    Sound& played)
{
    const int tone = code & 7;
    if ((tone != 0 && tone != 3) || hasToneShape(asStored(played), tone))
        return std::nullopt;
    auto accept = [&](Sound candidate) {
        normaliseLoudness(candidate, options.targetDb);
        Sound candidatePlayed = playable(options, code, candidate);
        if (!hasToneShape(asStored(candidatePlayed), tone))
            return false;
        played = std::move(candidatePlayed);
        return true;
    };
    if (accept(reshapeTone(played, tone)) || accept(reshapeTone(recording, tone)))
        return Origin::Reshaped;
    const auto base = std::uint16_t(code & ~7u);
    Sound other;
    std::string ignored;
    if (tone == 3 && !sourceOf(sources, female, base).empty()
        && recordingOf(sourceOf(sources, female, base), options.targetDb, other, ignored)) {
        if (!hasToneShape(atPlayingLength(options, base, other), 0))
            other = reshapeTone(other, 0);
        if (accept(bendFirstToneInto(other, tone)))
            return Origin::OtherTone;
    }
    for (int otherTone = 0; otherTone <= 4; ++otherTone) {
        const std::string path = sourceOf(sources, female, std::uint16_t(base | unsigned(otherTone)));
        if (otherTone != tone && !path.empty() && recordingOf(path, options.targetDb, other, ignored)
            && accept(reshapeTone(atPlayingLength(options, code, other), tone)))
            return Origin::OtherTone;
    }
    if (synthesise(options, female, code, workDir, other, ignored)
        && (accept(other) || accept(reshapeTone(atPlayingLength(options, code, other), tone))))
        return Origin::Synthesised;
    return std::nullopt;
}

Made makeSyllable(const VoiceBuildOptions& options, const std::map<std::uint16_t, SyllableSources>& sources,
                  bool female, std::uint16_t code, const std::string& workDir)
{
    Made made = makeSyllableAtItsOwnLength(options, sources, female, code, workDir);
    if (made.origin == Origin::Missing)
        return made;
    Sound played = playable(options, code, made.sound);
    const auto mended = mendToneShape(options, sources, female, code, workDir, made.sound, played);
    // A borrowed tone stays counted as borrowed unless the synthesiser took its place.
    if (mended && (made.origin == Origin::Recorded || *mended == Origin::Synthesised))
        made.origin = *mended;
    made.storedTrack = pitchTrack(asStored(played));
    made.played = std::move(played);
    return made;
}

bool inRegister(int tone, const std::vector<double>& storedTrack, double voiceMedian, double margin = 0.0)
{
    const auto contour = toneContour(storedTrack, voiceMedian);
    return contour && toneMatches(tone, *contour, margin);
}

// How far inside its limits a tone is held, in semitones: a tone just inside them by the
// builder's tracker may be just outside them by a listener's ear or another tracker.
constexpr double RegisterMargin = 1.0;
// The share of its vowel a tone is to be heard over without a break.
constexpr double MinToneCover = 0.7;

// The track read along its pitch line: each voiced frame at the octave the line keeps, so
// that a stretch the tracker read an octave off (creak, a breathy onset) counts where a
// listener hears it.
std::vector<double> alongLine(const std::vector<double>& track)
{
    const std::vector<double> line = smoothPitchLine(track);
    if (line.empty())
        return track;
    std::vector<double> out(track.size(), 0.0);
    for (std::size_t f = 0; f < track.size(); ++f)
        if (track[f] > 0)
            out[f] = track[f] * std::exp2(std::round((line[f] - 12.0 * std::log2(track[f])) / 12.0));
    return out;
}

// Whether the voiced stretch breaks for more than one frame: a listener hears the tone cut.
bool brokenVoice(const std::vector<double>& track)
{
    const auto stretch = voicedStretch(track);
    if (!stretch)
        return true;
    std::size_t gap = 0;
    for (std::size_t f = stretch->first; f <= stretch->second; ++f) {
        gap = track[f] > 0 ? 0 : gap + 1;
        if (gap > 1)
            return true;
    }
    return false;
}

// In register by the margin, read as the tracker has it and along its pitch line, and heard
// over most of the vowel without a break: a tone kept as it is.
bool firmlyInRegister(int tone, const Sound& played, const std::vector<double>& storedTrack,
                      double voiceMedian)
{
    return inRegister(tone, storedTrack, voiceMedian, RegisterMargin)
        && inRegister(tone, alongLine(storedTrack), voiceMedian, RegisterMargin) && !brokenVoice(storedTrack)
        && toneCover(asStored(played), storedTrack) >= MinToneCover;
}

// A syllable whose tone keeps its shape may still sit in the wrong register: a fourth tone
// that starts low is heard as a third, a second tone that rises a semitone or two as a
// first. Its pitch is bent onto its tone's shape and register against the voice's median;
// failing that another tone of the syllable is bent, and last the synthesiser is tried. The
// first candidate that matches as stored is taken; without one the syllable stays as it was.
std::optional<Origin> mendToneRegister(const VoiceBuildOptions& options,
                                       const std::map<std::uint16_t, SyllableSources>& sources, bool female,
                                       std::uint16_t code, const std::string& workDir, double voiceMedian,
                                       Made& made)
{
    const int tone = code & 7;
    if (tone > 3 || firmlyInRegister(tone, made.played, made.storedTrack, voiceMedian))
        return std::nullopt;
    // `firmly`: by the margin and over most of the vowel; otherwise just in register.
    // `laidOut`: a candidate already at playing length and in even periods.
    auto accept = [&](Sound candidate, bool firmly, bool laidOut = false) {
        normaliseLoudness(candidate, options.targetDb);
        Sound candidatePlayed
            = laidOut ? evenedAgain(std::move(candidate)) : playable(options, code, candidate);
        auto track = pitchTrack(asStored(candidatePlayed));
        if (firmly ? !firmlyInRegister(tone, candidatePlayed, track, voiceMedian)
                   : !inRegister(tone, track, voiceMedian))
            return false;
        made.played = std::move(candidatePlayed);
        made.storedTrack = std::move(track);
        return true;
    };
    // First the voiced stretch laid out again along the tone's contour: its timbre stays,
    // however far the pitch moves.
    const double voiceMiddle = 12.0 * std::log2(voiceMedian);
    auto alongContour = [&](const Sound& sound) {
        return resynthesiseVoiced(
            sound, [&](double part, double) { return voiceMiddle + toneRegisterAt(tone, part); });
    };
    const Sound laidOut = alongContour(made.played);
    if (accept(laidOut, true, true))
        return Origin::Reshaped;
    // A tone inside its limits, if not firmly, keeps its own recording.
    if (inRegister(tone, made.storedTrack, voiceMedian))
        return std::nullopt;
    if (accept(laidOut, false, true) || accept(reshapeToneInRegister(made.played, tone, voiceMedian), false)
        || accept(reshapeToneInRegister(made.sound, tone, voiceMedian), false))
        return Origin::Reshaped;
    const auto base = std::uint16_t(code & ~7u);
    Sound other;
    std::string ignored;
    for (int otherTone = 0; otherTone <= 3; ++otherTone) {
        const std::string path = sourceOf(sources, female, std::uint16_t(base | unsigned(otherTone)));
        if (otherTone != tone && !path.empty() && recordingOf(path, options.targetDb, other, ignored)) {
            const Sound sibling = atPlayingLength(options, code, other);
            if (accept(alongContour(sibling), false, true)
                || accept(reshapeToneInRegister(sibling, tone, voiceMedian), false))
                return Origin::OtherTone;
        }
    }
    if (synthesise(options, female, code, workDir, other, ignored)
        && (accept(other, false)
            || accept(reshapeToneInRegister(atPlayingLength(options, code, other), tone, voiceMedian),
                      false)))
        return Origin::Synthesised;
    return std::nullopt;
}

// A short tone with a soft attack and an exponential decay.
std::vector<std::uint8_t> bell(double frequency, double seconds, double decay, double level)
{
    Sound sound;
    sound.samples.resize(std::size_t(seconds * VoiceRate));
    for (std::size_t i = 0; i < sound.samples.size(); ++i) {
        const double t = double(i) / VoiceRate;
        const double attack = std::min(1.0, t / 0.005);
        const double partials = std::sin(2 * std::numbers::pi * frequency * t)
            + 0.3 * std::sin(2 * std::numbers::pi * 2.76 * frequency * t);
        sound.samples[i] = float(level * attack * std::exp(-t * decay) * partials / 1.3);
    }
    return toUnsigned8(sound);
}

} // namespace

std::vector<std::pair<std::string, std::vector<std::uint8_t>>> customSounds()
{
    return {
        {"xding", bell(1320, 0.45, 9, 0.6)},
        {"xdong", bell(660, 0.6, 6, 0.6)},
        {"xbeep", bell(1000, 0.15, 2, 0.5)},
    };
}

bool writeVoiceFiles(const std::string& indexPath, const std::string& dataPath,
                     std::vector<std::pair<std::string, std::vector<std::uint8_t>>> records,
                     std::string& error)
{
    std::sort(records.begin(), records.end(), [](const auto& a, const auto& b) {
        return std::strncmp(a.first.c_str(), b.first.c_str(), 6) < 0;
    });
    // The record count is read as a signed 16-bit number, the closing record included.
    if (records.size() + 1 > 32767) {
        error = "too many recordings for one index";
        return false;
    }
    std::ofstream index(indexPath, std::ios::binary | std::ios::trunc);
    std::ofstream data(dataPath, std::ios::binary | std::ios::trunc);
    if (!index || !data) {
        error = "cannot write " + indexPath + " or " + dataPath;
        return false;
    }
    std::int64_t offset = 0;
    auto writeRecord = [&](const std::string& key) {
        char bytes[10] = {};
        std::memcpy(bytes, key.data(), std::min<std::size_t>(key.size(), 6));
        const auto value = std::int32_t(offset);
        std::memcpy(bytes + 6, &value, 4);
        index.write(bytes, 10);
    };
    for (const auto& [key, samples] : records) {
        writeRecord(key);
        data.write(reinterpret_cast<const char*>(samples.data()), std::streamsize(samples.size()));
        offset += std::int64_t(samples.size());
        if (offset > INT32_MAX) {
            error = "voice data too large";
            return false;
        }
    }
    // A closing record after every key: it only ends the last recording.
    writeRecord("\x7f\x7f\x7f\x7f\x7f\x7f");
    index.close();
    data.close();
    if (!index || !data) {
        error = "cannot write " + indexPath + " or " + dataPath;
        return false;
    }
    return true;
}

namespace {

bool writeNotice(const VoiceBuildOptions& options, const VoiceBuildReport& report, std::string& error)
{
    std::ofstream notice(options.outDir + "/NOTICE", std::ios::trunc);
    notice << "Sources of the speech data in this folder\n"
              "==========================================\n\n"
              "OKMAIN.NDX and OKMAIN.WAV hold the syllable recordings of the speech engine,\n"
              "converted to 8-bit unsigned mono at 11025 Hz with silence trimmed and loudness\n"
              "evened out.\n\n"
              "Male voice (m): the male per-syllable recordings of the Debian package gcin-voice\n"
              "(files */3.ogg), Copyright 2014 Edward Der-Hua Liu, licensed GPL-3 or LGPL-3.\n\n"
              "Female voice (w): the female per-syllable recordings of the Debian package\n"
              "gcin-voice (files */5.ogg): voice actor Chu Lo (羅竺), recorded by the ChionMeilin\n"
              "(徵音梅林) development committee recording group, licensed under the Creative\n"
              "Commons Attribution 3.0 licence (CC-BY-3.0). The recordings were trimmed, resampled\n"
              "and their loudness adjusted, and each was brought to one length, its vowel taking\n"
              "up the time; the voiced part of each was laid out again pulse by pulse in even\n"
              "periods (taking out creak). Missing tones were derived from other tones; first and\n"
              "fourth tones said in another pitch shape, and tones out of their register, were bent\n"
              "onto their tone, or replaced by another tone of the syllable bent onto it; recordings\n"
              "cut off after their consonant were not used.\n\n"
              "The set of syllables follows the phone index of the libchewing dictionary (Debian\n"
              "package libchewing3-data, LGPL-2.1 or later).\n\n"
              "Syllables without any recording were synthesised with espeak-ng (GPL-3 or later),\n"
              "voice cmn-latn-pinyin.\n\n"
           << "Syllables: " << report.required << " in each voice; male " << report.recorded[0]
           << " recorded (" << report.reshaped[0]
           << " of them with their pitch bent onto the shape of their tone), " << report.otherTone[0]
           << " from another tone, " << report.synthesised[0] << " synthesised; female " << report.recorded[1]
           << " recorded (" << report.reshaped[1] << " bent), " << report.otherTone[1]
           << " from another tone, " << report.synthesised[1] << " synthesised.\n\n"
           << "CUSTOM.NDX and CUSTOM.WAV hold short signal sounds generated by the builder.\n";
    for (const std::string& path : options.licenceFiles) {
        std::ifstream in(path);
        if (!in)
            continue;
        notice << "\n\n---------- " << path << " ----------\n\n" << in.rdbuf();
    }
    if (!notice) {
        error = "cannot write " + options.outDir + "/NOTICE";
        return false;
    }
    return true;
}

} // namespace

bool buildVoices(const VoiceBuildOptions& options, VoiceBuildReport& report)
{
    if (!QDir().mkpath(QString::fromStdString(options.outDir))) {
        report.errors.push_back("cannot create " + options.outDir);
        return false;
    }
    const auto sources = scanRecordings(options.recordings, options.maleFile, options.femaleFile);
    if (sources.empty()) {
        report.errors.push_back("no recordings in " + options.recordings);
        return false;
    }
    std::set<std::uint16_t> required;
    for (const auto& [code, s] : sources)
        required.insert(code);
    const auto chewing = syllablesOfChewingTree(options.chewingTree);
    required.insert(chewing.begin(), chewing.end());
    if (!options.syllableList.empty()) {
        const auto listed = syllablesOfList(options.syllableList);
        required.insert(listed.begin(), listed.end());
    }
    if (!options.tablesDir.empty()) {
        // Whatever the built tables can read must have a sound, however it got in.
        std::string error;
        const auto readable = syllablesOfTables(options.tablesDir, &error);
        if (readable.empty()) {
            report.errors.push_back(error.empty() ? "no readings in the tables of " + options.tablesDir
                                                  : error);
            return false;
        }
        required.insert(readable.begin(), readable.end());
    }
    required = withToneSandhi(required);
    report.required = int(required.size());

    QTemporaryDir work;
    const std::vector<std::uint16_t> codes(required.begin(), required.end());
    struct Job
    {
        bool female;
        std::uint16_t code;
        Made made;
    };
    std::vector<Job> jobs;
    for (bool female : {false, true})
        for (std::uint16_t code : codes)
            jobs.push_back({female, code, {}});
    std::atomic<std::size_t> next {0};
    auto worker = [&] {
        for (std::size_t i = next++; i < jobs.size(); i = next++)
            jobs[i].made
                = makeSyllable(options, sources, jobs[i].female, jobs[i].code, work.path().toStdString());
    };
    std::vector<std::thread> threads;
    for (int t = 1; t < std::max(1, options.jobs); ++t)
        threads.emplace_back(worker);
    worker();
    for (auto& t : threads)
        t.join();

    // Register is heard against the rest of the voice: each voice's median pitch, over the
    // syllables as made so far, is what the tones are held to. Bending moves the median a
    // little, so a second round holds the syllables to the median the first one left.
    for (int round = 0; round < 2; ++round) {
        double medians[2] = {};
        for (int v = 0; v < 2; ++v) {
            std::vector<std::vector<double>> tracks;
            for (const Job& job : jobs)
                if (job.female == (v == 1) && job.made.origin != Origin::Missing)
                    tracks.push_back(job.made.storedTrack);
            medians[v] = voiceMedianHz(tracks);
        }
        next = 0;
        auto mender = [&] {
            for (std::size_t i = next++; i < jobs.size(); i = next++) {
                Made& made = jobs[i].made;
                if (made.origin == Origin::Missing)
                    continue;
                const auto mended
                    = mendToneRegister(options, sources, jobs[i].female, jobs[i].code,
                                       work.path().toStdString(), medians[jobs[i].female ? 1 : 0], made);
                if (mended && (made.origin == Origin::Recorded || *mended == Origin::Synthesised))
                    made.origin = *mended;
            }
        };
        threads.clear();
        for (int t = 1; t < std::max(1, options.jobs); ++t)
            threads.emplace_back(mender);
        mender();
        for (auto& t : threads)
            t.join();
    }
    // The tones as stored, against the median they were held to: a voice that breaks its
    // limits fails the build rather than reaching a listener.
    for (int v = 0; v < 2; ++v) {
        std::vector<std::uint16_t> codesMade;
        std::vector<std::vector<double>> tracks;
        for (const Job& job : jobs)
            if (job.female == (v == 1) && job.made.origin != Origin::Missing) {
                codesMade.push_back(job.code);
                tracks.push_back(job.made.storedTrack);
            }
        const ToneTally tally = tallyTones(codesMade, tracks);
        static const char* const ToneNames[] = {"first", "second", "third", "fourth"};
        for (int tone = 0; tone < 4; ++tone) {
            report.toneShare[v][tone] = tally.share(tone);
            if (tally.share(tone) < options.minToneShare)
                report.errors.push_back(std::string("voice ") + (v == 1 ? 'w' : 'm') + ": " + ToneNames[tone]
                                        + " tones in shape and register "
                                        + std::to_string(tally.matching[tone]) + " of "
                                        + std::to_string(tally.total[tone]) + ", under the limit");
        }
        if (std::any_of(report.errors.begin(), report.errors.end(),
                        [&](const std::string& e) { return e.starts_with(v == 1 ? "voice w" : "voice m"); }))
            for (const std::string& fault : tally.faults)
                report.errors.push_back(std::string(v == 1 ? "voice w: " : "voice m: ") + fault);
    }
    if (!report.errors.empty())
        return false;

    for (Job& job : jobs) {
        job.made.samples = toUnsigned8(job.made.played);
        trimQuietEnds(job.made.samples);
        job.made.sound = {};
        job.made.played = {};
    }

    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> records;
    for (Job& job : jobs) {
        const int v = job.female ? 1 : 0;
        const char voice = job.female ? 'w' : 'm';
        switch (job.made.origin) {
            case Origin::Recorded:
                ++report.recorded[v];
                break;
            case Origin::Reshaped:
                ++report.recorded[v];
                ++report.reshaped[v];
                break;
            case Origin::OtherTone:
                ++report.otherTone[v];
                break;
            case Origin::Synthesised:
                ++report.synthesised[v];
                break;
            case Origin::Missing:
                report.missing.push_back(std::string(1, voice) + " " + zhuyinOf(job.code) + " ("
                                         + job.made.error + ")");
                continue;
        }
        records.emplace_back(std::string(1, voice) + speech::getVoiceName(job.code),
                             std::move(job.made.samples));
    }
    if (!report.missing.empty())
        return false;
    std::string error;
    if (!writeVoiceFiles(options.outDir + "/OKMAIN.NDX", options.outDir + "/OKMAIN.WAV", std::move(records),
                         error)
        || !writeVoiceFiles(options.outDir + "/CUSTOM.NDX", options.outDir + "/CUSTOM.WAV", customSounds(),
                            error)
        || !writeNotice(options, report, error)) {
        report.errors.push_back(error);
        return false;
    }
    // Read back what was written: every required syllable has a sound in both voices.
    speech::VoiceIndex index;
    if (index.load(options.outDir + "/OKMAIN.NDX") != speech::VoiceIndex::LoadResult::Ok) {
        report.errors.push_back("the written " + options.outDir + "/OKMAIN.NDX cannot be read back");
        return false;
    }
    for (const char voice : {'m', 'w'})
        for (std::uint16_t code : codes)
            if (index.find(std::string(1, voice) + speech::getVoiceName(code))
                == speech::VoiceIndex::NotFound)
                report.missing.push_back(std::string(1, voice) + " " + zhuyinOf(code)
                                         + " (no sound in the index)");
    return report.missing.empty();
}

} // namespace spktab
