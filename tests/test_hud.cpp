// The HUD on a real OpenGL 4.3 context at 1280x720 and real OpenAL (null back end): what
// each screen state draws, the percentage blink, the shared place of the resistor and
// button icons, the centred message, the GL state it leaves, and the picture and font
// loaders with their failures.

#include "player/Gui.h"
#include "render/Shader.h"
#include "support/GlContext.h"
#include "test_render_fixtures.h"

#include <AL/alut.h>
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <unistd.h>
#include <vector>

namespace {

// The pixel values written out in the tests follow from this size: the middle at x = 640, icons 64
// pixels wide (0.05 * 1280) and the limit of 713 rows (0.99 * 720, rounded up). Changing W or H
// means working those out again.
constexpr int W = 1280;
constexpr int H = 720;

using Image = std::vector<uint8_t>;

// Draws into an offscreen 1280x720 colour target cleared to opaque blue, so that frames
// can be read back and compared exactly.
class HudTest : public ::testing::Test {
protected:
    // The context has to exist before the first GL call, and OpenAL before a test builds its Gui.
    // The framebuffer stays bound after this, so whatever a test draws lands in the texture that
    // readBack reads. When an ASSERT fails here, GoogleTest skips the test body but still runs
    // TearDown.
    void SetUp() override
    {
        ASSERT_NE(ensureGlContext(W, H), nullptr) << "no OpenGL 4.3 core context (is a display running?)";
        ASSERT_TRUE(alutInit(nullptr, nullptr)) << alutGetErrorString(alutGetError());
        glGenTextures(1, &target);
        glBindTexture(GL_TEXTURE_2D, target);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, W, H, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glBindTexture(GL_TEXTURE_2D, 0);
        glGenFramebuffers(1, &framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target, 0);
        ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
        glViewport(0, 0, W, H);
        glEnable(GL_DEPTH_TEST);
        // glGetError hands out one recorded error at a time, so the loop empties them all; the
        // later checks for GL_NO_ERROR then speak only for the test itself.
        while (glGetError() != GL_NO_ERROR) {
        }
    }
    void TearDown() override
    {
        // The HUD goes first, while the GL context and the OpenAL context it was built under are
        // both still there; alutExit ends the latter.
        hud.reset();
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &framebuffer);
        glDeleteTextures(1, &target);
        alutExit();
    }

    // The pointer is null until a test calls this, and frame() needs it set. The reference holds
    // until the next makeGui or TearDown.
    Gui& makeGui()
    {
        hud = std::make_unique<Gui>(W, H);
        return *hud;
    }

    // In an RGBA8 target this blue is stored as exactly 0, 0, 255, which drawnBox takes for
    // background, so the two must change together. There is no depth attachment to clear, and
    // without one the depth test lets every fragment pass.
    static void clear()
    {
        glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    // Row 0 is the bottom of the window, as OpenGL counts. A row is 1280 * 4 bytes, a multiple of
    // the default pack alignment of 4, so no padding comes between rows and pixel (x, y) starts at
    // byte (y * W + x) * 4.
    static Image readBack()
    {
        Image pixels(static_cast<size_t>(W * H * 4));
        glReadPixels(0, 0, W, H, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    }
    // One HUD frame over the blue background.
    Image frame()
    {
        clear();
        hud->draw(1.0f);
        return readBack();
    }
    // Draws a single part on the same background without going through Gui::draw, so it needs no
    // HUD and gives reference images for frame() to be compared with.
    template <typename Draw> static Image frameOf(Draw draw)
    {
        clear();
        draw();
        return readBack();
    }

    // The smallest box holding every pixel that is not the background: {x0, y0, x1, y1},
    // ends exclusive; all -1 when nothing was drawn.
    static std::array<int, 4> drawnBox(const Image& image)
    {
        std::array<int, 4> box{-1, -1, -1, -1};
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                const uint8_t* p = &image[static_cast<size_t>((y * W + x) * 4)];
                // Alpha is left out of the test: a pixel that blending returned to pure blue
                // counts as background whatever its alpha.
                if (p[0] == 0 && p[1] == 0 && p[2] == 255)
                    continue;
                // The first drawn pixel has to seed the box, because std::min against the starting
                // -1 would stay at -1. A lone pixel at (100, 436) gives {100, 436, 101, 437}.
                if (box[0] < 0)
                    box = {x, y, x + 1, y + 1};
                box = {std::min(box[0], x), std::min(box[1], y), std::max(box[2], x + 1), std::max(box[3], y + 1)};
            }
        return box;
    }

    std::unique_ptr<Gui> hud;
    GLuint framebuffer = 0;
    GLuint target = 0;
};

// Reads the vertex data back from OpenGL, so the tests see what was really uploaded. The buffer
// must hold at least count floats; otherwise the call raises a GL error and the zeros from the
// vector come back.
std::vector<float> bufferFloats(GLuint buffer, int count)
{
    std::vector<float> values(static_cast<size_t>(count));
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glGetBufferSubData(GL_ARRAY_BUFFER, 0, count * static_cast<GLsizeiptr>(sizeof(float)), values.data());
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    return values;
}

} // namespace

