/*
 * Builds sounds as vectors of samples and writes them out as 16-bit mono WAV. Noise, struck tones
 * and silence give raw signals; filters, fades, reverb and looping reshape them, and mixInto
 * layers one over another at a start time. Lengths in seconds become sample counts through
 * samplesFor, so the pieces agree on kSampleRate. Levels are free until writeWav, which scales the
 * finished signal to its peak.
 */
#include "SoundSynth.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <cstdio>
#include <cstdlib>

double Random::uniform()
{
    // 53 bits from two draws give every double in [0, 1) its full resolution.
    const uint64_t high = engine() >> 5;
    // With 32-bit draws, high keeps 27 bits and low 26, so low fits under the 26-bit shift without
    // overlapping high.
    const uint64_t low = engine() >> 6;
    return static_cast<double>((high << 26) | low) * (1.0 / 9007199254740992.0);
}

double Random::uniform(double low, double high)
{
    return low + (high - low) * uniform();
}

// Both ends are included: integer(1, 6) has span 6, and a draw of 0.99 gives 1 + 5 = 6. The min
// guards the upper end.
int Random::integer(int low, int high)
{
    const int span = high - low + 1;
    return std::min(high, low + static_cast<int>(uniform() * span));
}

std::size_t samplesFor(double seconds)
{
    return static_cast<std::size_t>(std::llround(std::max(0.0, seconds) * kSampleRate));
}

double timeOf(std::size_t sample)
{
    return static_cast<double>(sample) / kSampleRate;
}

Signal silence(double seconds)
{
    return Signal(samplesFor(seconds), 0.0);
}

// Grows target when source runs past its end, and never shortens it. A negative start counts as 0,
// through samplesFor.
void mixInto(Signal& target, const Signal& source, double startSeconds, double gain)
{
    const std::size_t start = samplesFor(startSeconds);
    if (target.size() < start + source.size())
        target.resize(start + source.size(), 0.0);
    for (std::size_t i = 0; i < source.size(); ++i)
        target[start + i] += gain * source[i];
}

namespace {

struct Prototype {
    double cosW, alpha;
};

Prototype prototype(double hz, double q)
{
    // Staying under half the sample rate keeps w below pi, so the sine, and with it alpha, stays
    // positive for a positive q.
    const double w = kTwoPi * std::clamp(hz, 1.0, kSampleRate * 0.49) / kSampleRate;
    return {std::cos(w), std::sin(w) / (2.0 * q)};
}

// Dividing by a0 makes the leading feedback coefficient 1, so it need not be stored.
void setNormalised(Biquad& f, double b0, double b1, double b2, double a0, double a1, double a2)
{
    f.b0 = b0 / a0;
    f.b1 = b1 / a0;
    f.b2 = b2 / a0;
    f.a1 = a1 / a0;
    f.a2 = a2 / a0;
}

} // namespace

// Overwrites just the five coefficients, so a filter can be retuned between samples without
// resetting whatever else it holds. Gain at 0 Hz is 1.
void setLowPass(Biquad& f, double hz, double q)
{
    const Prototype p = prototype(hz, q);
    setNormalised(f, (1 - p.cosW) / 2, 1 - p.cosW, (1 - p.cosW) / 2, 1 + p.alpha, -2 * p.cosW, 1 - p.alpha);
}

void setHighPass(Biquad& f, double hz, double q)
{
    const Prototype p = prototype(hz, q);
    setNormalised(f, (1 + p.cosW) / 2, -(1 + p.cosW), (1 + p.cosW) / 2, 1 + p.alpha, -2 * p.cosW, 1 - p.alpha);
}

void setBandPass(Biquad& f, double hz, double q)
{
    const Prototype p = prototype(hz, q);
    setNormalised(f, p.alpha, 0, -p.alpha, 1 + p.alpha, -2 * p.cosW, 1 - p.alpha);
}

Biquad lowPass(double hz, double q)
{
    Biquad f;
    setLowPass(f, hz, q);
    return f;
}

Biquad highPass(double hz, double q)
{
    Biquad f;
    setHighPass(f, hz, q);
    return f;
}

Biquad bandPass(double hz, double q)
{
    Biquad f;
    setBandPass(f, hz, q);
    return f;
}

