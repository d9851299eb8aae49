#pragma once

// Every sound source the game makes, made through here, so that one call can hold them
// all still and another let them go on from where they were: the options and calibration
// views stop the world, and its sounds with it. OpenAL has no way to list the sources a
// context holds, so they are listed as they are made.

#include <AL/al.h>

#include <vector>

// A new source, listed; 0 when OpenAL cannot make one (the game then stays silent there).
ALuint makeSoundSource();

// Pauses every listed source that is playing and remembers which; nothing when the sounds
// are paused already.
void pauseSounds();

// Plays on every source pauseSounds paused and that is still paused, from where it stopped.
void resumeSounds();

bool soundsPaused();

// The listed sources, in the order they were made.
const std::vector<ALuint>& soundSources();

// Deletes the source and takes it off the list; the name becomes 0. Its owner's
// destructor calls it while the sound context exists.
void deleteSoundSource(ALuint& source);

// Deletes every source still listed and forgets them all; call while the sound context
// exists (tests that end a game without its shutdown).
void releaseSoundSources();
