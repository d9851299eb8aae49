// A sound as the game loads it: alutCreateBufferFromFile on the file, through OpenAL
// Soft's null back end (no sound device needed). A file ALUT cannot read gives no
// buffer, as a missing sound does in the game.
#include "FuzzInput.h"

#include <AL/alut.h>

#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/)
{
    setenv("ALSOFT_DRIVERS", "null", 0);
    if (alutInit(nullptr, nullptr) != AL_TRUE)
        fuzzFailure(std::string("ALUT did not start: ") + alutGetErrorString(alutGetError()));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static InputFile input;
    input.write(data, size);
    ALuint buffer = alutCreateBufferFromFile(input.path().c_str());
    if (buffer != AL_NONE)
        alDeleteBuffers(1, &buffer);
    alutGetError();
    alGetError();
    return 0;
}
