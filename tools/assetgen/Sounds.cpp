#include "Generators.h"
#include "SoundSynth.h"

#include <algorithm>
#include <cmath>
#include <string>

// Every sound of the game, synthesised. Lengths follow what the game does while a sound
// plays: the unlock covers the 1.75 s key animation, the elevator sounds the 2.2 s slide of
// the doors, the ghost attack the 4 s between its start and the lost game.

namespace {

// A sine whose frequency follows hz(t); the phase is accumulated so sweeps stay smooth.
template <typename Frequency, typename Envelope>
Signal sweptTone(double seconds, Frequency hz, Envelope envelope)
{
    Signal s(samplesFor(seconds));
    double phase = 0.0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const double t = timeOf(i);
        s[i] = std::sin(kTwoPi * phase) * envelope(t);
        phase += hz(t) / kSampleRate;
        phase -= std::floor(phase);
    }
    return s;
}

// Noise shaped by an envelope and a band-pass whose centre may move.
template <typename Centre, typename Envelope>
Signal noiseBand(Random& random, double seconds, Centre centreHz, double q, Envelope envelope)
{
    Signal s(samplesFor(seconds));
    Biquad band;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const double t = timeOf(i);
        if (i % 32 == 0)
            setBandPass(band, centreHz(t), q);
        s[i] = band.process(random.noise()) * envelope(t);
    }
    return s;
}

// A low body thump whose pitch drops quickly, as when something heavy lands.
Signal thump(double hz, double decaySeconds, double seconds)
{
    return sweptTone(
        seconds, [=](double t) { return hz * (1.0 + 1.2 * std::exp(-t / 0.008)); },
        [=](double t) { return attackDecay(t, 0.0015, decaySeconds); });
}

// ---------------------------------------------------------------------------------------
// Footsteps

Signal concreteStep(uint32_t variant)
{
    Random random(1000 + variant);
    const double length = 0.42;
    Signal step = silence(length);

    // Heel, then the sole rolling onto the toe a little later.
    const double heelAt = 0.004 + random.uniform(0.0, 0.006);
    const double toeAt = heelAt + random.uniform(0.045, 0.095);
    const double heelHz = random.uniform(68.0, 96.0);
    const double brightness = random.uniform(0.7, 1.3);
    for (int part = 0; part < 2; ++part) {
        const double at = part == 0 ? heelAt : toeAt;
        const double weight = part == 0 ? 1.0 : random.uniform(0.35, 0.6);
        mixInto(step, thump(heelHz * (part == 0 ? 1.0 : 1.35), 0.03, 0.2), at, 0.55 * weight);
        // The hard tick of rubber on concrete.
        mixInto(step,
                noiseBand(random, 0.05, [&](double) { return 2600.0 * brightness; }, 0.9,
                          [](double t) { return decayEnvelope(t, 0.0045); }),
                at, 1.1 * weight);
        mixInto(step,
                noiseBand(random, 0.08, [](double) { return 420.0; }, 0.8,
                          [](double t) { return decayEnvelope(t, 0.012); }),
                at, 0.9 * weight);
    }
    // The scuff of the sole sliding a little on grit.
    const double scuffHz = random.uniform(2500.0, 4200.0);
    const double scuffLength = random.uniform(0.04, 0.09);
    mixInto(step,
            noiseBand(random, 0.2, [=](double t) { return scuffHz * (1.0 - 0.3 * t / 0.2); }, 0.7,
                      [=](double t) { return attackDecay(t, 0.012, scuffLength * 0.5); }),
            heelAt + 0.01, random.uniform(0.18, 0.32));
    const int grains = random.integer(6, 16);
    for (int g = 0; g < grains; ++g) {
        const double at = heelAt + random.uniform(0.0, 0.09);
        mixInto(step,
                strike({{random.uniform(3500, 7000), 0.0012, 1.0}, {random.uniform(7000, 11000), 0.0008, 0.6}},
                       0.01, 0.3, random),
                at, random.uniform(0.04, 0.14));
    }
    step.resize(samplesFor(length));
    Signal out = withReverb(step, {0.35, 0.5, 0.16, 0.2});
    removeDc(out);
    fadeOut(out, 0.05);
    return out;
}

Signal bubble(Random& random, double hz, double decaySeconds)
{
    // A bubble rings at its Minnaert pitch, rising as it shrinks at the surface.
    const double rise = random.uniform(4.0, 12.0);
    return sweptTone(
        decaySeconds * 6.0, [=](double t) { return hz * (1.0 + rise * t); },
        [=](double t) { return attackDecay(t, 0.0015, decaySeconds); });
}

