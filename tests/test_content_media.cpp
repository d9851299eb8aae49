// The shipped sounds and pictures, read with the same libraries the game reads them with:
// ALUT for the WAV files, stb_image for the pictures.

#include <AL/alut.h>
#include <gtest/gtest.h>
#include <stb/stb_image.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Sound {
    std::vector<int16_t> samples;
    float frequency = 0.0f;
    double seconds() const { return samples.size() / static_cast<double>(frequency); }
};

// Decoded by ALUT exactly as the game loads it into a buffer; asserts mono 16-bit.
Sound loadSound(const std::string& path)
{
    Sound sound;
    ALenum format = 0;
    ALsizei size = 0;
    void* data = alutLoadMemoryFromFile(path.c_str(), &format, &size, &sound.frequency);
    EXPECT_NE(data, nullptr) << path << ": " << alutGetErrorString(alutGetError());
    if (!data)
        return sound;
    EXPECT_EQ(format, AL_FORMAT_MONO16) << path << " must be mono 16-bit: only mono sources are placed in space";
    if (format == AL_FORMAT_MONO16) {
        const auto* first = static_cast<const int16_t*>(data);
        sound.samples.assign(first, first + size / 2);
    }
    std::free(data);
    return sound;
}

double rms(const std::vector<int16_t>& s, std::size_t from, std::size_t count)
{
    double sum = 0.0;
    for (std::size_t i = from; i < from + count; ++i)
        sum += static_cast<double>(s[i]) * s[i];
    return std::sqrt(sum / static_cast<double>(count));
}

int peak(const std::vector<int16_t>& s)
{
    int p = 0;
    for (int16_t x : s)
        p = std::max(p, std::abs(static_cast<int>(x)));
    return p;
}

class ContentSounds : public testing::Test {
protected:
    void SetUp() override
    {
        // ALUT's loader wants a current context; the null back end needs no sound device.
        setenv("ALSOFT_DRIVERS", "null", 0);
        ASSERT_TRUE(alutInit(nullptr, nullptr)) << alutGetErrorString(alutGetError());
    }
    void TearDown() override { alutExit(); }
};

struct SoundCase {
    const char* path;
    double minSeconds; // what the game does while the sound plays sets these
    double maxSeconds;
    bool loops;
};

const SoundCase kSounds[] = {
    {"assets/audio/ambient.wav", 8.0, 30.0, true},
    {"assets/audio/electric_box_lightning.wav", 1.0, 10.0, true},
    {"assets/audio/neontube_hum.wav", 0.5, 10.0, true},
    {"assets/audio/key_take.wav", 0.2, 2.0, false},
    {"assets/audio/item_pickup.wav", 0.2, 2.0, false},
    {"assets/audio/battery_reload.wav", 0.3, 2.0, false},
    {"assets/audio/flashlight_on.wav", 0.05, 0.6, false},
    {"assets/audio/flashlight_off.wav", 0.05, 0.6, false},
    {"assets/audio/door_locked.wav", 0.3, 2.0, false},
    // Covers the key sliding in, turning three times and coming out (1.75 s).
    {"assets/audio/door_unlock.wav", 1.75, 3.0, false},
    // Covers the one-second swing of the leaf.
    {"assets/audio/door_open.wav", 1.0, 3.0, false},
    // Cover the 2.2 s slide of the elevator leaves.
    {"assets/audio/elevator_open.wav", 2.2, 5.0, false},
    {"assets/audio/elevator_close.wav", 2.2, 5.0, false},
    // Starts after 5 s of darkness; the game is lost at 9 s.
    {"assets/audio/ghost_attack.wav", 3.5, 4.6, false},
};

std::string footstepPath(const char* set, int i)
{
    return std::string("assets/audio/") + set + "/" + std::to_string(i) + ".wav";
}

