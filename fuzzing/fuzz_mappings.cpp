// The player's gamepad mappings: any bytes filtered without a fault, and whatever the
// filter keeps GLFW takes without an error (one line it refuses would cost the lot).
#include "FuzzInput.h"

#include "app/GamepadMappings.h"

#include <GLFW/glfw3.h>
#include <X11/Xlib.h>

#include <cstdlib>
#include <sstream>

namespace {

bool glfwComplained = false;
void noteError(int /*code*/, const char* /*description*/)
{
    glfwComplained = true;
}

void startGlfw()
{
    // A connection of its own keeps the display from resetting, as a display started
    // without -noreset does when its last client leaves, and refusing the next start.
    static Display* const keptOpen = XOpenDisplay(nullptr);
    (void)keptOpen;
    glfwSetErrorCallback(noteError);
    if (glfwInit() != GLFW_TRUE)
        fuzzFailure("GLFW did not start (is DISPLAY set?)");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static InputFile input;
    static unsigned runs = 0;
    // GLFW keeps every mapping it was given; starting it afresh now and then keeps the
    // list, and the time to search it, from growing for ever.
    if (runs++ % 2048 == 0) {
        glfwTerminate();
        startGlfw();
    }

    const std::string text(reinterpret_cast<const char*>(data), size);
    int rejected = 0;
    const std::string kept = wellFormedMappings(text, rejected);
    std::istringstream lines(kept);
    for (std::string line; std::getline(lines, line);) {
        if (text.find(line) == std::string::npos)
            fuzzFailure("a kept line that is not in the file: " + line);
        glfwComplained = false;
        if (glfwUpdateGamepadMappings(line.c_str()) != GLFW_TRUE || glfwComplained)
            fuzzFailure("GLFW refused a line the filter kept: " + line);
    }

    input.write(data, size);
    glfwSetErrorCallback(nullptr);
    const bool loaded = loadGamepadMappings(input.path());
    glfwSetErrorCallback(noteError);
    if (loaded != !kept.empty())
        fuzzFailure(std::string("the file ") + (loaded ? "loaded with nothing kept" : "did not load"));
    return 0;
}
