#include "tools/spktab-build/VoiceResynthesis.h"

#include "tools/spktab-build/PitchTrack.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <utility>

namespace spktab {

namespace {

// Where pitchTrack's frames lie: frame f covers 30 ms from f * 10 ms.
struct FrameGrid
{
    double hop;
    double centre;
    explicit FrameGrid(int rate)
        : hop(double(std::size_t(rate) / 100))
        , centre(double(std::size_t(rate) * 30 / 1000) / 2)
    { }
    double frameAt(double position) const { return (position - centre) / hop; }
    double positionOf(double frame) const { return frame * hop + centre; }
};

// The per-frame line read at a sample position, linearly between frames, held at the ends.
double lineAt(const std::vector<double>& line, const FrameGrid& grid, double position)
{
    const double frame = std::clamp(grid.frameAt(position), 0.0, double(line.size() - 1));
    const auto f = std::size_t(frame);
    return f + 1 < line.size() ? line[f] + (line[f + 1] - line[f]) * (frame - double(f)) : line[f];
}

double hzOf(double semitones)
{
    return std::pow(2.0, semitones / 12.0);
}

// The best normalised correlation of the window at `start` with one `low` to `high`
// samples later.
double bestCorrelation(const std::vector<float>& x, std::size_t start, std::size_t window, std::size_t low,
                       std::size_t high)
{
    double best = -1;
    for (std::size_t lag = low; lag <= high; ++lag) {
        double r = 0, e1 = 0, e2 = 0;
        for (std::size_t i = start; i < start + window; ++i) {
            r += double(x[i]) * x[i + lag];
            e1 += double(x[i]) * x[i];
            e2 += double(x[i + lag]) * x[i + lag];
        }
        best = std::max(best, r / std::sqrt(e1 * e2 + 1e-12));
    }
    return best;
}

// The pitch the pulses themselves keep, in semitones, at each pulse: the mean spacing over
// four pulses around it.
std::vector<double> pulsePitch(const std::vector<std::size_t>& pulses, double rate)
{
    std::vector<double> pitch(pulses.size());
    for (std::size_t i = 0; i < pulses.size(); ++i) {
        const std::size_t a = i >= 2 ? i - 2 : 0;
        const std::size_t b = std::min(pulses.size() - 1, i + 2);
        pitch[i] = 12.0 * std::log2(rate * double(b - a) / double(pulses[b] - pulses[a]));
    }
    return pitch;
}

// The frames where the vowel sounds: the longest voiced stretch, widened over the loud
// frames around it that carry their energy low as voice does but whose pulses were too
// uneven for the tracker (creak at the onset, fry at the end).
std::optional<std::pair<std::size_t, std::size_t>>
vowelFrames(const Sound& sound, const std::vector<double>& track, const FrameGrid& grid)
{
    auto stretch = voicedStretch(track);
    if (!stretch)
        return std::nullopt;
    const auto window = std::size_t(2 * grid.centre);
    const double smoothing = std::exp(-2 * std::numbers::pi * 1000.0 / sound.rate);
    std::vector<double> energy(track.size(), 0.0), low(track.size(), 0.0);
    for (std::size_t f = 0; f < track.size(); ++f) {
        const auto start = std::size_t(double(f) * grid.hop);
        double filtered = 0;
        for (std::size_t i = start; i < std::min(sound.samples.size(), start + window); ++i) {
            const double v = sound.samples[i];
            filtered = (1 - smoothing) * v + smoothing * filtered;
            energy[f] += v * v;
            low[f] += filtered * filtered;
        }
    }
    const double loudest = *std::max_element(energy.begin(), energy.end());
    // Creak still repeats somewhat after one or two periods; the noise of an aspirated
    // initial does not, and laying it out in pulses would make it buzz.
    const std::vector<double> line = smoothPitchLine(track);
    auto repeats = [&](std::size_t f) {
        if (line.empty())
            return false;
        const double period = double(sound.rate) / hzOf(line[f]);
        const auto start = std::size_t(double(f) * grid.hop);
        if (period < 4 || double(start + window) + 2.3 * period + 1 > double(sound.samples.size()))
            return false;
        return std::max(bestCorrelation(sound.samples, start, window, std::size_t(0.8 * period),
                                        std::size_t(1.2 * period)),
                        bestCorrelation(sound.samples, start, window, std::size_t(1.7 * period),
                                        std::size_t(2.3 * period)))
            >= 0.3;
    };
    auto vowelLike = [&](std::size_t f) { return energy[f] >= loudest * 0.001 && low[f] >= 0.3 * energy[f]; };
    // Before the vowel lies the initial, often aspirated: only what repeats is taken in there.
    while (stretch->first > 0 && vowelLike(stretch->first - 1) && repeats(stretch->first - 1))
        --stretch->first;
    while (stretch->second + 1 < track.size() && vowelLike(stretch->second + 1))
        ++stretch->second;
    return stretch;
}

} // namespace

std::vector<std::size_t> glottalPulses(const std::vector<float>& x, std::size_t from, std::size_t to,
                                       const std::function<double(double position)>& periodAt)
{
    to = std::min(to, x.size());
    if (from + 4 >= to)
        return {};
    // Pulses stand out on one side of the wave: the side whose peaks reach further.
    double skew = 0;
    for (std::size_t i = from; i < to; ++i)
        skew += double(x[i]) * x[i] * x[i];
    const float sign = skew < 0 ? -1.0f : 1.0f;
    auto strongestIn = [&](double low, double high) {
        const auto first = std::size_t(std::clamp(std::lround(low), long(from), long(to) - 1));
        const auto last = std::size_t(std::clamp(std::lround(high), long(from), long(to) - 1));
        std::size_t best = first;
        for (std::size_t i = first; i <= last; ++i)
            if (sign * x[i] > sign * x[best])
                best = i;
        return best;
    };
    const std::size_t start = strongestIn(double(from), double(to - 1));
    std::vector<std::size_t> pulses {start};
    for (int direction : {1, -1}) {
        double at = double(start);
        for (;;) {
            const double period = std::max(2.0, periodAt(at));
            const double expected = at + direction * period;
            if (expected < double(from) || expected > double(to - 1))
                break;
            const std::size_t next = strongestIn(expected - period / 4, expected + period / 4);
            // Never step back or stand still, whatever the peaks look like.
            if ((direction > 0 && double(next) <= at + period / 2)
                || (direction < 0 && double(next) >= at - period / 2)) {
                at = expected;
                pulses.push_back(std::size_t(std::lround(expected)));
            } else {
                at = double(next);
                pulses.push_back(next);
            }
        }
    }
    std::sort(pulses.begin(), pulses.end());
    pulses.erase(std::unique(pulses.begin(), pulses.end()), pulses.end());
    return pulses;
}

Sound resynthesiseVoiced(const Sound& sound,
                         const std::function<double(double part, double measured)>& targetSemitones)
{
    const std::vector<double> track = pitchTrack(sound);
    const std::vector<double> line = smoothPitchLine(track);
    const FrameGrid grid(sound.rate);
    const auto stretch = vowelFrames(sound, track, grid);
    if (line.empty() || !stretch || stretch->second <= stretch->first)
        return sound;
    const std::vector<float>& x = sound.samples;
    const double rate = sound.rate;
    const double voicedFrom = grid.positionOf(double(stretch->first));
    const double voicedSpan = std::max(grid.hop, double(stretch->second - stretch->first) * grid.hop);
    const double from = std::max(0.0, voicedFrom - grid.hop);
    const double to = std::min(double(x.size()), grid.positionOf(double(stretch->second)) + grid.hop);
    auto measuredAt = [&](double position) { return lineAt(line, grid, position); };
    const std::vector<std::size_t> pulses
        = glottalPulses(x, std::size_t(from), std::size_t(to),
                        [&](double position) { return rate / hzOf(measuredAt(position)); });
    if (pulses.size() < 4)
        return sound;

    // The pitch the speaker kept is the spacing of the pulses found: in creak the tracker
    // may read the short or the long one of two uneven periods.
    const std::vector<double> kept = pulsePitch(pulses, rate);
    auto keptAt = [&](double position) {
        const auto after
            = std::lower_bound(pulses.begin(), pulses.end(), std::size_t(std::max(0.0, position)));
        if (after == pulses.begin())
            return kept.front();
        if (after == pulses.end())
            return kept.back();
        const std::size_t i = std::size_t(after - pulses.begin());
        const double t = (position - double(pulses[i - 1])) / double(pulses[i] - pulses[i - 1]);
        return kept[i - 1] + (kept[i] - kept[i - 1]) * t;
    };

    // The new pulse positions, one period of the target pitch apart.
    std::vector<double> marks;
    for (double at = double(pulses.front()); at <= double(pulses.back());) {
        marks.push_back(at);
        const double part = std::clamp((at - voicedFrom) / voicedSpan, 0.0, 1.0);
        at += std::max(2.0, rate / hzOf(targetSemitones(part, keptAt(at))));
    }
    if (marks.size() < 2)
        return sound;

    std::vector<double> out(x.size(), 0.0);
    std::vector<double> cover(x.size(), 0.0); // how much of each sample the new pulses fill
    auto value = [&](long i) { return i >= 0 && i < long(x.size()) ? double(x[std::size_t(i)]) : 0.0; };
    for (std::size_t k = 0; k < marks.size(); ++k) {
        const double left = k > 0 ? marks[k] - marks[k - 1] : marks[1] - marks[0];
        const double right = k + 1 < marks.size() ? marks[k + 1] - marks[k] : left;
        // The pulse nearest in time, so that the length and the timing of the sounds stay.
        const auto nearest
            = std::lower_bound(pulses.begin(), pulses.end(), std::size_t(std::lround(marks[k])));
        std::size_t j = std::size_t(nearest - pulses.begin());
        if (j == pulses.size() || (j > 0 && marks[k] - double(pulses[j - 1]) < double(pulses[j]) - marks[k]))
            --j;
        // A pulse is taken no wider than its own period, so that a lowered pitch does not
        // carry the next pulse along with it.
        const double ownLeft = j > 0 ? double(pulses[j] - pulses[j - 1]) : left;
        const double ownRight = j + 1 < pulses.size() ? double(pulses[j + 1] - pulses[j]) : right;
        const double takeLeft = std::min(left, ownLeft);
        const double takeRight = std::min(right, ownRight);
        // Each pulse averaged with its neighbours, aligned on them: every-other-pulse creak
        // cancels out, and so does the jitter of single pulses.
        struct Weighted
        {
            long at;
            double weight;
        };
        std::vector<Weighted> sources {{long(pulses[j]), 0.5}};
        if (j > 0)
            sources.push_back({long(pulses[j - 1]), 0.25});
        if (j + 1 < pulses.size())
            sources.push_back({long(pulses[j + 1]), 0.25});
        double total = 0;
        for (const Weighted& s : sources)
            total += s.weight;
        const long centre = std::lround(marks[k]);
        for (long u = -long(std::ceil(left)); u <= long(std::ceil(right)); ++u) {
            const long target = centre + u;
            if (target < 0 || target >= long(x.size()))
                continue;
            const double full = u < 0
                ? (-u < left ? 0.5 + 0.5 * std::cos(std::numbers::pi * -u / left) : 0.0)
                : (u < right ? 0.5 + 0.5 * std::cos(std::numbers::pi * u / right) : 0.0);
            cover[std::size_t(target)] += full;
            const double taken = u < 0
                ? (-u < takeLeft ? 0.5 + 0.5 * std::cos(std::numbers::pi * -u / takeLeft) : 0.0)
                : (u < takeRight ? 0.5 + 0.5 * std::cos(std::numbers::pi * u / takeRight) : 0.0);
            if (taken <= 0)
                continue;
            double grain = 0;
            for (const Weighted& s : sources)
                grain += s.weight * value(s.at + u);
            out[std::size_t(target)] += taken * grain / total;
        }
    }
    // Outside the new pulses the sound is its own; at the edges the two cross-fade.
    Sound result;
    result.rate = sound.rate;
    result.samples.resize(x.size());
    for (std::size_t i = 0; i < x.size(); ++i)
        result.samples[i] = float(out[i] + (1.0 - std::min(1.0, cover[i])) * x[i]);
    return result;
}

Sound regularisePeriods(const Sound& sound)
{
    return resynthesiseVoiced(sound, [](double, double measured) { return measured; });
}

double creakiness(const Sound& sound)
{
    const std::vector<double> track = pitchTrack(sound);
    const std::vector<double> line = smoothPitchLine(track);
    const FrameGrid grid(sound.rate);
    const auto stretch = vowelFrames(sound, track, grid);
    if (line.empty() || !stretch)
        return 0;
    const auto window = std::size_t(2 * grid.centre);
    int frames = 0, creaky = 0;
    for (std::size_t f = stretch->first; f <= stretch->second; ++f) {
        const double period = double(sound.rate) / hzOf(line[f]);
        const auto start = std::size_t(double(f) * grid.hop);
        if (period < 4 || double(start + window) + 2.3 * period + 1 > double(sound.samples.size()))
            continue;
        ++frames;
        // A vowel frame the tracker found no pitch in is creak too.
        if (track[f] <= 0) {
            ++creaky;
            continue;
        }
        const double once = bestCorrelation(sound.samples, start, window, std::size_t(0.8 * period),
                                            std::size_t(1.2 * period));
        const double twice = bestCorrelation(sound.samples, start, window, std::size_t(1.7 * period),
                                             std::size_t(2.3 * period));
        if (once < 0.5 || twice > once + 0.1)
            ++creaky;
    }
    return frames > 0 ? double(creaky) / frames : 0.0;
}

double toneCover(const Sound& sound, const std::vector<double>& track)
{
    const auto stretch = voicedStretch(track);
    const auto vowel = vowelFrames(sound, track, FrameGrid(sound.rate));
    if (!stretch || !vowel)
        return 0;
    return double(stretch->second - stretch->first + 1) / double(vowel->second - vowel->first + 1);
}

} // namespace spktab
