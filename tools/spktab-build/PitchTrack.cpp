#include "tools/spktab-build/PitchTrack.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <numbers>

namespace spktab {

namespace {

struct Candidate
{
    double hz;
    double strength; // normalised correlation at the period, 0 … 1
};

// Period candidates of one frame: the peaks of its normalised autocorrelation.
std::vector<Candidate> candidatesAt(const std::vector<float>& x, std::size_t start, std::size_t window,
                                    int minLag, int maxLag, int rate, double energy)
{
    std::vector<double> norms(std::size_t(maxLag + 2), 0.0);
    for (int lag = minLag - 1; lag <= maxLag + 1; ++lag) {
        double r = 0;
        double e2 = 0;
        for (std::size_t i = start; i < start + window; ++i) {
            const double shifted = x[i + std::size_t(lag)];
            r += double(x[i]) * shifted;
            e2 += shifted * shifted;
        }
        norms[std::size_t(lag)] = r / std::sqrt(energy * e2 + 1e-12);
    }
    std::vector<Candidate> found;
    for (int lag = minLag; lag <= maxLag; ++lag) {
        const double a = norms[std::size_t(lag - 1)];
        const double b = norms[std::size_t(lag)];
        const double c = norms[std::size_t(lag + 1)];
        if (b < 0.45 || b < a || b < c)
            continue;
        // The peak between samples, from the parabola through three points.
        const double denominator = a - 2 * b + c;
        const double offset = denominator < 0 ? std::clamp(0.5 * (a - c) / denominator, -0.5, 0.5) : 0.0;
        found.push_back({double(rate) / (lag + offset), std::min(1.0, b)});
    }
    std::sort(found.begin(), found.end(),
              [](const Candidate& l, const Candidate& r) { return l.strength > r.strength; });
    if (found.size() > 6)
        found.resize(6);
    return found;
}

double median(std::vector<double> values)
{
    std::nth_element(values.begin(), values.begin() + long(values.size() / 2), values.end());
    return values[values.size() / 2];
}

} // namespace

std::vector<double> pitchTrack(const Sound& input)
{
    Sound sound = input;
    removeRumble(sound); // an offset would correlate at every lag
    const int rate = sound.rate;
    const std::size_t window = std::size_t(rate) * 30 / 1000;
    const std::size_t hop = std::size_t(rate) / 100;
    const int minLag = std::max(2, rate / 500); // high female voices start a falling tone near 450 Hz
    const int maxLag = rate / 70;
    const std::vector<float>& x = sound.samples;

    std::vector<double> energies;
    double loudest = 0;
    for (std::size_t start = 0; start + window + std::size_t(maxLag) + 1 <= x.size(); start += hop) {
        double e = 0;
        for (std::size_t i = start; i < start + window; ++i)
            e += double(x[i]) * x[i];
        energies.push_back(e);
        loudest = std::max(loudest, e);
    }
    // Voiced frames are loud (within 25 dB of the loudest) and carry most of their energy
    // low: a hissing consonant correlates at short lags too, but its energy sits high.
    std::vector<std::vector<Candidate>> frames(energies.size());
    const double smoothing = std::exp(-2 * std::numbers::pi * 1000.0 / rate); // one pole at 1 kHz
    for (std::size_t f = 0; f < energies.size(); ++f) {
        if (energies[f] < loudest * 0.003 || energies[f] <= 0)
            continue;
        double low = 0;
        double lowEnergy = 0;
        for (std::size_t i = f * hop; i < f * hop + window; ++i) {
            low = (1 - smoothing) * x[i] + smoothing * low;
            lowEnergy += low * low;
        }
        if (lowEnergy < 0.3 * energies[f])
            continue;
        frames[f] = candidatesAt(x, f * hop, window, minLag, maxLag, rate, energies[f]);
    }

    // The cheapest path through the voiced frames. A frame's cost is its weakness plus a
    // small lean towards higher candidates, since every multiple of the period correlates
    // about as well as the period itself; a step costs by the octaves it jumps.
    constexpr double OctaveLean = 0.01;
    constexpr double JumpCost = 4.0;
    const double topHz = double(rate) / minLag;
    auto ownCost
        = [&](const Candidate& c) { return (1.0 - c.strength) + OctaveLean * std::log2(topHz / c.hz); };
    std::vector<std::vector<double>> cost(frames.size());
    std::vector<std::vector<int>> from(frames.size());
    long previous = -1;
    for (std::size_t f = 0; f < frames.size(); ++f) {
        if (frames[f].empty())
            continue;
        cost[f].resize(frames[f].size());
        from[f].assign(frames[f].size(), -1);
        for (std::size_t k = 0; k < frames[f].size(); ++k) {
            double best = 0;
            if (previous >= 0) {
                best = 1e300;
                const auto& before = frames[std::size_t(previous)];
                for (std::size_t j = 0; j < before.size(); ++j) {
                    const double c = cost[std::size_t(previous)][j]
                        + JumpCost * std::abs(std::log2(frames[f][k].hz / before[j].hz));
                    if (c < best) {
                        best = c;
                        from[f][k] = int(j);
                    }
                }
            }
            cost[f][k] = best + ownCost(frames[f][k]);
        }
        previous = long(f);
    }
    std::vector<double> track(frames.size(), 0.0);
    if (previous < 0)
        return track;
    auto last = std::size_t(previous);
    int k = int(std::min_element(cost[last].begin(), cost[last].end()) - cost[last].begin());
    for (long f = long(last); f >= 0 && k >= 0; --f) {
        if (frames[std::size_t(f)].empty())
            continue;
        track[std::size_t(f)] = frames[std::size_t(f)][std::size_t(k)].hz;
        k = from[std::size_t(f)][std::size_t(k)];
    }
    return track;
}

std::vector<double> foldedSemitones(const std::vector<double>& track)
{
    std::vector<double> folded(track.size(), std::numeric_limits<double>::quiet_NaN());
    double shift = 0; // octaves added to the frames since the last fold
    double before = 0;
    std::size_t previousFrame = 0;
    bool any = false;
    for (std::size_t f = 0; f < track.size(); ++f) {
        if (track[f] <= 0)
            continue;
        double semitones = 12.0 * std::log2(track[f]) + 12.0 * shift;
        // A step of about an octave or more between neighbouring frames is the period
        // doubling or halving of a creaky stretch, not a change of tone: it is folded onto
        // the octave that continues the line. Across a gap the pitch may really have moved.
        if (any && f - previousFrame <= 2) {
            const double octaves = std::round((semitones - before) / 12.0);
            if (octaves != 0 && std::abs(semitones - before) > 6.0) {
                shift -= octaves;
                semitones -= 12.0 * octaves;
            }
        }
        before = semitones;
        previousFrame = f;
        any = true;
        folded[f] = semitones;
    }
    return folded;
}

std::vector<double> continuousContour(const std::vector<double>& track)
{
    std::vector<double> contour;
    for (double semitones : foldedSemitones(track))
        if (!std::isnan(semitones))
            contour.push_back(semitones);
    return contour;
}

std::vector<double> smoothPitchLine(const std::vector<double>& track)
{
    std::vector<double> line = foldedSemitones(track);
    std::vector<double> raw;
    for (double hz : track)
        if (hz > 0)
            raw.push_back(12.0 * std::log2(hz));
    if (raw.size() < 6)
        return {};
    // Within a syllable a short gap (up to 40 ms) does not move the pitch by an octave
    // either: what follows it is folded onto the octave of what came before.
    double shift = 0;
    long last = -1;
    for (std::size_t f = 0; f < line.size(); ++f) {
        if (std::isnan(line[f]))
            continue;
        line[f] += shift;
        if (last >= 0 && long(f) - last > 2 && long(f) - last <= 5
            && std::abs(line[f] - line[std::size_t(last)]) > 6.0) {
            const double octaves = std::round((line[f] - line[std::size_t(last)]) / 12.0);
            shift -= 12.0 * octaves;
            line[f] -= 12.0 * octaves;
        }
        last = long(f);
    }
    // The line follows its first frames; when those were creak at half or twice the pitch,
    // the whole line is moved to the octave most of the frames were measured in.
    std::vector<double> folded;
    for (double s : line)
        if (!std::isnan(s))
            folded.push_back(s);
    const double octaves = std::round((median(raw) - median(folded)) / 12.0);
    for (double& s : line)
        s += 12.0 * octaves;
    last = -1;
    for (std::size_t f = 0; f < line.size(); ++f) {
        if (std::isnan(line[f]))
            continue;
        for (long g = last + 1; g < long(f); ++g)
            line[std::size_t(g)] = last < 0 ? line[f]
                                            : line[std::size_t(last)]
                    + (line[f] - line[std::size_t(last)]) * double(g - last) / double(long(f) - last);
        last = long(f);
    }
    for (std::size_t f = std::size_t(last + 1); f < line.size(); ++f)
        line[f] = line[std::size_t(last)];
    std::vector<double> smooth(line.size());
    for (std::size_t f = 0; f < line.size(); ++f) {
        double sum = 0;
        int count = 0;
        for (long g = long(f) - 2; g <= long(f) + 2; ++g)
            if (g >= 0 && g < long(line.size())) {
                sum += line[std::size_t(g)];
                ++count;
            }
        smooth[f] = sum / count;
    }
    return smooth;
}

std::optional<double> pitchChange(const std::vector<double>& track)
{
    const std::vector<double> contour = continuousContour(track);
    if (contour.size() < 6)
        return std::nullopt;
    const auto at = [&](double part) { return contour.begin() + long(part * double(contour.size())); };
    const double head = median(std::vector<double>(at(0.15), std::max(at(0.40), at(0.15) + 1)));
    const double tail = median(std::vector<double>(at(0.60), std::max(at(0.85), at(0.60) + 1)));
    return tail - head;
}

bool toneShapeHolds(int tone, double semitones)
{
    switch (tone) {
        case 0:
            return std::abs(semitones) <= 2.5;
        case 3:
            return semitones <= -2.0;
        default:
            return true;
    }
}

std::optional<std::pair<std::size_t, std::size_t>> voicedStretch(const std::vector<double>& track)
{
    std::vector<std::size_t> frames;
    for (std::size_t f = 0; f < track.size(); ++f)
        if (track[f] > 0)
            frames.push_back(f);
    if (frames.empty())
        return std::nullopt;
    std::size_t first = frames.front(), last = frames.front();
    for (std::size_t i = 0, runStart = 0; i < frames.size(); ++i) {
        if (i > 0 && frames[i] - frames[i - 1] > 4)
            runStart = i;
        if (frames[i] - frames[runStart] > last - first) {
            first = frames[runStart];
            last = frames[i];
        }
    }
    return std::pair {first, last};
}

std::optional<std::size_t> voiceOnset(const std::vector<double>& track)
{
    for (std::size_t f = 0; f + 2 < track.size(); ++f)
        if (track[f] > 0 && track[f + 1] > 0 && track[f + 2] > 0)
            return f;
    return std::nullopt;
}

Sound stretchKeepingInitial(const Sound& sound, double seconds)
{
    const auto onsetFrame = voiceOnset(pitchTrack(sound));
    const std::size_t onset
        = onsetFrame ? std::min(sound.samples.size(), *onsetFrame * std::size_t(sound.rate) / 100) : 0;
    if (onset < std::size_t(sound.rate) / 50) // under 20 ms: nothing to keep apart
        return stretchTo(sound, seconds);
    Sound initial, vowel;
    initial.rate = vowel.rate = sound.rate;
    initial.samples.assign(sound.samples.begin(), sound.samples.begin() + long(onset));
    vowel.samples.assign(sound.samples.begin() + long(onset), sound.samples.end());
    const double initialSeconds = std::min(double(onset) / sound.rate, seconds / 3);
    Sound out = initialSeconds * sound.rate < double(onset) ? stretchTo(initial, initialSeconds) : initial;
    const Sound rest = stretchTo(vowel, seconds - double(out.samples.size()) / sound.rate);
    out.samples.insert(out.samples.end(), rest.samples.begin(), rest.samples.end());
    return out;
}

bool hasToneShape(const Sound& sound, int tone)
{
    const auto change = pitchChange(pitchTrack(sound));
    return change && toneShapeHolds(tone, *change);
}

namespace {

// The recording with its measured pitch line moved onto `wantedAt(part)` semitones (on the
// scale of foldedSemitones) over its voiced stretch, each step clamped to seven semitones so
// that the voice keeps its colour. `wantedAt` receives the median of the measured line.
Sound bendPitchLine(const Sound& sound, const std::function<double(double reference, double part)>& wantedAt)
{
    const std::vector<double> track = pitchTrack(sound);
    const std::vector<double> voiced = continuousContour(track);
    if (voiced.size() < 6)
        return sound;
    const double reference = median(voiced);
    // The shape is laid over the voiced stretch, where the tone is heard.
    const auto [firstVoiced, lastVoiced] = *voicedStretch(track);

    const std::vector<double> smooth = smoothPitchLine(track);

    // Reading the recording faster raises its pitch and slower lowers it: each stretch is
    // read at the speed that moves the measured line onto the tone's shape.
    const double hop = double(sound.rate) / 100;
    const double centre = double(sound.rate) * 30 / 1000 / 2;
    const double voicedFrom = double(firstVoiced) * hop + centre;
    const double voicedSpan = std::max(hop, double(lastVoiced - firstVoiced) * hop);
    auto shiftAt = [&](double position) {
        const double frame = std::clamp((position - centre) / hop, 0.0, double(smooth.size() - 1));
        const auto f = std::size_t(frame);
        const double measured = f + 1 < smooth.size()
            ? smooth[f] + (smooth[f + 1] - smooth[f]) * (frame - double(f))
            : smooth[f];
        const double wanted = wantedAt(reference, (position - voicedFrom) / voicedSpan);
        return std::clamp(wanted - measured, -7.0, 7.0);
    };
    return shiftPitchAlong(sound, shiftAt);
}

} // namespace

Sound reshapeTone(const Sound& sound, int tone)
{
    // The shape is centred on the recording's own middle pitch, so that bending a low
    // voice does not take it below its range.
    double middle = 0;
    for (int i = 0; i <= 20; ++i)
        middle += toneShapeAt(tone, i / 20.0) / 21;
    return bendPitchLine(
        sound, [&](double reference, double part) { return reference + toneShapeAt(tone, part) - middle; });
}

double toneRegisterAt(int tone, double part)
{
    // Start, middle and end, in semitones against the voice's median, with a margin inside
    // the limits a listener's ear (and the voice report) holds each tone to.
    double start = 0, middle = 0, end = 0;
    switch (tone) {
        case 0: // first: high and level
            start = middle = end = 2.0;
            break;
        case 1: // second: from below the middle, rising some five semitones
            start = -2.0, middle = -2.0, end = 3.5;
            break;
        case 2: // third: low, dipping
            start = -3.0, middle = -6.0, end = -4.5;
            break;
        case 3: // fourth: from high, falling far
            start = 4.0, middle = 0.0, end = -5.0;
            break;
        default:
            return 0;
    }
    part = std::clamp(part, 0.0, 1.0);
    return part < 0.5 ? start + (middle - start) * part * 2 : middle + (end - middle) * (part - 0.5) * 2;
}

Sound reshapeToneInRegister(const Sound& sound, int tone, double voiceMedianHz)
{
    if (voiceMedianHz <= 0)
        return reshapeTone(sound, tone);
    const double voiceMiddle = 12.0 * std::log2(voiceMedianHz);
    return bendPitchLine(sound,
                         [&](double, double part) { return voiceMiddle + toneRegisterAt(tone, part); });
}

} // namespace spktab