TEST_F(HudTest, StartsWithFullBatteryFiveSparesAndNinetyNinePercent)
{
    // Starts from a value other than 1, so that the check below can pass only if building the HUD
    // changed it.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    Gui& g = makeGui();
    GLint alignment = 0;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    EXPECT_EQ(alignment, 1) << "the HUD sets tightly packed rows itself";
    EXPECT_EQ(g.batteryCharge, 60.0f);
    EXPECT_EQ(g.spareBatteries, 5u);
    EXPECT_EQ(g.batteryCountText.text, "x5");
    EXPECT_EQ(g.batteryPercentText.text, "99 %") << "60 / 0.6 in single precision is just below 100";
    EXPECT_EQ(g.messageText.text, "");
    EXPECT_FALSE(g.showStartScreen || g.gameOver || g.gameEnded || g.hasKey || g.hasButton || g.hasResistance);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(HudTest, ScreenStatesDrawOnlyTheirPicture)
{
    Gui& g = makeGui();
    // Everything the normal HUD could show is switched on, so any leak would be seen.
    g.hasKey = g.hasButton = g.hasResistance = true;
    g.showMessage("Pick up Battery");
    // The three references come straight from the picture components. A frame from Gui::draw
    // equals one of them only if nothing else was drawn with it.
    const Image start = frameOf([&] { g.startScreen.draw(g.componentShader, 1.0f); });
    const Image over = frameOf([&] { g.gameOverScreen.draw(g.componentShader, 1.0f); });
    const Image end = frameOf([&] { g.endScreen.draw(g.componentShader, 1.0f); });
    // If two pictures were alike, the cases below could not tell which one was shown.
    EXPECT_NE(start, over);
    EXPECT_NE(over, end);
    EXPECT_EQ(drawnBox(start), (std::array<int, 4>{0, 0, W, H})) << "the picture covers the window";

    struct Case {
        bool starting, lost, won;
        const Image* expected;
        const char* name;
    } cases[] = {
        {true, false, false, &start, "loading"},
        {true, true, true, &start, "loading before anything else"},
        {false, true, false, &over, "game over"},
        {false, false, true, &end, "ended"},
        {false, true, true, &over, "game over wins over ended"},
    };
    // Several flags may be set at once, and the table fixes their order: loading beats game over,
    // which beats ended. All three together must still give the start picture.
    for (const Case& c : cases) {
        g.showStartScreen = c.starting;
        g.gameOver = c.lost;
        g.gameEnded = c.won;
        EXPECT_TRUE(frame() == *c.expected) << c.name;
    }

    // From the second frame on (the loading flag cleared) the HUD is drawn.
    g.showStartScreen = g.gameOver = g.gameEnded = false;
    // The key, button, resistor and message are still switched on here, so the height limit below
    // covers them as well as the battery.
    const Image hudFrame = frame();
    EXPECT_NE(hudFrame, start);
    const std::array<int, 4> box = drawnBox(hudFrame);
    EXPECT_LE(box[3], 713) << "nothing above the battery icon's top edge at 0.99 H";
}

TEST_F(HudTest, IconsAreSquaresOfFivePercentOfTheWidth)
{
    Gui& g = makeGui();
    // Corner order: top-left, bottom-left, top-right, bottom-right; 64 px at 1280 wide.
    const float top = 0.99f * H;
    EXPECT_EQ(bufferFloats(g.batteryIcon.positionBuffer, 8),
              (std::vector<float>{0.0f, top, 0.0f, top - 64.0f, 64.0f, top, 64.0f, top - 64.0f}));
    // Equal corners are what lets the resistor icon stand exactly where the button icon was.
    EXPECT_EQ(bufferFloats(g.resistanceIcon.positionBuffer, 8), bufferFloats(g.buttonIcon.positionBuffer, 8));
    EXPECT_EQ(bufferFloats(g.startScreen.positionBuffer, 8),
              (std::vector<float>{0.0f, float(H), 0.0f, 0.0f, float(W), float(H), float(W), 0.0f}));
    EXPECT_EQ(bufferFloats(g.startScreen.texCoordBuffer, 8),
              (std::vector<float>{0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 1.0f, 1.0f}))
        << "the picture's first row along the top edge";

    // A fully opaque picture shows the quad's true footprint, whatever the picture's aspect.
    const std::string directory = makeTempDirectory();
    const std::string wide = writeSolidPng(directory + "wide.png", 8, 255, 255, 255, 255);
    // The position is the top-left corner and the side is 0.05 * 1280 = 64 pixels, so the quad
    // spans x from 100 to 164 and y from 500 down to 436.
    GuiComponent icon(W, H, false, wide, 100.0f, 500.0f, 0.05f);
    const Image image = frameOf([&] { icon.draw(g.componentShader, 1.0f); });
    EXPECT_EQ(drawnBox(image), (std::array<int, 4>{100, 436, 164, 500}));
    std::filesystem::remove_all(directory);
}

TEST_F(HudTest, PicturesAreDrawnUprightWithTheirFirstRowOnTop)
{
    Gui& g = makeGui();
    // Upper half of the file red, lower half green.
    const std::string directory = makeTempDirectory();
    std::vector<uint8_t> pixels;
    // PNG rows run from the top down, so rows 0 to 7 are the upper half of the picture.
    for (int row = 0; row < 16; ++row)
        for (int column = 0; column < 16; ++column)
            pixels.insert(pixels.end(), {uint8_t(row < 8 ? 255 : 0), uint8_t(row < 8 ? 0 : 255), 0, 255});
    const std::string path = directory + "halves.png";
    stbi_write_png(path.c_str(), 16, 16, 4, pixels.data(), 16 * 4);

    GuiComponent screen(W, H, true, path, 0.0f, float(H), 1.0f);
    const Image image = frameOf([&] { screen.draw(g.componentShader, 1.0f); });
    // The image read back counts y from the bottom, so y = 540 lies in the upper half of the
    // window and y = 180 in the lower.
    const auto at = [&](int x, int y) { return &image[size_t((y * W + x) * 4)]; };
    EXPECT_EQ(at(640, 540)[0], 255) << "upper half of the window red";
    EXPECT_EQ(at(640, 540)[1], 0);
    EXPECT_EQ(at(640, 180)[0], 0) << "lower half green";
    EXPECT_EQ(at(640, 180)[1], 255);
    std::filesystem::remove_all(directory);
}

TEST_F(HudTest, ResistorIconTakesThePlaceOfTheButtonIcon)
{
    Gui& g = makeGui();
    const Image none = frame();
    g.hasButton = true;
    const Image button = frame();
    g.hasResistance = true;
    const Image both = frame();
    g.hasButton = false;
    const Image resistor = frame();
    EXPECT_NE(button, none);
    EXPECT_NE(resistor, button);
    EXPECT_TRUE(both == resistor) << "carrying both shows only the resistor";
    // Once the resistor is used up, the button shows again in the same place.
    g.hasResistance = false;
    g.hasButton = true;
    EXPECT_TRUE(frame() == button);
}

TEST_F(HudTest, PercentageBlinksInTheLastTenSeconds)
{
    Gui& g = makeGui();
    struct Case {
        float charge;
        bool visible;
    } cases[] = {{10.2f, true}, {9.8f, true}, {9.2f, false}, {1.2f, false}, {0.7f, true}, {0.4f, true}};
    // Visibility is found by comparison: two frames at the same charge, one with the label and one
    // with it emptied. The rest of the HUD is the same in both, so they differ exactly when the
    // label was drawn. No update runs in between, so the charge stays put.
    for (const Case& c : cases) {
        g.batteryCharge = c.charge;
        // Setting the charge by hand does not touch the text, so the label is written here too.
        g.batteryPercentText.setText(batteryPercentLabel(c.charge));
        const Image with = frame();
        const std::string label = g.batteryPercentText.text;
        g.batteryPercentText.setText("");
        const Image without = frame();
        g.batteryPercentText.setText(label);
        EXPECT_EQ(with != without, c.visible) << "charge " << c.charge;
    }
}

TEST_F(HudTest, LongMessageIsShrunkToSeventyPercentAndCentred)
{
    Gui& g = makeGui();
    GuiText& line = g.messageText;
    // The placement measure: advances scaled twice, bitmap widths once.
    const auto measured = [&](const std::string& text) {
        float m = 0.0f;
        for (char c : text)
            m += float(line.glyphs[static_cast<signed char>(c)].advance >> 6) * line.scale +
                 float(line.glyphs[static_cast<signed char>(c)].size.x);
        return line.scale * m;
    };

    g.showMessage("Open door");
    EXPECT_EQ(line.fitFactor, 1.0f);
    EXPECT_FLOAT_EQ(line.x, 640.0f - measured("Open door") * 0.5f);

    const std::string longText =
        "The elevator has no power: find something to repair the switch box beside the door";
    // The text must measure more than 0.7 * 1280 = 896 pixels, or the shrinking would not be put
    // to the test.
    ASSERT_GT(measured(longText), 0.7f * W);
    g.showMessage(longText);
    EXPECT_FLOAT_EQ(line.fitFactor * measured(longText), 0.7f * W);
    // Half of the 896 pixels is 448, so the line starts at 640 - 448 = 192.
    EXPECT_FLOAT_EQ(line.x, 640.0f - 0.35f * W);
    EXPECT_EQ(line.y, 0.8f * H) << "centring moves the line sideways only";

    const std::array<int, 4> box = drawnBox(frameOf([&] { line.draw(g.textShader, 1.0f); }));
    // The placement measure is not the width of the drawn pixels, so these checks are loose: the
    // line must stay between 192 and 1088, and its middle within 64 pixels of the centre.
    EXPECT_GE(box[0], int(0.15f * W));
    EXPECT_LE(box[2], int(0.85f * W) + 1);
    EXPECT_NEAR((box[0] + box[2]) / 2.0, W / 2.0, 0.05 * W) << "the drawn line sits about the middle";

    // The empty text hides the line and keeps the placement.
    const float x = line.x;
    g.showMessage("");
    EXPECT_EQ(line.x, x);
    EXPECT_EQ(drawnBox(frameOf([&] { line.draw(g.textShader, 1.0f); }))[0], -1);
}

TEST_F(HudTest, NonAsciiBytesDrawNothingAndTakeNoRoom)
{
    Gui& g = makeGui();
    GuiText& line = g.messageText;
    g.showMessage("Door");
    const float x = line.x;
    const Image plain = frameOf([&] { line.draw(g.textShader, 1.0f); });
    // C3 B6 is one two-byte UTF-8 letter, and FF occurs in no UTF-8 text. All three bytes lie
    // above 127, outside the loaded glyphs, which leaves "Door". The escape \xB6 ends at the o,
    // since that is no hex digit.
    g.showMessage("Do\xC3\xB6or\xFF");
    EXPECT_EQ(line.x, x);
    EXPECT_TRUE(frameOf([&] { line.draw(g.textShader, 1.0f); }) == plain);
}

TEST_F(HudTest, DrawingLeavesDepthTestOnBlendingOffAndNoProgram)
{
    Gui& g = makeGui();
    g.hasKey = true;
    g.showMessage("Pick up Key");
    for (bool loading : {true, false}) {
        g.showStartScreen = loading;
        // Each state is set to the opposite of what is expected afterwards, so a draw that left it
        // alone would fail. The loop covers both ways through draw, the start picture and the
        // normal HUD.
        glDisable(GL_DEPTH_TEST);
        glEnable(GL_BLEND);
        glUseProgram(g.textShader->programId);
        g.draw(1.0f);
        EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
        EXPECT_FALSE(glIsEnabled(GL_BLEND));
        GLint program = -1;
        glGetIntegerv(GL_CURRENT_PROGRAM, &program);
        EXPECT_EQ(program, 0);
    }

    // An empty line touches no state at all.
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glUseProgram(g.textShader->programId);
    g.messageText.setText("");
    g.messageText.draw(g.textShader, 1.0f);
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    GLint program = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    EXPECT_EQ(GLuint(program), g.textShader->programId);
    glUseProgram(0);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(HudTest, FontLoadingSetsTightRowsAndRendersTheAsciiGlyphs)
{
    // No Gui is built here, so the alignment of 1 has to come from the font loading itself. Glyphs
    // take one byte per pixel: at alignment 4, a row 5 pixels wide would be read as 8 bytes and
    // the glyph would come out skewed.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    GuiText line(W, H, "assets/gui/Roboto-Regular.ttf", "x5", 10.0f, 20.0f, 0.2f, 0.75f);
    GLint alignment = 0;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    EXPECT_EQ(alignment, 1) << "glyph rows of odd widths are tightly packed";

    EXPECT_EQ(line.glyphs.size(), 128u);
    const Glyph& a = line.glyphs.at('A');
    EXPECT_GT(a.size.x, 0);
    EXPECT_GT(a.size.y, 50) << "rendered about 100 pixels high";
    GLint format = 0;
    glBindTexture(GL_TEXTURE_2D, a.texture);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
    glBindTexture(GL_TEXTURE_2D, 0);
    EXPECT_EQ(format, GL_R8);
    const Glyph& space = line.glyphs.at(' ');
    EXPECT_EQ(space.size.x, 0) << "the space has no bitmap ...";
    EXPECT_GT(space.advance, 0u) << "... but moves the pen";

    line.setText("99 %");
    EXPECT_EQ(line.x, 10.0f) << "setText keeps the pen start";
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// The font with its outline table overwritten: every glyph with an outline fails to
// render, the empty ones (the space among them) still load.
std::string writeFontWithBrokenOutlines(const std::string& path)
{
    std::ifstream in("assets/gui/Roboto-Regular.ttf", std::ios::binary);
    std::vector<uint8_t> font((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Font files store numbers with the high byte first, so the bytes 00 11 read as 17. Using at()
    // makes a font that could not be read end in an exception instead of a read past the end.
    const auto u16 = [&](size_t at) { return size_t(font.at(at) << 8 | font.at(at + 1)); };
    const auto u32 = [&](size_t at) { return u16(at) << 16 | u16(at + 2); };
    // The table count is at byte 4 and the 16-byte records start at byte 12, so the third is at
    // 44. Each holds a tag, a checksum, the offset at 8 and the length at 12. Only the table's
    // contents are overwritten, so the directory and the other tables stay valid.
    for (size_t table = 0; table < u16(4); ++table) {
        const size_t record = 12 + 16 * table;
        if (std::string(font.begin() + long(record), font.begin() + long(record) + 4) == "glyf")
            std::fill_n(font.begin() + long(u32(record + 8)), u32(record + 12), uint8_t(0xFF));
    }
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // path is returned.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(font.data()), long(font.size()));
    return path;
}

TEST_F(HudTest, GlyphsThatFailAreReportedAndLeftOut)
{
    const std::string directory = makeTempDirectory();
    const std::string font = writeFontWithBrokenOutlines(directory + "broken.ttf");
    // The glyphs are loaded in the constructor, so the capture has to surround it.
    testing::internal::CaptureStdout();
    GuiText line(W, H, font, "", 0.0f, 100.0f, 0.5f, 0.75f);
    const std::string output = testing::internal::GetCapturedStdout();

    EXPECT_NE(output.find("Failed to load glyph 65 of the gui's font.\n"), std::string::npos) << output;
    EXPECT_EQ(line.glyphs.count('A'), 0u);
    EXPECT_EQ(line.glyphs.count(' '), 1u);
    size_t reported = 0;
    for (size_t at = output.find("Failed to load glyph "); at != std::string::npos;
         at = output.find("Failed to load glyph ", at + 1))
        ++reported;
    // Each of the 128 codes must be either loaded or reported, so none can drop out silently.
    EXPECT_EQ(reported + line.glyphs.size(), 128u) << "one line per missing glyph";

    // The line goes on without them: nothing drawn, no room taken, no GL error.
    line.setCenteredText("AB");
    // Without glyphs the text measures 0, so the centred start is the middle itself, 640.
    EXPECT_EQ(line.x, float(W / 2));
    const auto shader = std::make_shared<Shader>("assets/shaders/quad.vert", "assets/shaders/guiText.frag");
    EXPECT_EQ(drawnBox(frameOf([&] { line.draw(shader, 1.0f); }))[0], -1);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    std::filesystem::remove_all(directory);
}

TEST_F(HudTest, PicturesWithoutColourChannelsGiveEmptyTextures)
{
    const std::string directory = makeTempDirectory();
    for (int channels : {1, 2}) {
        const std::string path = writePng(directory + "grey" + std::to_string(channels) + ".png", 4, 4, channels);
        GuiComponent quad(W, H, false, path, 0.0f, 100.0f, 0.05f);
        // A texture that was given no image reports a width of 0; starting from -1 shows that the
        // query really answered.
        GLint width = -1;
        glBindTexture(GL_TEXTURE_2D, quad.texture);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
        glBindTexture(GL_TEXTURE_2D, 0);
        EXPECT_EQ(width, 0) << channels << " channels";
    }
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    std::filesystem::remove_all(directory);
}

TEST(HudFatal, UnreadablePictureOrFontEndsTheProgram)
{
    // In this style the child process starts the test program afresh instead of going on from a
    // fork, which matters once a graphics driver has started threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string missing = "/tmp/duskhall-no-such-picture.png";
    // EXPECT_EXIT matches only the error stream, so the child sends its standard output there with
    // dup2. Its input is /dev/null, so waiting for ENTER meets the end of the file at once instead
    // of hanging the test. The child makes its own GL context, as this test has no fixture.
    EXPECT_EXIT(
        {
            dup2(2, 1);
            [[maybe_unused]] FILE* emptyInput = std::freopen("/dev/null", "r", stdin);
            ensureGlContext();
            GuiComponent quad(W, H, true, missing, 0.0f, float(H), 1.0f);
        },
        ::testing::ExitedWithCode(255), "Failed to load texture from: " + missing + "\nPress ENTER to close this window.\n");
    // The same set-up for the font, whose message does not name the file as the picture's does.
    EXPECT_EXIT(
        {
            dup2(2, 1);
            [[maybe_unused]] FILE* emptyInput = std::freopen("/dev/null", "r", stdin);
            ensureGlContext();
            GuiText line(W, H, "/tmp/duskhall-no-such-font.ttf", "", 0.0f, 0.0f, 1.0f, 1.0f);
        },
        ::testing::ExitedWithCode(255), "Failed to load the font of the gui.\nPress ENTER to close this window.\n");
}
