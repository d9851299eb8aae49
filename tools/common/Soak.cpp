/*
 * Measures what the process holds and judges whether it grew during a run. The readers take
 * figures from /proc, OpenGL and OpenAL, and those that read /proc return -1 when they cannot.
 * judgeSoak compares the samples with the first one after the warm-up, and soakTable prints the
 * same samples as text. countLiveObjects needs a current GL context and a current AL context on
 * the calling thread.
 */
#include "tools/common/Soak.h"

#include <AL/al.h>
#include <GL/glew.h>
#include <dirent.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

// Indexed by the same kind as SoakSample::counts, so a new kind needs its name at the matching
// position.
const std::array<const char*, soakCountKinds> soakCountNames{"fds", "tex", "buf", "vao", "fbo", "prog", "src", "albuf"};

long residentKiB()
{
    FILE* file = std::fopen("/proc/self/statm", "r");
    if (file == nullptr)
        return -1;
    long size = 0;
    long resident = 0;
    const bool read = std::fscanf(file, "%ld %ld", &size, &resident) == 2;
    std::fclose(file);
    // statm counts in pages: with pages of 4096 bytes, 25000 resident pages make 100000 KiB.
    return read ? resident * (sysconf(_SC_PAGESIZE) / 1024) : -1;
}

// Only there in the sanitizer build; there malloc_trim would reach a heap nobody uses.
extern "C" void __sanitizer_purge_allocator() __attribute__((weak));

void releaseFreeMemory()
{
    // The weak symbol has a null address unless the sanitizer runtime defines it. Giving free
    // memory back to the system keeps memory the allocator merely holds in reserve out of the
    // resident figure.
    if (__sanitizer_purge_allocator != nullptr)
        __sanitizer_purge_allocator();
    else
        malloc_trim(0);
}

long openFileDescriptors()
{
    DIR* dir = opendir("/proc/self/fd");
    if (dir == nullptr)
        return -1;
    long count = 0;
    while (const dirent* entry = readdir(dir))
        if (entry->d_name[0] != '.')
            ++count;
    closedir(dir);
    return count - 1; // the listing's own descriptor
}

namespace {

// The name a new object of a kind would get now: made and deleted at once.
template <class Make, class Delete>
unsigned freshName(Make make, Delete remove)
{
    unsigned name = 0;
    make(name);
    // Zero is never the name of an object, so there is nothing to delete.
    if (name != 0)
        remove(name);
    return name;
}

unsigned freshAlName(void (*make)(ALsizei, ALuint*), void (*remove)(ALsizei, const ALuint*))
{
    // Clears any older error, so that the check below speaks of this call alone.
    alGetError();
    ALuint name = 0;
    make(1, &name);
    if (alGetError() != AL_NO_ERROR)
        return 0; // at the driver's limit: the scan still goes past the highest live name
    remove(1, &name);
    return name;
}

} // namespace

std::array<long, soakCountKinds> countLiveObjects()
{
    std::array<long, soakCountKinds> counts{};
    counts[OpenFiles] = openFileDescriptors();

    // The glIs calls are true only for names that have become objects: one that glGenTextures
    // handed out but nothing ever bound is not counted. The same holds for buffers, vertex arrays
    // and framebuffers below.
    counts[GlTextures] = countLiveNames([](unsigned n) { return glIsTexture(n) == GL_TRUE; },
                                        freshName([](unsigned& n) { glGenTextures(1, &n); },
                                                  [](unsigned n) { glDeleteTextures(1, &n); }));
    counts[GlBuffers] = countLiveNames([](unsigned n) { return glIsBuffer(n) == GL_TRUE; },
                                       freshName([](unsigned& n) { glGenBuffers(1, &n); },
                                                 [](unsigned n) { glDeleteBuffers(1, &n); }));
    counts[GlVertexArrays] = countLiveNames([](unsigned n) { return glIsVertexArray(n) == GL_TRUE; },
                                            freshName([](unsigned& n) { glGenVertexArrays(1, &n); },
                                                      [](unsigned n) { glDeleteVertexArrays(1, &n); }));
    counts[GlFramebuffers] = countLiveNames([](unsigned n) { return glIsFramebuffer(n) == GL_TRUE; },
                                            freshName([](unsigned& n) { glGenFramebuffers(1, &n); },
                                                      [](unsigned n) { glDeleteFramebuffers(1, &n); }));
    // Programs and shaders share one set of names.
    counts[GlPrograms] = countLiveNames([](unsigned n) { return glIsProgram(n) == GL_TRUE; },
                                        freshName([](unsigned& n) { n = glCreateProgram(); },
                                                  [](unsigned n) { glDeleteProgram(n); }));

    counts[AlSources] =
        countLiveNames([](unsigned n) { return alIsSource(n) == AL_TRUE; }, freshAlName(alGenSources, alDeleteSources), 256);
    counts[AlBuffers] =
        countLiveNames([](unsigned n) { return alIsBuffer(n) == AL_TRUE; }, freshAlName(alGenBuffers, alDeleteBuffers), 256);
    return counts;
}

double loadAverage()
{
    FILE* file = std::fopen("/proc/loadavg", "r");
    if (file == nullptr)
        return -1.0;
    double load = -1.0;
    // The first figure in the file is the average over the last minute.
    if (std::fscanf(file, "%lf", &load) != 1)
        load = -1.0;
    std::fclose(file);
    return load;
}