void expectAudibleAndClean(const std::string& path, const Sound& sound, double minSeconds, double maxSeconds)
{
    SCOPED_TRACE(path);
    ASSERT_FALSE(sound.samples.empty());
    EXPECT_GE(sound.frequency, 22050.0f);
    EXPECT_GE(sound.seconds(), minSeconds);
    EXPECT_LE(sound.seconds(), maxSeconds);
    const int top = peak(sound.samples);
    EXPECT_GE(top, 32768 / 4) << "quieter than -12 dBFS at its loudest";
    EXPECT_LT(top, 32767) << "clipped";
    EXPECT_GT(rms(sound.samples, 0, sound.samples.size()), 32768 * 0.005) << "nearly silent";
}

// The seam of a loop is judged against the sound itself: the jump from the last sample to
// the first must be no bigger than the large sample-to-sample steps inside the sound (else
// it clicks), and the level must change across the seam no more than it commonly does
// between neighbouring stretches inside, nor dip below the quiet stretches (else the loop
// pumps). Returns what is wrong, empty when nothing is.
std::string seamProblems(const Sound& sound)
{
    const std::vector<int16_t>& s = sound.samples;
    const std::size_t n = s.size();
    auto percentile = [](std::vector<double> values, int percent) {
        const std::size_t k = (values.size() - 1) * percent / 100;
        std::nth_element(values.begin(), values.begin() + k, values.end());
        return values[k];
    };
    std::vector<double> steps;
    for (std::size_t i = 1; i < n; ++i)
        steps.push_back(std::abs(s[i] - s[i - 1]));
    std::string problems;
    if (std::abs(s[0] - s[n - 1]) > percentile(steps, 99))
        problems += "click at the seam; ";

    const std::size_t window = static_cast<std::size_t>(sound.frequency * 0.05f);
    std::vector<double> levels; // of consecutive 50 ms stretches, the seam between last and first
    for (std::size_t from = 0; from + window <= n; from += window)
        levels.push_back(rms(s, from, window) + 1.0);
    if (levels.size() < 4)
        return problems + "too short to judge; ";
    std::vector<double> changes, inner(levels.begin() + 1, levels.end() - 1);
    for (std::size_t i = 1; i < levels.size(); ++i)
        changes.push_back(std::max(levels[i], levels[i - 1]) / std::min(levels[i], levels[i - 1]));
    const double head = levels.front(), tail = rms(s, n - window, window) + 1.0;
    // Small margins keep perfectly steady sounds from failing on rounding.
    if (std::max(head, tail) / std::min(head, tail) > std::max(1.25, percentile(changes, 95)))
        problems += "level jumps at the seam; ";
    if (std::min(head, tail) < 0.8 * percentile(inner, 5))
        problems += "quiet at the seam, the loop pumps; ";
    return problems;
}

double correlation(const std::vector<int16_t>& a, const std::vector<int16_t>& b)
{
    const std::size_t n = std::min(a.size(), b.size());
    double ab = 0.0, aa = 0.0, bb = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        ab += static_cast<double>(a[i]) * b[i];
        aa += static_cast<double>(a[i]) * a[i];
        bb += static_cast<double>(b[i]) * b[i];
    }
    return ab / std::sqrt(aa * bb);
}

} // namespace

TEST_F(ContentSounds, EveryNamedSoundIsMonoAudibleUnclippedAndLongEnough)
{
    for (const SoundCase& c : kSounds) {
        const Sound sound = loadSound(c.path);
        expectAudibleAndClean(c.path, sound, c.minSeconds, c.maxSeconds);
        if (c.loops && !sound.samples.empty()) {
            EXPECT_EQ(seamProblems(sound), "") << c.path;
        }
    }
}

TEST_F(ContentSounds, EachFootstepSetHasFiveDistinctVariants)
{
    for (const char* set : {"concrete_steps", "water_steps"}) {
        std::vector<Sound> steps;
        for (int i = 0; i < 5; ++i) {
            steps.push_back(loadSound(footstepPath(set, i)));
            // A step must be over before the next one when running (0.35 s apart) or
            // the two alternating sources pile up.
            expectAudibleAndClean(footstepPath(set, i), steps.back(), 0.1, 1.0);
        }
        for (int i = 0; i < 5; ++i)
            for (int j = i + 1; j < 5; ++j) {
                SCOPED_TRACE(footstepPath(set, i) + " vs " + footstepPath(set, j));
                ASSERT_FALSE(steps[i].samples.empty() || steps[j].samples.empty());
                EXPECT_LT(correlation(steps[i].samples, steps[j].samples), 0.8);
            }
    }
}

