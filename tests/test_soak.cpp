// The long-run checks of the autoplay bot's wander mode: the verdict on a run's samples
// (what counts as growth, as a memory leak, as a creeping frame cost, and what is only
// the machine's noise), and the live-object counts read from real GL and OpenAL drivers.

#include "support/GlContext.h"
#include "tools/common/Soak.h"

#include <AL/al.h>
#include <AL/alut.h>
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <functional>

namespace {

// A quiet run of the given minutes: a sample every 10 s, nothing growing, 20 ms a frame.
std::vector<SoakSample> steadyRun(int minutes)
{
    std::vector<SoakSample> samples;
    for (int t = 10; t <= minutes * 60; t += 10) {
        SoakSample s;
        s.gameTime = static_cast<float>(t);
        s.residentKiB = 200000;
        s.counts = {9, 413, 493, 106, 3, 10, 17, 29};
        s.frames = 200;
        s.wallMedianMs = 25.0;
        s.wallWorstMs = 300.0;
        s.cpuMedianMs = 20.0;
        samples.push_back(s);
    }
    return samples;
}

// Sets the processor-time median of every sample in (from, until] seconds.
void setCost(std::vector<SoakSample>& samples, int from, int until, double ms)
{
    for (SoakSample& s : samples)
        if (s.gameTime > static_cast<float>(from) && s.gameTime <= static_cast<float>(until))
            s.cpuMedianMs = ms;
}

} // namespace

TEST(SoakVerdict, JudgesGrowthMemoryAndCreep)
{
    struct Case {
        const char* what;
        int minutes;
        std::function<void(std::vector<SoakSample>&)> change;
        bool passes;
        const char* failureStart; // of the only failure line, when it fails
    };
    const Case cases[] = {
        {"a quiet run", 5, [](auto&) {}, true, ""},
        {"a count that settles within the first minute", 3,
         [](auto& s) {
             for (SoakSample& x : s)
                 x.counts[GlTextures] += x.gameTime >= 30.0f ? 2 : 0;
         },
         true, ""},
        {"one OpenAL source more from 70 s on", 2,
         [](auto& s) {
             for (SoakSample& x : s)
                 x.counts[AlSources] += x.gameTime >= 70.0f ? 1 : 0;
         },
         false, "src grew from 17 at 60 s to 18 at 70 s"},
        {"a descriptor taken at the very last sample", 4, [](auto& s) { s.back().counts[OpenFiles] += 1; }, false,
         "fds grew"},
        {"a count that only falls", 4, [](auto& s) { s.back().counts[GlBuffers] -= 5; }, true, ""},
        {"memory 1.5 % up at the end", 3, [](auto& s) { s.back().residentKiB = 203000; }, true, ""},
        {"memory 2.5 % up at the end", 3, [](auto& s) { s.back().residentKiB = 205000; }, false,
         "resident memory grew from 200000 KiB at 60 s to 205000 KiB at 180 s"},
        {"memory growing in the first minute only", 3,
         [](auto& s) {
             for (SoakSample& x : s)
                 x.residentKiB = x.gameTime < 60.0f ? 100000 : 200000;
         },
         true, ""},
        {"a frame cost that grows with play", 6,
         [](auto& s) {
             for (SoakSample& x : s)
                 x.cpuMedianMs = 20.0 + 0.1 * (x.gameTime - 60.0f);
         },
         false, "frame time crept"},
        {"a slow last minute after a steady one", 6, [](auto& s) { setCost(s, 300, 360, 30.0); }, true, ""},
        {"the last two minutes slow", 6,
         [](auto& s) {
             setCost(s, 240, 300, 23.0);
             setCost(s, 300, 360, 25.0);
         },
         false, "frame time crept"},
        {"three minutes, the last slow: no minute between to look at", 3,
         [](auto& s) { setCost(s, 120, 180, 25.0); }, false, "frame time crept"},
        {"two minutes: the second is the last", 2, [](auto& s) { setCost(s, 60, 120, 90.0); }, true, ""},
        {"wall time only, as on a busy machine", 6,
         [](auto& s) {
             for (SoakSample& x : s)
                 if (x.gameTime > 240.0f)
                     x.wallMedianMs = 80.0;
         },
         true, ""},
        {"one slow sample in each minute", 6,
         [](auto& s) {
             for (SoakSample& x : s)
                 if (static_cast<int>(x.gameTime) % 60 == 30)
                     x.cpuMedianMs = 60.0;
         },
         true, ""},
        {"no sample past the first minute", 1, [](auto& s) { s.back().counts[GlBuffers] += 7; }, true, ""},
        {"the last two minutes slow, most of their samples without a frame", 6,
         [](auto& s) {
             setCost(s, 240, 360, 25.0);
             for (SoakSample& x : s)
                 if (x.gameTime > 240.0f && static_cast<int>(x.gameTime) % 30 != 0) {
                     x.frames = 0; // a pause: no frame, so no figure to take
                     x.cpuMedianMs = 0.0;
                 }
         },
         false, "frame time crept"},
    };
    for (const Case& c : cases) {
        std::vector<SoakSample> samples = steadyRun(c.minutes);
        c.change(samples);
        const SoakVerdict verdict = judgeSoak(samples);
        EXPECT_EQ(verdict.passed(), c.passes) << c.what;
        if (!c.passes) {
            ASSERT_EQ(verdict.failures.size(), 1u) << c.what;
            EXPECT_EQ(verdict.failures[0].rfind(c.failureStart, 0), 0u) << c.what << ": " << verdict.failures[0];
        }
    }
}

