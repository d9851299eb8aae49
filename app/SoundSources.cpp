/*
 * Keeps the names of the OpenAL sources in one list so that they can be paused, resumed and
 * deleted together. A pause copies the names then playing into a second list, and the resume works
 * from that list alone. Deleting a source takes its name off both.
 */
#include "app/SoundSources.h"

namespace {

std::vector<ALuint> sources;
std::vector<ALuint> pausedSources;
bool paused = false;

} // namespace

ALuint makeSoundSource()
{
    ALuint source = 0;
    alGenSources(1, &source);
    if (alGetError() != AL_NO_ERROR || source == 0)
        return 0;
    sources.push_back(source);
    return source;
}

void pauseSounds()
{
    // A second pause would find the sources paused, not playing, and would empty the list the
    // resume needs.
    if (paused)
        return;
    paused = true;
    pausedSources.clear();
    for (ALuint source : sources) {
        // If the query fails, this value stays and the source counts as not playing.
        ALint state = AL_STOPPED;
        alGetSourcei(source, AL_SOURCE_STATE, &state);
        if (state == AL_PLAYING) {
            alSourcePause(source);
            pausedSources.push_back(source);
        }
    }
}

void resumeSounds()
{
    if (!paused)
        return;
    paused = false;
    // A source stopped or rewound meanwhile was meant to stay so.
    for (ALuint source : pausedSources) {
        ALint state = AL_STOPPED;
        alGetSourcei(source, AL_SOURCE_STATE, &state);
        if (state == AL_PAUSED)
            alSourcePlay(source);
    }
    pausedSources.clear();
}

bool soundsPaused()
{
    return paused;
}

const std::vector<ALuint>& soundSources()
{
    return sources;
}

void deleteSoundSource(ALuint& source)
{
    if (source == 0)
        return;
    // OpenAL may give a deleted name out again, so a name left in pausedSources could make
    // resumeSounds play a different source.
    std::erase(sources, source);
    std::erase(pausedSources, source);
    alSourceStop(source);
    alDeleteSources(1, &source);
    source = 0;
}

void releaseSoundSources()
{
    for (ALuint source : sources)
        alSourceStop(source);
    if (!sources.empty())
        alDeleteSources(static_cast<ALsizei>(sources.size()), sources.data());
    sources.clear();
    pausedSources.clear();
    // Left true, this would make the next pauseSounds return at once.
    paused = false;
}