namespace {

// The level a listener takes in: the RMS of the loudest quarter of 50 ms stretches, in
// dB below full scale. For a steady loop it is its RMS; for a short sound it ignores
// the silence around the event.
double activeLevelDb(const Sound& sound)
{
    const std::size_t window = static_cast<std::size_t>(sound.frequency * 0.05f);
    std::vector<double> levels;
    for (std::size_t from = 0; from + window <= sound.samples.size(); from += window)
        levels.push_back(rms(sound.samples, from, window));
    if (levels.empty())
        return -200.0;
    std::sort(levels.rbegin(), levels.rend());
    const std::size_t loudest = std::max<std::size_t>(1, levels.size() / 4);
    double power = 0.0;
    for (std::size_t i = 0; i < loudest; ++i)
        power += levels[i] * levels[i];
    return 20.0 * std::log10(std::sqrt(power / static_cast<double>(loudest)) / 32768.0 + 1e-12);
}

// Second-order sections after the RBJ cookbook, to split a sound's energy by frequency.
struct Section2 {
    double b0, b1, b2, a1, a2, z1 = 0.0, z2 = 0.0;
    double process(double x)
    {
        const double y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return y;
    }
};

Section2 section(bool highPass, double hz, double rate)
{
    const double w = 2.0 * 3.14159265358979 * hz / rate, alpha = std::sin(w) / (2.0 * 0.7071), c = std::cos(w);
    const double a0 = 1.0 + alpha;
    if (highPass)
        return {(1.0 + c) / 2.0 / a0, -(1.0 + c) / a0, (1.0 + c) / 2.0 / a0, -2.0 * c / a0, (1.0 - alpha) / a0};
    return {(1.0 - c) / 2.0 / a0, (1.0 - c) / a0, (1.0 - c) / 2.0 / a0, -2.0 * c / a0, (1.0 - alpha) / a0};
}

// The share of the energy between low and high Hz (0 = no bound), through fourth-order
// Butterworth-like slopes at each bound.
double energyShare(const Sound& sound, double lowHz, double highHz)
{
    std::vector<Section2> chain;
    for (int i = 0; i < 2; ++i) {
        if (lowHz > 0.0)
            chain.push_back(section(true, lowHz, sound.frequency));
        if (highHz > 0.0)
            chain.push_back(section(false, highHz, sound.frequency));
    }
    double inBand = 0.0, total = 0.0;
    // Twice through, so that the filters have settled on the loop by the measured pass.
    for (int pass = 0; pass < 2; ++pass)
        for (int16_t x : sound.samples) {
            double y = x;
            for (Section2& f : chain)
                y = f.process(y);
            if (pass == 1) {
                inBand += y * y;
                total += static_cast<double>(x) * x;
            }
        }
    return total > 0.0 ? inBand / total : 0.0;
}

} // namespace

TEST(LoudnessCheck, MeasuresLevelAndSpectrumOfMadeUpSounds)
{
    auto tone = [](double hz, double amplitude, double seconds) {
        Sound s;
        s.frequency = 44100.0f;
        for (int i = 0; i < static_cast<int>(44100 * seconds); ++i)
            s.samples.push_back(static_cast<int16_t>(amplitude * 32767.0 * std::sin(2.0 * 3.14159265358979 * hz * i / 44100.0)));
        return s;
    };
    // A full-scale sine is 3 dB below a full-scale square.
    EXPECT_NEAR(activeLevelDb(tone(440.0, 1.0, 1.0)), -3.0, 0.1);
    EXPECT_NEAR(activeLevelDb(tone(440.0, 0.1, 1.0)), -23.0, 0.1);
    // A blip in three seconds of silence is judged by the blip.
    Sound blip = tone(440.0, 0.1, 3.0);
    for (std::size_t i = 44100; i < blip.samples.size(); ++i)
        blip.samples[i] = 0;
    EXPECT_NEAR(activeLevelDb(blip), -23.0, 0.5);
    EXPECT_GT(energyShare(tone(15.0, 0.5, 2.0), 0.0, 30.0), 0.8);
    EXPECT_LT(energyShare(tone(200.0, 0.5, 2.0), 0.0, 30.0), 0.01);
    EXPECT_GT(energyShare(tone(200.0, 0.5, 2.0), 80.0, 500.0), 0.8);
    EXPECT_LT(energyShare(tone(2000.0, 0.5, 2.0), 80.0, 500.0), 0.02);
}

