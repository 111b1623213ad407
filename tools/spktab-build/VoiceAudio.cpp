#include "tools/spktab-build/VoiceAudio.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <numbers>
#include <vorbis/vorbisfile.h>

namespace spktab {

bool decodeOgg(const std::string& path, Sound& sound, std::string& error)
{
    OggVorbis_File file;
    if (ov_fopen(path.c_str(), &file) != 0) {
        error = "cannot decode " + path;
        return false;
    }
    const vorbis_info* info = ov_info(&file, -1);
    sound.rate = int(info->rate);
    const int channels = info->channels;
    sound.samples.clear();
    int section = 0;
    for (;;) {
        float** pcm = nullptr;
        const long frames = ov_read_float(&file, &pcm, 4096, &section);
        if (frames == 0)
            break;
        if (frames < 0) {
            ov_clear(&file);
            error = "damaged stream in " + path;
            return false;
        }
        for (long i = 0; i < frames; ++i) {
            float sum = 0;
            for (int c = 0; c < channels; ++c)
                sum += pcm[c][i];
            sound.samples.push_back(sum / float(channels));
        }
    }
    ov_clear(&file);
    return true;
}

bool readWav16(const std::string& path, Sound& sound, std::string& error)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0
        || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0) {
        error = "not a WAV file: " + path;
        return false;
    }
    std::size_t pos = 12;
    int channels = 1;
    int bits = 16;
    while (pos + 8 <= bytes.size()) {
        std::uint32_t size;
        std::memcpy(&size, bytes.data() + pos + 4, 4);
        const char* id = bytes.data() + pos;
        const std::size_t body = pos + 8;
        if (std::memcmp(id, "fmt ", 4) == 0 && body + 16 <= bytes.size()) {
            std::uint16_t ch, bps;
            std::uint32_t rate;
            std::memcpy(&ch, bytes.data() + body + 2, 2);
            std::memcpy(&rate, bytes.data() + body + 4, 4);
            std::memcpy(&bps, bytes.data() + body + 14, 2);
            channels = std::max<int>(1, ch);
            bits = bps;
            sound.rate = int(rate);
        } else if (std::memcmp(id, "data", 4) == 0) {
            if (bits != 16) {
                error = "not 16-bit PCM: " + path;
                return false;
            }
            // espeak-ng leaves the size open when it writes to a file it cannot seek back on.
            const std::size_t end
                = std::min<std::size_t>(bytes.size(), size == 0xFFFFFFFFu ? bytes.size() : body + size);
            sound.samples.clear();
            for (std::size_t p = body; p + 2 * std::size_t(channels) <= end; p += 2 * std::size_t(channels)) {
                float sum = 0;
                for (int c = 0; c < channels; ++c) {
                    std::int16_t v;
                    std::memcpy(&v, bytes.data() + p + 2 * std::size_t(c), 2);
                    sum += float(v) / 32768.0f;
                }
                sound.samples.push_back(sum / float(channels));
            }
            return true;
        }
        pos = body + size + (size & 1);
    }
    error = "no sound data in " + path;
    return false;
}

Sound resample(const Sound& in, int rate)
{
    Sound out;
    out.rate = rate;
    if (in.samples.empty() || in.rate <= 0)
        return out;
    if (in.rate == rate) {
        out.samples = in.samples;
        return out;
    }
    const double ratio = double(in.rate) / double(rate); // source samples per output sample
    const double cutoff = std::min(1.0, double(rate) / in.rate) * 0.95; // of the source's Nyquist
    const int halfWidth = int(std::ceil(12.0 / cutoff));
    // The windowed sinc, tabulated at 1/256 of a source sample and read with interpolation.
    constexpr int Steps = 256;
    std::vector<double> kernel(std::size_t(2 * halfWidth * Steps + 2));
    for (std::size_t j = 0; j < kernel.size(); ++j) {
        const double d = double(j) / Steps - halfWidth;
        const double x = d * cutoff;
        const double sinc
            = std::abs(x) < 1e-9 ? 1.0 : std::sin(std::numbers::pi * x) / (std::numbers::pi * x);
        const double t = d / halfWidth;
        kernel[j] = std::abs(t) >= 1 ? 0.0 : sinc * 0.5 * (1 + std::cos(std::numbers::pi * t));
    }
    const auto outCount = std::size_t(double(in.samples.size()) / ratio);
    out.samples.resize(outCount);
    for (std::size_t n = 0; n < outCount; ++n) {
        const double centre = double(n) * ratio;
        const long first = long(std::floor(centre)) - halfWidth + 1;
        double sum = 0;
        double weights = 0;
        for (long k = first; k < first + 2 * halfWidth; ++k) {
            const double position = (double(k) - centre + halfWidth) * Steps;
            const auto j = std::size_t(position);
            const double frac = position - double(j);
            const double w = j + 1 < kernel.size() ? kernel[j] + (kernel[j + 1] - kernel[j]) * frac : 0.0;
            weights += w;
            if (k >= 0 && std::size_t(k) < in.samples.size())
                sum += w * in.samples[std::size_t(k)];
        }
        out.samples[n] = float(weights != 0 ? sum / weights : 0);
    }
    return out;
}