Signal waterStep(uint32_t variant)
{
    Random random(2000 + variant);
    const double length = 0.7;
    Signal step = silence(length);

    // The foot breaking the surface: a bright splash that darkens quickly.
    const double start = random.uniform(3500.0, 5500.0);
    mixInto(step,
            noiseBand(random, 0.35, [=](double t) { return 600.0 + start * std::exp(-t / 0.05); }, 0.6,
                      [](double t) { return attackDecay(t, 0.006, 0.07); }),
            0.0, 0.9);
    // The water pushed aside sloshing back.
    const double sloshAt = random.uniform(0.1, 0.18);
    const double sloshHz = random.uniform(350.0, 700.0);
    mixInto(step,
            noiseBand(random, 0.4, [=](double t) { return sloshHz * (1.0 + 0.6 * t); }, 1.2,
                      [](double t) { return attackDecay(t, 0.04, 0.09); }),
            sloshAt, random.uniform(0.45, 0.7));
    mixInto(step, thump(random.uniform(55.0, 75.0), 0.05, 0.25), 0.0, 0.35);
    // Bubbles, most right at the splash.
    const int bubbles = random.integer(14, 26);
    for (int b = 0; b < bubbles; ++b) {
        const double u = random.uniform();
        const double at = 0.36 * u * u;
        const double hz = random.uniform(350.0, 1500.0);
        mixInto(step, bubble(random, hz, random.uniform(0.008, 0.03)), at, random.uniform(0.05, 0.22));
    }
    // A few drops falling back from the lifted foot.
    const int drops = random.integer(2, 4);
    for (int d = 0; d < drops; ++d)
        mixInto(step, bubble(random, random.uniform(1200.0, 2600.0), random.uniform(0.006, 0.014)),
                random.uniform(0.3, 0.55), random.uniform(0.05, 0.12));
    step.resize(samplesFor(length));
    Signal out = withReverb(step, {0.4, 0.45, 0.15, 0.2});
    removeDc(out);
    fadeOut(out, 0.08);
    return out;
}

// ---------------------------------------------------------------------------------------
// Items

Signal metalTink(Random& random, double baseHz, double decay)
{
    // Free-bar partial ratios: thin metal (keys, rings) rings inharmonically.
    const double ratios[] = {1.0, 2.756, 5.404, 8.933};
    const double amplitudes[] = {1.0, 0.6, 0.35, 0.2};
    std::vector<Mode> modes;
    for (int k = 0; k < 4; ++k)
        modes.push_back({baseHz * ratios[k] * random.uniform(0.99, 1.01), decay / (1.0 + 0.8 * k), amplitudes[k]});
    return strike(modes, decay * 5.0, 0.4, random);
}

Signal keyTake()
{
    Random random(3000);
    Signal s = silence(0.9);
    mixInto(s,
            noiseBand(random, 0.12, [](double) { return 1100.0; }, 0.8,
                      [](double t) { return attackDecay(t, 0.02, 0.03); }),
            0.0, 0.25);
    // The key with its ring: a handful of small metal hits as they swing together.
    const double hits[] = {0.02, 0.07, 0.11, 0.19, 0.26, 0.38};
    const double base[] = {2900.0, 3400.0, 2500.0};
    for (int i = 0; i < 6; ++i)
        mixInto(s, metalTink(random, base[i % 3] * random.uniform(0.95, 1.05), random.uniform(0.12, 0.3)), hits[i],
                random.uniform(0.35, 1.0) * (i < 3 ? 1.0 : 0.6));
    s.resize(samplesFor(0.9));
    Signal out = withReverb(s, {0.45, 0.4, 0.15, 0.3});
    removeDc(out);
    fadeOut(out, 0.1);
    return out;
}

Signal itemPickup()
{
    Random random(3100);
    Signal s = silence(0.5);
    // A hand sweeping the thing up and tucking it away.
    mixInto(s,
            noiseBand(random, 0.2, [](double t) { return 1500.0 - 2000.0 * t; }, 0.8,
                      [](double t) { return attackDecay(t, 0.015, 0.05); }),
            0.0, 0.5);
    mixInto(s, thump(150.0, 0.03, 0.2), 0.04, 0.5);
    mixInto(s, strike({{1850.0, 0.02, 1.0}, {4150.0, 0.012, 0.5}, {620.0, 0.03, 0.4}}, 0.15, 0.3, random), 0.045,
            0.4);
    mixInto(s,
            noiseBand(random, 0.2, [](double) { return 900.0; }, 0.9,
                      [](double t) { return attackDecay(t, 0.03, 0.04); }),
            0.2, 0.2);
    s.resize(samplesFor(0.5));
    Signal out = withReverb(s, {0.3, 0.5, 0.12, 0.15});
    removeDc(out);
    fadeOut(out, 0.05);
    return out;
}