TEST_F(ContentSounds, EachSoundSitsInTheLoudnessBandOfItsUse)
{
    // Levels in the file, by how the game plays them: effects at gain 1 near the player;
    // the switch box's crackle at gain 0.5 and the neon hum at gain 1, both steady, so
    // a little below the effects; the ambience at gain 0.15, so loud in the file; the
    // ghost at gain 0.3 from the middle of the building, heard from rooms 13 m away, so
    // squeezed up to near full scale.
    struct Band {
        std::string path;
        double lowDb, highDb;
    };
    std::vector<Band> bands = {
        {"assets/audio/ambient.wav", -16.0, -8.0},
        {"assets/audio/electric_box_lightning.wav", -26.0, -16.0},
        {"assets/audio/neontube_hum.wav", -26.0, -16.0},
        {"assets/audio/ghost_attack.wav", -10.0, -3.0},
    };
    for (const char* effect : {"key_take", "item_pickup", "battery_reload", "flashlight_on", "flashlight_off",
                               "door_locked", "door_unlock", "door_open", "elevator_open", "elevator_close"})
        bands.push_back({std::string("assets/audio/") + effect + ".wav", -24.0, -12.0});
    for (const char* set : {"concrete_steps", "water_steps"})
        for (int i = 0; i < 5; ++i)
            bands.push_back({footstepPath(set, i), -24.0, -12.0});
    for (const Band& band : bands) {
        const Sound sound = loadSound(band.path);
        ASSERT_FALSE(sound.samples.empty()) << band.path;
        const double level = activeLevelDb(sound);
        EXPECT_GE(level, band.lowDb) << band.path;
        EXPECT_LE(level, band.highDb) << band.path;
    }

    // The ambience must carry on small speakers: little below 30 Hz, much in the band of
    // room tone.
    const Sound ambient = loadSound("assets/audio/ambient.wav");
    EXPECT_LT(energyShare(ambient, 0.0, 30.0), 0.2);
    EXPECT_GT(energyShare(ambient, 80.0, 500.0), 0.4);
    // The hum is a ballast's buzz, not a test tone at twice the mains frequency.
    EXPECT_LT(energyShare(loadSound("assets/audio/neontube_hum.wav"), 0.0, 150.0), 0.5);
}

TEST(LoopSeamCheck, CatchesAClickAndAFade)
{
    // The loop check itself, on made-up loops: a clean 100 Hz tone passes; cut a quarter
    // cycle short it clicks, faded in it jumps, faded at both ends it pumps.
    Sound clean;
    clean.frequency = 44100.0f;
    for (int i = 0; i < 44100; ++i)
        clean.samples.push_back(static_cast<int16_t>(12000.0 * std::sin(2.0 * 3.14159265358979 * 100.0 * i / 44100.0)));
    EXPECT_EQ(seamProblems(clean), "");

    Sound cut = clean;
    cut.samples.resize(44100 - 110);
    EXPECT_NE(seamProblems(cut).find("click"), std::string::npos);
    Sound faded = clean;
    for (int i = 0; i < 4410; ++i)
        faded.samples[i] = static_cast<int16_t>(faded.samples[i] * (i / 4410.0));
    EXPECT_NE(seamProblems(faded).find("jumps"), std::string::npos);
    for (int i = 0; i < 4410; ++i)
        faded.samples[faded.samples.size() - 1 - i] = static_cast<int16_t>(faded.samples[faded.samples.size() - 1 - i] * (i / 4410.0));
    EXPECT_NE(seamProblems(faded).find("pumps"), std::string::npos);
}

