#include "app/Fatal.h"
#include "support/ChildProcess.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

TEST(FatalError, PrintsLinesPromptsAndExitsMinusOne)
{
    struct Case {
        const char* input;
    } cases[] = {{""}, {"\n"}, {"xyz\n"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        const ChildResult r = runInChild([] { fatalError({"Failed to link shader program.", "0:1(1): error"}); }, c.input);
        EXPECT_EQ(r.exitCode, 255); // -1 as the shell sees it
        EXPECT_EQ(r.output, "Failed to link shader program.\n0:1(1): error\nPress ENTER to close this window.\n");
        EXPECT_EQ(r.errors, "");
    }
}

TEST(FatalError, SingleLineForm)
{
    const ChildResult r = runInChild([] { fatalError("Framebuffer not complete."); });
    EXPECT_EQ(r.exitCode, 255);
    EXPECT_EQ(r.output, "Framebuffer not complete.\nPress ENTER to close this window.\n");
}

// The prompt must really wait: standard input is a file whose read position the child
// shares with this process, so whether the key was read shows after the child is gone.
TEST(FatalError, ReadsTheKeyBeforeExiting)
{
    char path[] = "/tmp/duskhall-fatal-XXXXXX";
    const int writer = mkstemp(path);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(write(writer, "\n", 1), 1);
    close(writer);
    const int input = open(path, O_RDONLY);
    std::remove(path);
    const ChildResult r = runInChild([input] {
        dup2(input, STDIN_FILENO);
        fatalError("Failed to open window.");
    });
    EXPECT_EQ(r.exitCode, 255);
    EXPECT_EQ(lseek(input, 0, SEEK_CUR), 1) << "ENTER was never read";
    close(input);
}
