#pragma once

// What a long run of the game holds, sampled as it plays, and the verdict on a whole run:
// resident memory, open file descriptors, the live GL and OpenAL objects, and what the
// frames cost in the last stretch of play. Used by the autoplay bot's wander mode; the
// verdict is plain arithmetic on the samples so that it can be tested with numbers.
//
// The GL and OpenAL counts come from the drivers, not from the game: every name from 1
// up is asked (glIsTexture, alIsSource, ...) until well past both the highest live name
// found and the name a fresh object would get now, so an object made anywhere, by any
// code, is seen. A GL name counts once it has been bound (the drivers make the object
// then); names only generated and never bound are not objects yet and are not seen.

#include <array>
#include <string>
#include <vector>

enum SoakCount {
    OpenFiles,
    GlTextures,
    GlBuffers,
    GlVertexArrays,
    GlFramebuffers,
    GlPrograms,
    AlSources,
    AlBuffers,
    soakCountKinds
};

// Column heads of the table, in SoakCount order.
extern const std::array<const char*, soakCountKinds> soakCountNames;

struct SoakSample {
    float gameTime = 0.0f;  // the mark of play (10 s, 20 s, ...) whose passing the sample closes
    long residentKiB = 0;   // resident set size
    std::array<long, soakCountKinds> counts{};
    // Over the frames since the previous sample: the wall-clock time a pass took to
    // compute and draw (median and worst) and the processor time the whole process spent
    // on it (median; the game's threads and the software rasteriser's included, time
    // spent waiting for a core on a busy machine not).
    int frames = 0;
    double wallMedianMs = 0.0;
    double wallWorstMs = 0.0;
    double cpuMedianMs = 0.0;
    double load = 0.0; // the machine's load average over the last minute (/proc/loadavg)
};

// The process's own figures, read from /proc/self; -1 when unreadable.
long residentKiB();
// Hands the memory the heap holds free back to the system (the sanitizer's heap with its
// quarantine of freed blocks, in the sanitizer build), so that the resident size read
// next follows what is in use, not where the allocator stands in its cycle of taking and
// returning memory; without it that cycle alone moves it by several per cent.
void releaseFreeMemory();
long openFileDescriptors();
double loadAverage();

// Every count of SoakCount, from the current GL context and OpenAL context.
std::array<long, soakCountKinds> countLiveObjects();

// Live names among 1, 2, ... for which isLive says so; the scan ends once it is past
// both freshName (what a new object would be called now) and the highest live name by
// more than gap names.
template <class IsLive>
long countLiveNames(IsLive isLive, unsigned freshName, unsigned gap = 1024)
{
    long live = 0;
    unsigned highest = 0;
    for (unsigned name = 1; name <= freshName + gap || name <= highest + gap; ++name)
        if (isLive(name)) {
            ++live;
            highest = name;
        }
    return live;
}

// Median and largest of the values; 0 for none. Reorders values.
double medianOf(std::vector<double>& values);
double largestOf(const std::vector<double>& values);

struct SoakLimits {
    float warmUpSeconds = 60.0f;     // counts and memory are compared with the first sample at or past this
    double residentGrowth = 0.02;    // a larger fraction of growth from there to the end fails
    double frameTimeCreep = 1.2;     // a last minute this many times slower than the second fails
    float minute = 60.0f;            // seconds; the stretch the frame costs are compared over
};

struct SoakVerdict {
    std::vector<std::string> failures; // one line per failed check; empty when the run passed
    bool passed() const { return failures.empty(); }
};

// Judges a run from its samples, taken every few seconds of play in order:
// - no count grows past its value at the end of the warm-up;
// - the resident memory of the last sample exceeds the warm-up's by no more than the limit;
// - the frame cost does not creep: the median processor time per frame over the last
//   minute (the median of its samples' medians) is at most frameTimeCreep times that of
//   the second minute. Wall time would fail whenever the machine gets busy; processor
//   time grows only with the work. As a guard against a burst of the machine's own
//   noise at the end, a creep must also show in the minute before the last, at half the
//   margin (1.1 times for 1.2), whenever that minute is not the second itself: a cost
//   that grows with play time is up in both. A run of two minutes or less has no minute
//   to compare with the second and passes this check. Processor time still moves with
//   what else runs on the machine (shared caches and cores): the table's load column
//   tells such a run apart.
SoakVerdict judgeSoak(const std::vector<SoakSample>& samples, const SoakLimits& limits = {});

// The table of samples, one line each, with a head line.
std::string soakTable(const std::vector<SoakSample>& samples);