Signal batteryReload()
{
    Random random(3200);
    Signal s = silence(0.95);
    // Cover clicks open, the old cell slides out and the new one in, spring, cover snaps.
    mixInto(s, strike({{2300.0, 0.01, 1.0}, {5100.0, 0.006, 0.6}, {800.0, 0.015, 0.5}}, 0.08, 0.5, random), 0.0,
            0.7);
    mixInto(s,
            noiseBand(random, 0.2, [](double t) { return 2200.0 + 3000.0 * t; }, 1.5,
                      [](double t) { return attackDecay(t, 0.05, 0.06); }),
            0.12, 0.35);
    mixInto(s, thump(190.0, 0.025, 0.15), 0.36, 0.7);
    mixInto(s, strike({{620.0, 0.03, 1.0}, {1480.0, 0.02, 0.6}, {2450.0, 0.06, 0.35}}, 0.3, 0.3, random), 0.36, 0.6);
    mixInto(s, strike({{3100.0, 0.008, 1.0}, {6200.0, 0.005, 0.6}, {1200.0, 0.012, 0.5}}, 0.08, 0.6, random), 0.6,
            0.9);
    s.resize(samplesFor(0.95));
    Signal out = withReverb(s, {0.3, 0.5, 0.1, 0.15});
    removeDc(out);
    fadeOut(out, 0.05);
    return out;
}

Signal flashlightSwitch(bool on)
{
    Random random(on ? 3300 : 3301);
    Signal s = silence(0.22);
    const double pitch = on ? 1.0 : 0.85;
    // A tactile switch: the snap of the contact with the plastic body behind it, and the
    // softer click of the button coming back.
    mixInto(s,
            strike({{3100.0 * pitch, 0.005, 1.0}, {5300.0 * pitch, 0.003, 0.7}, {520.0 * pitch, 0.012, 0.6},
                    {1160.0 * pitch, 0.008, 0.4}},
                   0.08, 0.6, random),
            0.0, 1.0);
    mixInto(s, strike({{2600.0 * pitch, 0.004, 1.0}, {450.0 * pitch, 0.01, 0.5}}, 0.06, 0.4, random), 0.07, 0.35);
    s.resize(samplesFor(0.22));
    Signal out = withReverb(s, {0.2, 0.5, 0.08, 0.1});
    removeDc(out);
    fadeOut(out, 0.03);
    return out;
}

// ---------------------------------------------------------------------------------------
// Door

Signal latchRattle(Random& random, double gain)
{
    // The bolt knocking against the strike plate: wood of the leaf and metal of the lock.
    Signal wood = strike({{115.0, 0.07, 1.0}, {185.0, 0.05, 0.7}, {260.0, 0.04, 0.5}, {410.0, 0.03, 0.3}}, 0.4,
                         0.2, random);
    Signal metal = strike({{920.0, 0.04, 0.6}, {1680.0, 0.03, 0.4}, {3150.0, 0.02, 0.25}}, 0.3, 0.4, random);
    mixInto(wood, metal, 0.0);
    for (double& x : wood)
        x *= gain;
    return wood;
}

Signal doorLocked()
{
    Random random(4000);
    Signal s = silence(1.0);
    mixInto(s, strike({{1250.0, 0.03, 1.0}, {2700.0, 0.02, 0.6}, {4400.0, 0.015, 0.4}}, 0.2, 0.4, random), 0.0,
            0.35);
    const double rattles[] = {0.07, 0.2, 0.31};
    for (int i = 0; i < 3; ++i)
        mixInto(s, latchRattle(random, 1.0 - 0.25 * i), rattles[i]);
    mixInto(s, strike({{1100.0, 0.025, 1.0}, {2400.0, 0.02, 0.5}}, 0.2, 0.3, random), 0.52, 0.3);
    s.resize(samplesFor(1.0));
    Signal out = withReverb(s, {0.6, 0.4, 0.22, 0.5});
    removeDc(out);
    fadeOut(out, 0.15);
    return out;
}

Signal pinTick(Random& random, double gain)
{
    return strike({{random.uniform(4800.0, 6500.0), 0.005, gain}, {random.uniform(8000.0, 9500.0), 0.003, 0.5 * gain}},
                  0.04, 0.3 * gain, random);
}