namespace {

std::vector<double> frameLevels(const Sound& sound, std::size_t frame)
{
    std::vector<double> levels;
    for (std::size_t start = 0; start < sound.samples.size(); start += frame) {
        const std::size_t end = std::min(sound.samples.size(), start + frame);
        double energy = 0;
        for (std::size_t i = start; i < end; ++i)
            energy += double(sound.samples[i]) * sound.samples[i];
        levels.push_back(std::sqrt(energy / double(end - start)));
    }
    return levels;
}

} // namespace

void removeRumble(Sound& sound, double cutoffHz)
{
    if (sound.samples.empty() || sound.rate <= 0)
        return;
    // Butterworth high-pass from the bilinear transform; it starts from the first sample's
    // offset so that the opening does not ring.
    const double k = std::tan(std::numbers::pi * cutoffHz / sound.rate);
    const double q = std::numbers::sqrt2 / 2;
    const double norm = 1 / (1 + k / q + k * k);
    const double b0 = norm, b1 = -2 * norm, b2 = norm;
    const double a1 = 2 * (k * k - 1) * norm, a2 = (1 - k / q + k * k) * norm;
    double x1 = sound.samples.front(), x2 = x1, y1 = 0, y2 = 0;
    for (float& sample : sound.samples) {
        const double x0 = sample;
        const double y0 = b0 * x0 + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1, x1 = x0, y2 = y1, y1 = y0;
        sample = float(y0);
    }
}

void trimSilence(Sound& sound, int marginMs)
{
    const std::size_t frame = std::size_t(std::max(1, sound.rate / 200));
    const auto levels = frameLevels(sound, frame);
    if (levels.empty())
        return;
    const double loudest = *std::max_element(levels.begin(), levels.end());
    if (loudest <= 0) {
        sound.samples.clear();
        return;
    }
    const double threshold = loudest * 0.0178; // -35 dB: breath and room tails go
    std::size_t first = 0;
    while (first < levels.size() && levels[first] < threshold)
        ++first;
    std::size_t last = levels.size();
    while (last > first && levels[last - 1] < threshold)
        --last;
    const std::size_t margin = std::size_t(sound.rate) * std::size_t(marginMs) / 1000;
    const std::size_t begin = first * frame > margin ? first * frame - margin : 0;
    const std::size_t end = std::min(sound.samples.size(), last * frame + margin);
    std::vector<float> kept(sound.samples.begin() + long(begin), sound.samples.begin() + long(end));
    const std::size_t fade = std::min(kept.size() / 2, std::size_t(sound.rate) * 4 / 1000);
    for (std::size_t i = 0; i < fade; ++i) {
        const float g = float(i) / float(fade);
        kept[i] *= g;
        kept[kept.size() - 1 - i] *= g;
    }
    sound.samples = std::move(kept);
}

double voicedLevelDb(const Sound& sound)
{
    const auto levels = frameLevels(sound, std::size_t(std::max(1, sound.rate / 100)));
    if (levels.empty())
        return -120;
    const double loudest = *std::max_element(levels.begin(), levels.end());
    double energy = 0;
    int count = 0;
    for (double level : levels) {
        if (level >= loudest * 0.0316) { // within 30 dB
            energy += level * level;
            ++count;
        }
    }
    if (count == 0 || energy <= 0)
        return -120;
    return 10 * std::log10(energy / count);
}

void normaliseLoudness(Sound& sound, double targetDb, double maxPeak)
{
    const double level = voicedLevelDb(sound);
    if (level <= -119)
        return;
    double gain = std::pow(10.0, (targetDb - level) / 20.0);
    float peak = 0;
    for (float s : sound.samples)
        peak = std::max(peak, std::abs(s));
    if (peak * gain > maxPeak)
        gain = maxPeak / peak;
    for (float& s : sound.samples)
        s = float(s * gain);
}

Sound neutralFromFirstTone(const Sound& firstTone, double semitones, double lengthFactor)
{
    // Playing the recording slower lowers its pitch; it is then cut shorter.
    Sound slower = firstTone;
    slower.rate = int(std::lround(firstTone.rate / std::pow(2.0, semitones / 12.0)));
    Sound lowered = resample(slower, firstTone.rate);
    lowered.rate = firstTone.rate;
    const auto keep = std::size_t(double(firstTone.samples.size()) * lengthFactor);
    lowered.samples.resize(std::min(lowered.samples.size(), keep));
    const std::size_t fade = std::min(lowered.samples.size(), std::size_t(firstTone.rate) * 30 / 1000);
    for (std::size_t i = 0; i < fade; ++i)
        lowered.samples[lowered.samples.size() - 1 - i] *= float(i) / float(fade);
    return lowered;
}