// ---------------------------------------------------------------------------------------

namespace {

struct Picture {
    int width = 0, height = 0, channels = 0;
    std::vector<unsigned char> pixels;
    const unsigned char* at(int x, int y) const
    {
        return &pixels[(static_cast<std::size_t>(y) * width + x) * channels];
    }
};

// Decoded as the game decodes it: with the file's own channel count.
Picture loadPicture(const std::string& path)
{
    Picture p;
    unsigned char* data = stbi_load(path.c_str(), &p.width, &p.height, &p.channels, 0);
    EXPECT_NE(data, nullptr) << path << ": " << stbi_failure_reason();
    if (data) {
        p.pixels.assign(data, data + static_cast<std::size_t>(p.width) * p.height * p.channels);
        stbi_image_free(data);
    }
    return p;
}

} // namespace

TEST(ContentPictures, IconsAndParticlesAreSquareWithCleanAlpha)
{
    for (const char* path : {"assets/gui/battery.png", "assets/gui/key.png", "assets/gui/resistance.png",
                             "assets/gui/button.png", "assets/particles/spark.png", "assets/particles/hand.png",
                             "assets/icon.png"}) {
        SCOPED_TRACE(path);
        const Picture p = loadPicture(path);
        ASSERT_FALSE(p.pixels.empty());
        EXPECT_EQ(p.channels, 4);
        ASSERT_EQ(p.channels, 4);
        // Drawn as squares whatever the picture's aspect: anything else would be stretched.
        EXPECT_EQ(p.width, p.height);
        EXPECT_GE(p.width, 32);
        int opaque = 0, clear = 0;
        for (std::size_t i = 3; i < p.pixels.size(); i += 4) {
            opaque += p.pixels[i] == 255;
            clear += p.pixels[i] == 0;
        }
        EXPECT_GT(clear, 0) << "no transparent ground";
        const bool isWindowIcon = std::string(path) == "assets/icon.png";
        if (!isWindowIcon) {
            for (auto [x, y] : {std::pair{0, 0}, {p.width - 1, 0}, {0, p.height - 1}, {p.width - 1, p.height - 1}})
                EXPECT_EQ(p.at(x, y)[3], 0) << "corner " << x << "," << y << " not transparent";
        }
        if (std::string(path).find("/gui/") != std::string::npos || isWindowIcon) {
            EXPECT_GT(opaque, p.width * p.height / 8) << "the shape itself should be solid";
        }
    }
}

TEST(ContentPictures, ScreensAreDarkWideAndCarryText)
{
    std::vector<Picture> screens;
    for (const char* path : {"assets/gui/start_screen.jpg", "assets/gui/game_over_screen.jpg", "assets/gui/end_screen.jpg"}) {
        SCOPED_TRACE(path);
        screens.push_back(loadPicture(path));
        const Picture& p = screens.back();
        ASSERT_FALSE(p.pixels.empty());
        EXPECT_EQ(p.channels, 3);
        EXPECT_EQ(p.width * 9, p.height * 16) << "stretched over a 16:9 window";
        EXPECT_GE(p.width, 1280);
        double sum = 0.0;
        int bright = 0;
        for (std::size_t i = 0; i + 2 < p.pixels.size(); i += 3) {
            const int luma = (p.pixels[i] * 3 + p.pixels[i + 1] * 6 + p.pixels[i + 2]) / 10;
            sum += luma;
            bright += luma > 170;
        }
        EXPECT_LT(sum / (p.width * p.height), 40.0) << "the game is dark; so are its screens";
        EXPECT_GT(bright, p.width * p.height / 500) << "no legible title or line";
    }
    // Each screen says something else.
    for (std::size_t i = 0; i < screens.size(); ++i)
        for (std::size_t j = i + 1; j < screens.size(); ++j)
            EXPECT_NE(screens[i].pixels, screens[j].pixels);
}
