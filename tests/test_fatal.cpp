#include "app/Fatal.h"
#include "support/ChildProcess.h"

#include <gtest/gtest.h>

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