TEST(SoakVerdict, MedianOfOddAndEvenCounts)
{
    std::vector<double> odd{5.0, 1.0, 3.0};
    std::vector<double> even{4.0, 1.0, 3.0, 100.0};
    std::vector<double> none;
    EXPECT_DOUBLE_EQ(medianOf(odd), 3.0);
    EXPECT_DOUBLE_EQ(medianOf(even), 3.5);
    EXPECT_DOUBLE_EQ(medianOf(none), 0.0);
    EXPECT_DOUBLE_EQ(largestOf(even), 100.0);
}

TEST(SoakCounts, ScanStopsOnlyPastTheFreshNameAndTheHighestLiveOne)
{
    // Live names 3, 900 and 1900, and 5 the fresh name: the scan reaches each further
    // live name only while it is within a gap of one it has seen.
    auto live = [](unsigned n) { return n == 3 || n == 900 || n == 1900; };
    EXPECT_EQ(countLiveNames(live, 5, 1024), 3);
    EXPECT_EQ(countLiveNames(live, 5, 100), 1);
    // A fresh name far up (a driver that never reuses names) widens the scan to it.
    EXPECT_EQ(countLiveNames(live, 1900, 1), 3);
}

class SoakCountsGl : public GlTest {};

TEST_F(SoakCountsGl, DriversCountWhatIsMadeAndReleased)
{
    ASSERT_TRUE(alutInit(nullptr, nullptr)) << alutGetErrorString(alutGetError());
    const auto before = countLiveObjects();

    // Made after many others came and went, so that a driver handing out ever new names
    // puts these far beyond the first ones.
    std::vector<GLuint> churn(3000);
    glGenTextures(static_cast<GLsizei>(churn.size()), churn.data());
    for (GLuint t : churn)
        glBindTexture(GL_TEXTURE_2D, t);
    glBindTexture(GL_TEXTURE_2D, 0);
    glDeleteTextures(static_cast<GLsizei>(churn.size()), churn.data());

    GLuint textures[2];
    glGenTextures(2, textures);
    for (GLuint t : textures)
        glBindTexture(GL_TEXTURE_2D, t);
    glBindTexture(GL_TEXTURE_2D, 0);
    GLuint buffers[3];
    glGenBuffers(3, buffers);
    for (GLuint b : buffers)
        glBindBuffer(GL_ARRAY_BUFFER, b);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    GLuint vertexArray = 0;
    glGenVertexArrays(1, &vertexArray);
    glBindVertexArray(vertexArray);
    glBindVertexArray(0);
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    const GLuint program = glCreateProgram();
    ALuint sources[2];
    alGenSources(2, sources);
    ALuint soundBuffer = 0;
    alGenBuffers(1, &soundBuffer);

    const auto made = countLiveObjects();
    EXPECT_EQ(made[GlTextures] - before[GlTextures], 2);
    EXPECT_EQ(made[GlBuffers] - before[GlBuffers], 3);
    EXPECT_EQ(made[GlVertexArrays] - before[GlVertexArrays], 1);
    EXPECT_EQ(made[GlFramebuffers] - before[GlFramebuffers], 1);
    EXPECT_EQ(made[GlPrograms] - before[GlPrograms], 1);
    EXPECT_EQ(made[AlSources] - before[AlSources], 2);
    EXPECT_EQ(made[AlBuffers] - before[AlBuffers], 1);
    EXPECT_EQ(made[OpenFiles], before[OpenFiles]);

    glDeleteTextures(2, textures);
    glDeleteBuffers(3, buffers);
    glDeleteVertexArrays(1, &vertexArray);
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteProgram(program);
    alDeleteSources(2, sources);
    alDeleteBuffers(1, &soundBuffer);
    EXPECT_EQ(countLiveObjects(), before);
    // Counting itself leaves nothing behind and raises no error.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    alutExit();
}

TEST(SoakProcess, ResidentMemoryAndDescriptorsFollowTheProcess)
{
    const long files = openFileDescriptors();
    ASSERT_GT(files, 2); // standard input, output and error at least
    FILE* extra = std::fopen("/proc/self/statm", "r");
    ASSERT_NE(extra, nullptr);
    EXPECT_EQ(openFileDescriptors(), files + 1);
    std::fclose(extra);
    EXPECT_EQ(openFileDescriptors(), files);

    const long resident = residentKiB();
    ASSERT_GT(resident, 0);
    // 64 MiB written page by page are resident afterwards.
    std::vector<char> block(64u << 20);
    for (size_t i = 0; i < block.size(); i += 4096)
        block[i] = static_cast<char>(i);
    EXPECT_GE(residentKiB() - resident, 60L << 10);
    EXPECT_EQ(block[4096], static_cast<char>(4096));
}