// Reorders the caller's values, so their order must not matter afterwards. An even count gives the
// mean of the two middle values, an empty list 0.
double medianOf(std::vector<double>& values)
{
    if (values.empty())
        return 0.0;
    const size_t middle = values.size() / 2;
    std::nth_element(values.begin(), values.begin() + static_cast<long>(middle), values.end());
    const double upper = values[middle];
    if (values.size() % 2 != 0)
        return upper;
    // nth_element left nothing larger than upper in front of it, so the largest value there is the
    // other middle one. For 4, 1, 3, 2 upper is 3 and lower is 2, which gives 2.5.
    const double lower = *std::max_element(values.begin(), values.begin() + static_cast<long>(middle));
    return 0.5 * (lower + upper);
}

double largestOf(const std::vector<double>& values)
{
    return values.empty() ? 0.0 : *std::max_element(values.begin(), values.end());
}

namespace {

// The median of a figure of the samples taken after from and up to until.
double minuteMedian(const std::vector<SoakSample>& samples, float from, float until, double SoakSample::*figure)
{
    // Open at from and closed at until, so neighbouring minutes never share a sample. With samples
    // every 10 s, 60 to 120 takes those at 70 up to 120. Samples without frames have no cost to
    // count.
    std::vector<double> values;
    for (const SoakSample& s : samples)
        if (s.gameTime > from && s.gameTime <= until && s.frames > 0)
            values.push_back(s.*figure);
    return medianOf(values);
}

// Text beyond 255 characters is cut off. The values must match the pattern's conversions in type
// and order.
std::string format(const char* pattern, auto... values)
{
    char line[256];
    std::snprintf(line, sizeof line, pattern, values...);
    return line;
}

} // namespace

SoakVerdict judgeSoak(const std::vector<SoakSample>& samples, const SoakLimits& limits)
{
    SoakVerdict verdict;
    // The first sample at or after the warm-up is the baseline for the counts and for memory.
    const auto warm = std::find_if(samples.begin(), samples.end(),
                                   [&](const SoakSample& s) { return s.gameTime >= limits.warmUpSeconds; });
    if (warm == samples.end())
        return verdict; // the run ended within its warm-up: nothing to compare

    for (int kind = 0; kind < soakCountKinds; ++kind) {
        // No margin here: one later sample above the baseline fails the kind, even if the count
        // falls back again. Counts of 40, 40, 41, 40 fail at the third, and only that first rise
        // is reported.
        const auto grown = std::find_if(warm + 1, samples.end(),
                                        [&](const SoakSample& s) { return s.counts[kind] > warm->counts[kind]; });
        if (grown != samples.end())
            verdict.failures.push_back(format("%s grew from %ld at %.0f s to %ld at %.0f s", soakCountNames[kind],
                                              warm->counts[kind], warm->gameTime, grown->counts[kind],
                                              grown->gameTime));
    }

    const SoakSample& last = samples.back();
    // Memory is judged by the last sample alone, with a margin, so a peak in between does not fail
    // the run. With residentGrowth at 0.1, a baseline of 200000 KiB allows up to 220000.
    if (static_cast<double>(last.residentKiB) > static_cast<double>(warm->residentKiB) * (1.0 + limits.residentGrowth))
        verdict.failures.push_back(format("resident memory grew from %ld KiB at %.0f s to %ld KiB at %.0f s (more than %.0f %%)",
                                          warm->residentKiB, warm->gameTime, last.residentKiB, last.gameTime,
                                          limits.residentGrowth * 100.0));

    const float minute = limits.minute;
    const float end = last.gameTime;
    // A shorter run has no last minute that lies wholly after the second one starts.
    if (end > 2.0f * minute) {
        // Processor time leaves out the time a pass spends waiting, which wall time would include.
        const auto cost = &SoakSample::cpuMedianMs;
        const double second = minuteMedian(samples, minute, 2.0f * minute, cost);
        const double lastMinute = minuteMedian(samples, end - minute, end, cost);
        // With a minute of 60 s and an end at 170 s, the minute before the last would run from 50
        // to 110 s and reach into the first. The last minute then stands in for it, and the second
        // test below adds nothing.
        const bool beforeIsSecond = end - minute <= 2.0f * minute;
        const double before =
            beforeIsSecond ? lastMinute : minuteMedian(samples, end - 2.0f * minute, end - minute, cost);
        // Both minutes must be slow, so a single busy last minute does not fail the run. With
        // frameTimeCreep at 1.5 and 4 ms in the second minute, it takes more than 6 ms in the last
        // and more than 5 ms in the one before.
        const double halfMargin = 1.0 + 0.5 * (limits.frameTimeCreep - 1.0);
        if (second > 0.0 && lastMinute > limits.frameTimeCreep * second && before > halfMargin * second)
            verdict.failures.push_back(format("frame time crept: median %.2f ms of processor time in the last minute, "
                                              "%.2f ms in the one before, %.2f ms in the second",
                                              lastMinute, before, second));
    }
    return verdict;
}

std::string soakTable(const std::vector<SoakSample>& samples)
{
    std::string table = "  time s     RSS KiB";
    // Names and counts are padded to the same width, so change both patterns together or the
    // columns no longer line up.
    for (const char* name : soakCountNames)
        table += format(" %6s", name);
    table += "  frames  wall med  wall max  cpu med (ms)  load\n";
    for (const SoakSample& s : samples) {
        table += format("%8.0f %11ld", static_cast<double>(s.gameTime), s.residentKiB);
        for (long count : s.counts)
            table += format(" %6ld", count);
        table += format("  %6d %9.2f %9.2f %9.2f %11.1f\n", s.frames, s.wallMedianMs, s.wallWorstMs, s.cpuMedianMs,
                        s.load);
    }
    return table;
}
