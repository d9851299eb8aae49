#pragma once

// Small synthesis kit for the generator's sounds: noise, filters, resonant hits, a room
// reverb, seamless loops and a mono 16-bit WAV writer. Everything is plain double
// arithmetic driven by fixed seeds, so a rerun writes the same bytes.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <random>
#include <vector>

constexpr int kSampleRate = 44100;
constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2.0 * kPi;

using Signal = std::vector<double>;

// std::mt19937 is specified bit for bit, the standard distributions are not, so the mapping
// from engine output to numbers is our own.
struct Random {
    explicit Random(uint32_t seed) : engine(seed) {}
    double uniform();                        // [0, 1)
    double uniform(double low, double high); // [low, high)
    double noise() { return uniform(-1.0, 1.0); }
    int integer(int low, int high);          // [low, high]
    std::mt19937 engine;
};

std::size_t samplesFor(double seconds);
double timeOf(std::size_t sample);
Signal silence(double seconds);

// Adds source into target starting at the given time, scaled by gain; the target grows if
// the source runs past its end.
void mixInto(Signal& target, const Signal& source, double startSeconds, double gain = 1.0);

// Direct-form biquad after the RBJ audio EQ cookbook. The set* functions keep the filter
// state, so a filter can sweep sample by sample without clicks.
struct Biquad {
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    double z1 = 0, z2 = 0;
    double process(double x)
    {
        const double y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return y;
    }
};
void setLowPass(Biquad& f, double hz, double q);
void setHighPass(Biquad& f, double hz, double q);
void setBandPass(Biquad& f, double hz, double q); // peak gain 1
Biquad lowPass(double hz, double q = 0.7071);
Biquad highPass(double hz, double q = 0.7071);
Biquad bandPass(double hz, double q);

void filterInPlace(Signal& s, Biquad f);

Signal whiteNoise(Random& random, double seconds);
// Integrated white noise with a slow leak: the deep rumble of a large space.
Signal brownNoise(Random& random, double seconds);

// One decaying partial of a struck object.
struct Mode {
    double hz;
    double decaySeconds; // time to fall to 1/e
    double amplitude;
};
// The impulse response of a set of modes, a little noise burst on top for the contact.
Signal strike(const std::vector<Mode>& modes, double seconds, double contactNoise, Random& random);

// Exponential-decay and attack-decay envelopes evaluated at time t.
double decayEnvelope(double t, double decaySeconds);
double attackDecay(double t, double attackSeconds, double decaySeconds);

// Mono room reverb (parallel damped combs into series allpasses); returns the dry signal
// plus the wet part with a tail of extra seconds.
struct RoomSettings {
    double size = 0.7;    // comb feedback, 0..1
    double damping = 0.4; // high-frequency loss in the tail, 0..1
    double wet = 0.3;
    double tailSeconds = 1.0;
};
Signal withReverb(const Signal& dry, const RoomSettings& room);

// Turns a signal of loopSamples + fade samples into a loop of loopSamples whose end runs
// into its start without a seam: the extra tail is faded into the head with an
// equal-power crossfade (meant for noise-like content).
Signal makeLoop(const Signal& longer, std::size_t loopSamples);

void fadeIn(Signal& s, double seconds);
void fadeOut(Signal& s, double seconds);
void removeDc(Signal& s);
double peakOf(const Signal& s);

// Normalises to the given peak in dB below full scale and writes mono 16-bit PCM.
void writeWav(const std::filesystem::path& path, Signal s, double peakDb);