Signal doorUnlock()
{
    Random random(4100);
    Signal s = silence(1.95);
    auto scrape = [&](double at, double seconds, double gain) {
        mixInto(s,
                noiseBand(random, seconds, [](double t) { return 4200.0 + 900.0 * std::sin(40.0 * t); }, 2.0,
                          [=](double t) { return std::sin(kPi * std::min(1.0, t / seconds)); }),
                at, gain);
    };
    // The key slides in over the pins ...
    scrape(0.02, 0.45, 0.12);
    for (int pin = 0; pin < 5; ++pin)
        mixInto(s, pinTick(random, 1.0), 0.08 + 0.08 * pin + random.uniform(0.0, 0.02), 0.25);
    // ... turns in three steps, the cam clicking at the end of each ...
    for (int turn = 0; turn < 3; ++turn) {
        const double at = 0.5 + 0.25 * turn;
        scrape(at, 0.22, 0.06);
        mixInto(s, strike({{2100.0, 0.012, 1.0}, {3700.0, 0.008, 0.6}, {760.0, 0.02, 0.4}}, 0.12, 0.5, random),
                at + 0.2, 0.5 + 0.15 * turn);
    }
    // ... the bolt shoots back with a clunk ...
    mixInto(s, thump(140.0, 0.04, 0.3), 1.16, 0.8);
    mixInto(s, strike({{330.0, 0.06, 1.0}, {720.0, 0.05, 0.7}, {1460.0, 0.03, 0.5}, {2900.0, 0.02, 0.3}}, 0.4, 0.5,
                      random),
            1.16, 0.9);
    // ... and the key comes out.
    scrape(1.3, 0.42, 0.1);
    for (int pin = 0; pin < 4; ++pin)
        mixInto(s, pinTick(random, 0.8), 1.34 + 0.08 * pin + random.uniform(0.0, 0.02), 0.2);
    s.resize(samplesFor(1.95));
    Signal out = withReverb(s, {0.55, 0.4, 0.18, 0.45});
    removeDc(out);
    fadeOut(out, 0.15);
    return out;
}

// A hinge creak: stick-slip friction is a train of tiny slips whose rate wanders, coloured
// by the resonances of the leaf.
Signal creak(Random& random, double seconds, double baseRate, double rateSpread)
{
    Signal pulses(samplesFor(seconds), 0.0);
    double position = 0.0;
    double drift = 0.0;
    for (std::size_t i = 0; i < pulses.size(); ++i) {
        const double t = timeOf(i);
        drift = drift * 0.9995 + random.noise() * 0.0005;
        const double rate =
            baseRate + rateSpread * (0.5 + 0.5 * std::sin(kTwoPi * 0.9 * t + 1.3 * std::sin(kTwoPi * 2.3 * t))) +
            drift * 4000.0;
        position += std::max(20.0, rate) / kSampleRate;
        if (position >= 1.0) {
            position -= 1.0;
            pulses[i] = 1.0 + 0.3 * random.noise();
        }
    }
    Signal out(pulses.size(), 0.0);
    const double formants[][3] = {{680.0, 7.0, 1.0}, {1450.0, 9.0, 0.8}, {2850.0, 12.0, 0.5}, {4300.0, 10.0, 0.25}};
    for (const auto& f : formants) {
        Biquad band = bandPass(f[0], f[1]);
        for (std::size_t i = 0; i < out.size(); ++i)
            out[i] += f[2] * band.process(pulses[i]);
    }
    return out;
}

Signal doorOpen()
{
    Random random(4200);
    Signal s = silence(1.7);
    mixInto(s, strike({{900.0, 0.03, 1.0}, {2100.0, 0.02, 0.6}, {180.0, 0.05, 0.6}}, 0.2, 0.4, random), 0.0, 0.4);
    // The leaf swings for one second: the creak swells with its speed.
    Signal hinge = creak(random, 1.15, 110.0, 170.0);
    for (std::size_t i = 0; i < hinge.size(); ++i) {
        const double t = timeOf(i) / 1.15;
        hinge[i] *= std::pow(std::sin(kPi * t), 0.7) * (0.7 + 0.3 * std::sin(kTwoPi * 3.1 * t));
    }
    mixInto(s, hinge, 0.05, 1.0);
    mixInto(s,
            noiseBand(random, 1.1, [](double) { return 180.0; }, 0.7,
                      [](double t) { return std::sin(kPi * std::min(1.0, t / 1.1)); }),
            0.05, 0.35);
    s.resize(samplesFor(1.7));
    Signal out = withReverb(s, {0.7, 0.35, 0.25, 0.7});
    removeDc(out);
    fadeOut(out, 0.25);
    return out;
}

// ---------------------------------------------------------------------------------------
// Elevator

Signal bell(double hz, double seconds)
{
    // A hall chime: a struck metal bar with a slightly detuned pair near the third partial.
    Random random(static_cast<uint32_t>(hz));
    return strike({{hz, 0.9, 1.0},
                   {hz * 2.0, 0.45, 0.35},
                   {hz * 2.76, 0.3, 0.25},
                   {hz * 3.01, 0.25, 0.12},
                   {hz * 5.4, 0.12, 0.08}},
                  seconds, 0.05, random);
}