// The filter is taken by value, so the caller's copy does not advance and can be used again from
// the same state.
void filterInPlace(Signal& s, Biquad f)
{
    for (double& x : s)
        x = f.process(x);
}

Signal whiteNoise(Random& random, double seconds)
{
    Signal s(samplesFor(seconds));
    for (double& x : s)
        x = random.noise();
    return s;
}

Signal brownNoise(Random& random, double seconds)
{
    Signal s(samplesFor(seconds));
    double level = 0.0;
    for (double& x : s) {
        // The leak pulls the sum back towards zero: level cannot pass 0.05 / 0.002 = 25 times the
        // largest noise value.
        level = level * 0.998 + random.noise() * 0.05;
        x = level;
    }
    return s;
}

// Sums one decaying sine per mode, where decaySeconds is the time to fall to 1/e and must not be
// zero. Contact noise adds a bright burst that dies away with a 2 ms constant. Random draws come
// in mode order, then one per sample if there is contact noise, so changing either shifts later
// results from the same generator.
Signal strike(const std::vector<Mode>& modes, double seconds, double contactNoise, Random& random)
{
    Signal s(samplesFor(seconds));
    for (const Mode& m : modes) {
        const double phase = random.uniform(0.0, 0.25); // struck partials start near zero
        for (std::size_t i = 0; i < s.size(); ++i) {
            const double t = timeOf(i);
            s[i] += m.amplitude * std::exp(-t / m.decaySeconds) * std::sin(kTwoPi * (m.hz * t + phase));
        }
    }
    if (contactNoise > 0.0) {
        Biquad bright = highPass(2000.0);
        for (std::size_t i = 0; i < s.size(); ++i)
            s[i] += contactNoise * bright.process(random.noise()) * std::exp(-timeOf(i) / 0.002);
    }
    // The random phases can start the sum off zero; this short ramp removes the click.
    fadeIn(s, 0.0004);
    return s;
}

double decayEnvelope(double t, double decaySeconds)
{
    return t < 0.0 ? 0.0 : std::exp(-t / decaySeconds);
}

// With attack 0.01 and decay 0.1, t = 0.005 gives 0.5 and t = 0.11 gives about 0.37. A zero attack
// skips the ramp and its division.
double attackDecay(double t, double attackSeconds, double decaySeconds)
{
    if (t < 0.0)
        return 0.0;
    if (t < attackSeconds)
        return t / attackSeconds;
    return std::exp(-(t - attackSeconds) / decaySeconds);
}

namespace {

// A delay line whose echo passes through a one-pole low-pass before being fed back, so higher
// damping dulls repeats faster. Reading before writing makes the delay exactly the buffer's
// length, which must not be zero.
struct Comb {
    std::vector<double> buffer;
    std::size_t index = 0;
    double store = 0.0;
    double process(double x, double feedback, double damping)
    {
        const double out = buffer[index];
        store = out * (1.0 - damping) + store * damping;
        buffer[index] = x + store * feedback;
        index = (index + 1) % buffer.size();
        return out;
    }
};

struct Allpass {
    std::vector<double> buffer;
    std::size_t index = 0;
    double process(double x)
    {
        const double delayed = buffer[index];
        const double out = delayed - x;
        buffer[index] = x + delayed * 0.5;
        index = (index + 1) % buffer.size();
        return out;
    }
};

} // namespace

// Runs the combs side by side, sums them and sends the sum through the allpasses in series, which
// smear the echoes. The result is longer than dry by the tail, where zero input lets the echoes
// ring out.
Signal withReverb(const Signal& dry, const RoomSettings& room)
{
    // Delay lengths are mutually prime-ish so the echoes do not line up into a pitch.
    static const int combLengths[] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
    static const int allpassLengths[] = {556, 441, 341, 225};
    std::vector<Comb> combs;
    for (int n : combLengths)
        combs.push_back(Comb{std::vector<double>(static_cast<std::size_t>(n), 0.0)});
    std::vector<Allpass> allpasses;
    for (int n : allpassLengths)
        allpasses.push_back(Allpass{std::vector<double>(static_cast<std::size_t>(n), 0.0)});

    Signal out(dry.size() + samplesFor(room.tailSeconds), 0.0);
    // Size 0.5 gives 0.84. The ceiling of 0.98 stays below 1, so the echoes die away.
    const double feedback = 0.7 + 0.28 * std::clamp(room.size, 0.0, 1.0);
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double x = i < dry.size() ? dry[i] : 0.0;
        double wet = 0.0;
        for (Comb& c : combs)
            wet += c.process(x * 0.015, feedback, room.damping);
        for (Allpass& a : allpasses)
            wet = a.process(wet);
        out[i] = x + room.wet * wet;
    }
    return out;
}