double toneShapeAt(int tone, double part)
{
    // Semitones at the start, the middle and the end of the syllable.
    double start = 0, middle = 0, end = 0;
    switch (tone) {
        case 1: // second tone: rising
            start = -2, middle = -1, end = 3;
            break;
        case 2: // third tone: low, dipping
            start = -3, middle = -6, end = -4;
            break;
        case 3: // fourth tone: falling
            start = 2, middle = -1, end = -6;
            break;
        default: // first tone: level
            return 0;
    }
    part = std::clamp(part, 0.0, 1.0);
    return part < 0.5 ? start + (middle - start) * part * 2 : middle + (end - middle) * (part - 0.5) * 2;
}

Sound shiftPitchAlong(const Sound& sound, const std::function<double(double)>& semitonesAt)
{
    // Reading the recording faster raises the pitch and slower lowers it.
    Sound out;
    out.rate = sound.rate;
    const std::size_t n = sound.samples.size();
    for (double position = 0; position + 1 < double(n);) {
        const auto i = std::size_t(position);
        const double frac = position - double(i);
        out.samples.push_back(float(sound.samples[i] * (1 - frac) + sound.samples[i + 1] * frac));
        position += std::pow(2.0, semitonesAt(position) / 12.0);
    }
    return out;
}

Sound bendFirstToneInto(const Sound& firstTone, int tone)
{
    if (tone < 1 || tone > 3)
        return firstTone;
    const auto n = double(firstTone.samples.size());
    return shiftPitchAlong(firstTone, [&](double position) { return toneShapeAt(tone, position / n); });
}

Sound stretchTo(const Sound& sound, double seconds)
{
    Sound out;
    out.rate = sound.rate;
    const auto outCount = std::size_t(std::max(0.0, seconds) * sound.rate);
    const std::size_t inCount = sound.samples.size();
    const auto window = std::size_t(std::max(8, sound.rate * 24 / 1000));
    const std::size_t hop = window / 2;
    if (inCount < window || outCount < window) {
        out.samples = sound.samples;
        out.samples.resize(outCount, 0.0f);
        return out;
    }
    // A search range of 12 ms holds a whole period of the lowest voices.
    const long tolerance = long(sound.rate) * 12 / 1000;
    const double step = double(inCount - window) / double(std::max<std::size_t>(1, outCount - window));
    std::vector<float> hann(window);
    for (std::size_t i = 0; i < window; ++i)
        hann[i] = float(0.5 - 0.5 * std::cos(2 * std::numbers::pi * double(i) / double(window)));
    std::vector<double> sum(outCount + window, 0.0);
    std::vector<double> weight(outCount + window, 0.0);
    const long lastStart = long(inCount - window);
    long previous = 0;
    for (std::size_t at = 0; at < outCount; at += hop) {
        long chosen = 0;
        if (at > 0) {
            // The input that would naturally follow the previous window, compared over half a
            // window with each candidate near the position this output time maps to.
            const long natural = std::min(previous + long(hop), lastStart);
            const long ideal = std::min(long(std::lround(double(at) * step)), lastStart);
            double best = -1e300;
            chosen = ideal;
            for (long c = std::max(0L, ideal - tolerance); c <= std::min(lastStart, ideal + tolerance); ++c) {
                double r = 0;
                for (std::size_t i = 0; i < hop; ++i)
                    r += double(sound.samples[std::size_t(c) + i]) * sound.samples[std::size_t(natural) + i];
                if (r > best) {
                    best = r;
                    chosen = c;
                }
            }
        }
        for (std::size_t i = 0; i < window && at + i < sum.size(); ++i) {
            sum[at + i] += double(sound.samples[std::size_t(chosen) + i]) * hann[i];
            weight[at + i] += hann[i];
        }
        previous = chosen;
    }
    out.samples.resize(outCount);
    for (std::size_t i = 0; i < outCount; ++i)
        out.samples[i] = float(weight[i] > 1e-3 ? sum[i] / weight[i] : sum[i]);
    return out;
}

SoundingFrames soundingFrames(const std::vector<std::uint8_t>& samples)
{
    SoundingFrames sounding;
    sounding.frame = VoiceRate / 200;
    std::vector<double> levels;
    for (std::size_t start = 0; start < samples.size(); start += sounding.frame) {
        const std::size_t end = std::min(samples.size(), start + sounding.frame);
        double energy = 0;
        for (std::size_t i = start; i < end; ++i)
            energy += double((int(samples[i]) - 128) * (int(samples[i]) - 128));
        levels.push_back(std::sqrt(energy / double(end - start)));
    }
    const double loudest = levels.empty() ? 0 : *std::max_element(levels.begin(), levels.end());
    while (sounding.first < levels.size() && levels[sounding.first] <= loudest * 0.01)
        ++sounding.first;
    sounding.last = levels.size();
    while (sounding.last > sounding.first && levels[sounding.last - 1] <= loudest * 0.01)
        --sounding.last;
    return sounding;
}

std::vector<std::uint8_t> toUnsigned8(const Sound& sound)
{
    std::vector<std::uint8_t> out(sound.samples.size());
    for (std::size_t i = 0; i < out.size(); ++i) {
        const long v = std::lround(double(sound.samples[i]) * 127.0) + 128;
        out[i] = std::uint8_t(std::clamp(v, 0L, 255L));
    }
    return out;
}

} // namespace spktab