// Motor whine, gear buzz and the rumble of the leaves on their rails, spread over the
// given span with soft starts and stops.
Signal doorDrive(Random& random, double seconds)
{
    auto envelope = [=](double t) {
        const double in = std::min(1.0, t / 0.25);
        const double out = std::min(1.0, std::max(0.0, (seconds - t) / 0.3));
        return in * out;
    };
    Signal s(samplesFor(seconds), 0.0);
    Biquad gearTone = lowPass(520.0, 0.9);
    double phase = 0.0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const double t = timeOf(i);
        const double speed = envelope(t);
        phase += (60.0 + 40.0 * speed) / kSampleRate;
        phase -= std::floor(phase);
        const double saw = 2.0 * phase - 1.0;
        s[i] = 0.35 * gearTone.process(saw) * speed + 0.05 * std::sin(kTwoPi * phase * 7.0) * speed;
    }
    mixInto(s, noiseBand(random, seconds, [](double) { return 240.0; }, 0.8, envelope), 0.0, 0.6);
    mixInto(s, noiseBand(random, seconds, [](double) { return 1900.0; }, 3.0, envelope), 0.0, 0.06);
    return s;
}

Signal elevatorDoors(bool opening)
{
    Random random(opening ? 5000 : 5001);
    const double length = opening ? 3.0 : 3.8;
    Signal s = silence(length);
    // Opening rings upwards, closing downwards.
    const double first = opening ? 1046.5 : 1318.5;
    const double second = opening ? 1318.5 : 1046.5;
    mixInto(s, bell(first, 2.5), 0.0, 0.45);
    mixInto(s, bell(second, 2.5), 0.32, 0.45);
    mixInto(s, strike({{780.0, 0.015, 1.0}, {2150.0, 0.01, 0.5}}, 0.1, 0.5, random), 0.03, 0.25);
    mixInto(s, doorDrive(random, 2.2), 0.0, 0.8);
    // The leaves reach their stops; closing they meet in the middle and the car is shut.
    const double weight = opening ? 0.7 : 1.0;
    mixInto(s, thump(75.0, 0.08, 0.5), 2.18, 0.9 * weight);
    mixInto(s, strike({{610.0, 0.06, 1.0}, {1330.0, 0.04, 0.6}, {2480.0, 0.03, 0.3}}, 0.4, 0.4, random), 2.18,
            0.5 * weight);
    if (!opening) {
        // The car starts to move: the hoist motor spools up and the cables take the load.
        Signal hoist(samplesFor(1.4), 0.0);
        double phase = 0.0;
        Biquad body = lowPass(300.0, 0.8);
        for (std::size_t i = 0; i < hoist.size(); ++i) {
            const double t = timeOf(i);
            const double ramp = std::min(1.0, t / 0.8);
            phase += (38.0 + 30.0 * ramp) / kSampleRate;
            phase -= std::floor(phase);
            hoist[i] = body.process(2.0 * phase - 1.0) * ramp + 0.04 * std::sin(kTwoPi * phase * 9.0) * ramp;
        }
        mixInto(s, hoist, 2.35, 0.7);
        mixInto(s, noiseBand(random, 1.4, [](double t) { return 300.0 + 200.0 * t; }, 0.9,
                             [](double t) { return std::min(1.0, t / 0.8); }),
                2.35, 0.3);
    }
    s.resize(samplesFor(length));
    Signal out = withReverb(s, {0.6, 0.4, 0.2, 0.5});
    out.resize(samplesFor(length));
    removeDc(out);
    fadeOut(out, opening ? 0.5 : 0.3);
    return out;
}

// ---------------------------------------------------------------------------------------
// Loops

// Loop frequencies complete a whole number of cycles per loop, so tonal layers need no
// crossfade at all.
double cyclesPerLoop(double hz, double loopSeconds)
{
    return std::round(hz * loopSeconds) / loopSeconds;
}