// Blends the material after the loop's end into its start. At i = 0 the head is exactly
// longer[loopSamples], the natural successor of the loop's last sample, so the wrap is continuous.
// With 10 samples and a loop of 8, fade is 2. Sine and cosine weights keep the power even for
// unrelated signals such as noise.
Signal makeLoop(const Signal& longer, std::size_t loopSamples)
{
    if (longer.size() <= loopSamples) {
        std::fprintf(stderr, "a loop needs a tail to fade into its head\n");
        std::exit(1);
    }
    const std::size_t fade = std::min(loopSamples, longer.size() - loopSamples);
    Signal loop(longer.begin(), longer.begin() + static_cast<std::ptrdiff_t>(loopSamples));
    for (std::size_t i = 0; i < fade; ++i) {
        const double angle = 0.5 * kPi * static_cast<double>(i) / static_cast<double>(fade);
        loop[i] = longer[i] * std::sin(angle) + longer[loopSamples + i] * std::cos(angle);
    }
    return loop;
}

void fadeIn(Signal& s, double seconds)
{
    const std::size_t n = std::min(s.size(), samplesFor(seconds));
    for (std::size_t i = 0; i < n; ++i)
        s[i] *= static_cast<double>(i) / static_cast<double>(n);
}

// Counts back from the end, so the last sample becomes exactly 0; a length of zero changes
// nothing.
void fadeOut(Signal& s, double seconds)
{
    const std::size_t n = std::min(s.size(), samplesFor(seconds));
    for (std::size_t i = 0; i < n; ++i)
        s[s.size() - 1 - i] *= static_cast<double>(i) / static_cast<double>(n);
}

void removeDc(Signal& s)
{
    // A gentle high-pass well below anything audible keeps the waveform centred.
    filterInPlace(s, highPass(25.0));
}

double peakOf(const Signal& s)
{
    double peak = 0.0;
    for (double x : s)
        peak = std::max(peak, std::abs(x));
    return peak;
}

namespace {

// Writes the lowest byte first by shifting, so the result does not depend on the host's byte
// order.
void putLe(std::ofstream& out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.put(static_cast<char>((value >> (8 * i)) & 0xFF));
}

} // namespace

void writeWav(const std::filesystem::path& path, Signal s, double peakDb)
{
    const double peak = peakOf(s);
    // peakDb is the distance below full scale: 6 puts the peak at about 0.5. Silence gets gain 0
    // instead of a division by zero.
    const double gain = peak > 0.0 ? std::pow(10.0, -peakDb / 20.0) / peak : 0.0;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    const uint32_t dataBytes = static_cast<uint32_t>(s.size() * 2);
    out.write("RIFF", 4);
    // The RIFF size leaves out its own 8-byte header: 4 for WAVE, 24 for the format chunk and 8
    // for the data header make 36.
    putLe(out, 36 + dataBytes, 4);
    out.write("WAVEfmt ", 8);
    putLe(out, 16, 4);          // format chunk size
    putLe(out, 1, 2);           // integer PCM
    putLe(out, 1, 2);           // mono: OpenAL places only mono sources in space
    putLe(out, kSampleRate, 4);
    putLe(out, kSampleRate * 2, 4);
    putLe(out, 2, 2);           // bytes per frame
    putLe(out, 16, 2);          // bits per sample
    out.write("data", 4);
    putLe(out, dataBytes, 4);
    for (double x : s) {
        const long value = std::clamp(std::lround(x * gain * 32767.0), -32767L, 32767L);
        // Going through int16_t and uint16_t keeps the two's complement bits: -1 becomes 0xFFFF.
        putLe(out, static_cast<uint32_t>(static_cast<uint16_t>(static_cast<int16_t>(value))), 2);
    }
    // A failed open leaves the stream failed through the writes above, so it is caught here too.
    if (!out) {
        std::fprintf(stderr, "cannot write %s\n", path.string().c_str());
        std::exit(1);
    }
}