Signal ambient()
{
    // The room tone of a big empty building: played quietly (gain 0.15) and everywhere,
    // so its energy sits where small speakers reproduce it, in a band of low-mid air
    // (80 to 500 Hz); the deep rumble under it is high-passed so that it does not eat
    // the level. A long loop keeps its events from being recognised.
    Random random(6000);
    const double loop = 24.0;
    const double fade = 2.0;
    const double total = loop + fade;
    const std::size_t n = samplesFor(total);

    // Noise-like layers, rendered longer and folded into a loop.
    Signal air(n, 0.0);
    Signal rumble = brownNoise(random, total);
    Biquad rumbleTone = lowPass(110.0, 0.7);
    Biquad rumbleCut1 = highPass(40.0, 0.7), rumbleCut2 = highPass(40.0, 0.7);
    Biquad roomLow1 = lowPass(500.0, 0.7), roomLow2 = lowPass(500.0, 0.7);
    Biquad roomHigh1 = highPass(80.0, 0.7), roomHigh2 = highPass(80.0, 0.7);
    Biquad roomBody = bandPass(190.0, 1.1);
    Biquad wind;
    for (std::size_t i = 0; i < n; ++i) {
        const double t = timeOf(i);
        // Slow modulations repeat exactly with the loop.
        const double swell = 0.6 + 0.4 * std::sin(kTwoPi * t / 8.0);
        const double gust = 0.5 + 0.5 * std::sin(kTwoPi * t / 24.0 + 1.0) * std::sin(kTwoPi * t / 6.0);
        const double breath = 0.85 + 0.15 * std::sin(kTwoPi * t / 12.0 + 0.4);
        if (i % 32 == 0)
            setBandPass(wind, 320.0 + 260.0 * gust, 2.2);
        const double deep = rumbleCut2.process(rumbleCut1.process(rumbleTone.process(rumble[i])));
        const double noise = random.noise();
        const double room = roomHigh2.process(roomHigh1.process(roomLow2.process(roomLow1.process(noise))));
        air[i] = 0.6 * deep * swell + (0.9 * room + 0.7 * roomBody.process(noise)) * breath +
                 0.06 * wind.process(random.noise()) * (0.3 + gust);
    }

    // Distant events of the building, kept clear of the seam; their echoes may run on.
    Signal events = silence(total);
    for (double at : {2.1, 7.45, 11.8, 17.3, 20.6}) {
        const double hz = random.uniform(1400.0, 2200.0);
        mixInto(events, bubble(random, hz, 0.012), at, 0.1);
    }
    for (double at : {4.6, 15.2}) {
        Signal groan = creak(random, 1.6, 45.0, 50.0);
        Biquad far = lowPass(900.0);
        for (std::size_t i = 0; i < groan.size(); ++i)
            groan[i] = far.process(groan[i]) * std::pow(std::sin(kPi * timeOf(i) / 1.6), 2.0);
        mixInto(events, groan, at, 0.25);
    }
    mixInto(events, latchRattle(random, 0.5), 9.6, 0.25);
    mixInto(events, thump(60.0, 0.1, 0.6), 12.9, 0.3);
    mixInto(events, thump(75.0, 0.08, 0.6), 19.4, 0.2);
    events.resize(n);
    Signal echoes = withReverb(events, {0.92, 0.55, 0.9, 0.0});
    echoes.resize(n);
    for (std::size_t i = 0; i < n; ++i)
        air[i] += echoes[i];
    Signal out = makeLoop(air, samplesFor(loop));

    // A low, faintly dissonant drone: two close pitches beating against each other, and
    // the building's mains hum above it.
    const double drone[][2] = {{49.0, 0.03}, {51.7, 0.025}, {73.4, 0.02}, {98.1, 0.015}, {147.0, 0.008}, {196.2, 0.005}};
    for (const auto& d : drone) {
        const double hz = cyclesPerLoop(d[0], loop);
        for (std::size_t i = 0; i < out.size(); ++i)
            out[i] += d[1] * std::sin(kTwoPi * hz * timeOf(i));
    }
    return out;
}

Signal electricCrackle()
{
    Random random(7000);
    const double loop = 4.0;
    const double total = loop + 0.4;
    const std::size_t n = samplesFor(total);
    Signal s(n, 0.0);

    // Arcs: bursts of sizzle riding on the 100 Hz of the mains.
    struct Arc {
        double at, length, level;
    };
    std::vector<Arc> arcs;
    for (double t = random.uniform(0.0, 0.2); t < total; t += random.uniform(0.15, 0.55))
        arcs.push_back({t, random.uniform(0.03, 0.3), random.uniform(0.3, 1.0)});
    Biquad sizzleTone = highPass(1800.0);
    Biquad buzzTone = bandPass(800.0, 0.8);
    for (std::size_t i = 0; i < n; ++i) {
        const double t = timeOf(i);
        double level = 0.0;
        for (const Arc& a : arcs)
            if (t >= a.at && t < a.at + a.length) {
                const double u = (t - a.at) / a.length;
                level = std::max(level, a.level * std::min(1.0, u * 20.0) * (1.0 - u));
            }
        // The arc flickers: sizzle gated by random sparks at a few thousand per second.
        const double gate = random.uniform() < 0.08 ? 1.0 : 0.15;
        const double mains = std::sin(kTwoPi * 100.0 * t);
        const double buzz = std::tanh(6.0 * mains);
        s[i] = level * (0.6 * sizzleTone.process(random.noise()) * gate + 0.5 * buzzTone.process(buzz));
    }
    // Single snaps, some with a pop of air behind them.
    const int snaps = 70;
    for (int k = 0; k < snaps; ++k) {
        const double at = random.uniform(0.0, total - 0.1);
        const double level = std::pow(random.uniform(), 2.0);
        mixInto(s,
                strike({{random.uniform(2500.0, 4500.0), 0.002, 1.0}, {random.uniform(6000.0, 9000.0), 0.0012, 0.7}},
                       0.02, 1.0, random),
                at, 0.25 + 0.9 * level);
        if (level > 0.5)
            mixInto(s, thump(90.0, 0.015, 0.1), at, 0.5 * level);
    }
    s.resize(n);
    Signal wet = withReverb(s, {0.5, 0.5, 0.15, 0.0});
    wet.resize(n);
    removeDc(wet);
    return makeLoop(wet, samplesFor(loop));
}

Signal neonHum()
{
    Random random(8000);
    const double loop = 2.0;
    const std::size_t n = samplesFor(loop);
    Signal s(n, 0.0);
    // Magnetostriction in the ballast hums at twice the mains frequency; the tube adds a
    // buzz rich in harmonics that wavers slowly. Every component repeats within the loop.
    const double partials[][2] = {{100.0, 0.22}, {200.0, 0.16}, {300.0, 0.11}, {50.0, 0.02},
                                  {400.0, 0.07}, {500.0, 0.05}, {600.0, 0.04}, {700.0, 0.025}};
    for (std::size_t i = 0; i < n; ++i) {
        const double t = timeOf(i);
        for (const auto& p : partials)
            s[i] += p[1] * std::sin(kTwoPi * p[0] * t);
    }
    // The buzz is filtered over a warm-up period first so that the kept part is periodic.
    Biquad buzzBand = bandPass(2800.0, 1.2);
    Biquad buzzBody = bandPass(900.0, 1.5);
    const std::size_t warmUp = n;
    for (std::size_t i = 0; i < warmUp + n; ++i) {
        const double t = timeOf(i);
        const double edge = std::tanh(9.0 * std::sin(kTwoPi * 100.0 * t));
        const double waver = 0.7 + 0.2 * std::sin(kTwoPi * 0.5 * t) + 0.1 * std::sin(kTwoPi * 3.5 * t);
        // The ballast's buzz: the hard-edged mains wave through the housing's resonances.
        const double buzz = (0.16 * buzzBand.process(edge) + 0.2 * buzzBody.process(edge) + 0.05 * edge) * waver;
        if (i >= warmUp)
            s[i - warmUp] += buzz;
    }
    Signal hiss = whiteNoise(random, loop + 0.3);
    filterInPlace(hiss, highPass(4500.0));
    hiss = makeLoop(hiss, n);
    for (std::size_t i = 0; i < n; ++i)
        s[i] += 0.012 * hiss[i];
    return s;
}

// ---------------------------------------------------------------------------------------
// The ghost

// Squeezes the dynamics: an envelope follower turns quiet parts up towards the loud ones
// (by the ratio, in decibels), and a soft clip rounds the peaks the follower lets past.
void compress(Signal& s, double ratio, double attackSeconds, double releaseSeconds)
{
    const double top = peakOf(s);
    if (top <= 0.0)
        return;
    const double attack = std::exp(-1.0 / (attackSeconds * kSampleRate));
    const double release = std::exp(-1.0 / (releaseSeconds * kSampleRate));
    double envelope = 0.0;
    for (double& x : s) {
        x /= top;
        const double level = std::abs(x);
        const double k = level > envelope ? attack : release;
        envelope = k * envelope + (1.0 - k) * level;
        const double gain = std::pow(std::max(envelope, 0.02), 1.0 / ratio - 1.0);
        x = std::tanh(2.5 * x * gain) / std::tanh(2.5);
    }
}

Signal ghostAttack()
{
    Random random(9000);
    const double length = 4.2;
    const double hit = 1.1; // the scream breaks in here
    Signal s = silence(length);

    // An inhaled whisper growing out of nothing, as if something drew breath behind you.
    mixInto(s,
            noiseBand(random, hit + 0.1, [](double t) { return 700.0 + 1800.0 * t; }, 1.4,
                      [=](double t) { return std::pow(t / hit, 3.0); }),
            0.0, 0.5);
    mixInto(s, sweptTone(hit + 0.2, [](double t) { return 32.0 + 10.0 * t; }, [=](double t) {
                return std::min(1.0, std::pow(t / hit, 2.0));
            }),
            0.0, 0.4);

    // The scream: a cluster of voices a tritone and minor seconds apart, all sliding up by
    // more than an octave with a nervous, speeding vibrato, through a throat that opens.
    const double rise = length - hit;
    const double voices[][2] = {{420.0, 1.0}, {445.0, 0.8}, {594.0, 0.7}, {629.0, 0.5}, {840.0, 0.35}};
    Signal scream(samplesFor(rise), 0.0);
    for (const auto& v : voices) {
        double phase = random.uniform();
        for (std::size_t i = 0; i < scream.size(); ++i) {
            const double t = timeOf(i);
            const double u = t / rise;
            const double vibrato = 1.0 + 0.025 * std::sin(kTwoPi * (5.0 * t + 2.5 * t * t));
            const double hz = v[0] * std::pow(2.0, 1.4 * u * u) * vibrato;
            phase += hz / kSampleRate;
            phase -= std::floor(phase);
            // A raw, buzzy wave: a saw with its edge softened.
            const double saw = 2.0 * phase - 1.0;
            scream[i] += v[1] * (saw - std::pow(saw, 3.0) / 3.0);
        }
    }
    Signal throat(scream.size(), 0.0);
    Biquad f1, f2, f3;
    for (std::size_t i = 0; i < scream.size(); ++i) {
        const double u = timeOf(i) / rise;
        if (i % 32 == 0) {
            setBandPass(f1, 900.0 + 600.0 * u, 4.0);  // "aah" opening to "eee"
            setBandPass(f2, 1400.0 + 1600.0 * u, 5.0);
            setBandPass(f3, 3200.0 + 600.0 * u, 6.0);
        }
        const double x = scream[i];
        const double swell = std::min(1.0, timeOf(i) / 0.04) * (0.55 + 0.45 * u);
        const double tremolo = 1.0 - 0.3 * (0.5 + 0.5 * std::sin(kTwoPi * (7.0 * timeOf(i) + 3.0 * u * timeOf(i))));
        throat[i] = (f1.process(x) + 0.8 * f2.process(x) + 0.4 * f3.process(x) + 0.08 * x) * swell * tremolo;
    }
    mixInto(s, throat, hit, 1.0);

    // Under it a roar: rough noise through a low, growling throat, and a hit on the strike.
    mixInto(s,
            noiseBand(random, rise, [](double t) { return 180.0 + 80.0 * t; }, 1.5,
                      [](double t) {
                          const double growl = 0.6 + 0.4 * std::sin(kTwoPi * 31.0 * t);
                          return std::min(1.0, t / 0.03) * growl * (0.7 + 0.1 * t);
                      }),
            hit, 2.0);
    mixInto(s, thump(48.0, 0.35, 1.2), hit, 0.9);
    mixInto(s,
            noiseBand(random, 0.6, [](double t) { return 3000.0 - 2000.0 * t; }, 0.7,
                      [](double t) { return attackDecay(t, 0.005, 0.12); }),
            hit, 0.7);
    s.resize(samplesFor(length));
    Signal out = withReverb(s, {0.75, 0.45, 0.3, 0.0});
    out.resize(samplesFor(length));
    removeDc(out);
    // It plays at gain 0.3 from the middle of the building, 13 m from the far rooms:
    // squeezed, its whisper and scream stay frightening there.
    compress(out, 5.0, 0.003, 0.12);
    removeDc(out);
    fadeOut(out, 0.06);
    return out;
}

} // namespace

void generateSounds(const std::filesystem::path& root)
{
    const std::filesystem::path audio = root / "audio";
    for (uint32_t i = 0; i < 5; ++i) {
        writeWav(audio / "concrete_steps" / (std::to_string(i) + ".wav"), concreteStep(i), 5.0);
        writeWav(audio / "water_steps" / (std::to_string(i) + ".wav"), waterStep(i), 5.0);
    }
    writeWav(audio / "ambient.wav", ambient(), 1.0);
    writeWav(audio / "electric_box_lightning.wav", electricCrackle(), 1.0);
    writeWav(audio / "neontube_hum.wav", neonHum(), 11.5);
    writeWav(audio / "key_take.wav", keyTake(), 3.0);
    writeWav(audio / "item_pickup.wav", itemPickup(), 3.0);
    writeWav(audio / "battery_reload.wav", batteryReload(), 3.0);
    writeWav(audio / "flashlight_on.wav", flashlightSwitch(true), 4.0);
    writeWav(audio / "flashlight_off.wav", flashlightSwitch(false), 4.0);
    writeWav(audio / "door_locked.wav", doorLocked(), 2.0);
    writeWav(audio / "door_unlock.wav", doorUnlock(), 2.0);
    writeWav(audio / "door_open.wav", doorOpen(), 2.0);
    writeWav(audio / "elevator_open.wav", elevatorDoors(true), 2.0);
    writeWav(audio / "elevator_close.wav", elevatorDoors(false), 2.0);
    // Played at gain 0.3 from the middle of the building: it has to be loud in the file.
    writeWav(audio / "ghost_attack.wav", ghostAttack(), 0.3);
}
