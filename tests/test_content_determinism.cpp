// The asset tree is generated and committed: a rerun of the generator must reproduce the
// committed files byte for byte, and the tree must stay small enough to ship.

#include "support/ChildProcess.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

namespace fs = std::filesystem;

namespace {

// The path is joined from adjacent string literals, so the build must define the macro as a quoted
// string.
const fs::path kGenerator = DUSKHALL_TOOLS_DIR "/duskhall_assetgen";
const fs::path kAssets = fs::path(DUSKHALL_SOURCE_DIR) / "assets";
// Copied from the system at setup, never generated.
const fs::path kFont = "gui/Roboto-Regular.ttf";

// A file that cannot be opened reads as an empty string rather than an error, so callers that care
// check for existence themselves.
std::string readBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every regular file under root, keyed by its path relative to root.
std::map<fs::path, std::string> readTree(const fs::path& root)
{
    // Folders leave no entry, so an empty one goes unnoticed. The map's sorted keys make failures
    // come out in the same order whatever order the disk lists files in.
    std::map<fs::path, std::string> files;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(root))
        if (e.is_regular_file())
            files[fs::relative(e.path(), root)] = readBytes(e.path());
    return files;
}

struct ScratchDir {
    ScratchDir()
    {
        // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/duskhall-assets-XXXXXX";
        path = mkdtemp(pattern);
    }
    // Runs on early exits too, so a failed ASSERT in a test still removes the scratch tree.
    ~ScratchDir() { fs::remove_all(path); }
    fs::path path;
};

void generateInto(const fs::path& root)
{
    const ChildResult run = runProgram({kGenerator.string(), root.string()}, DUSKHALL_SOURCE_DIR, "", {}, 600);
    // A failed ASSERT leaves only this function; the calling test runs on until a check of its own
    // stops it.
    ASSERT_EQ(run.exitCode, 0) << run.output << run.errors;
}

} // namespace

TEST(ContentDeterminism, RerunsReproduceTheCommittedTreeByteForByte)
{
    if (!fs::exists(kGenerator))
        GTEST_SKIP() << "the asset generator is not built (DUSKHALL_TOOLS=OFF)";
    ScratchDir first, second;
    generateInto(first.path);
    generateInto(second.path);
    const auto once = readTree(first.path);
    const auto again = readTree(second.path);
    // With nothing generated, the loop below would pass without comparing anything.
    ASSERT_FALSE(once.empty());

    // The loop looks up only the first run's files. An extra file from the second run, say 41
    // against 40, shows only in this count.
    EXPECT_EQ(once.size(), again.size());
    for (const auto& [relative, bytes] : once) {
        const auto other = again.find(relative);
        // Comparing inside EXPECT_TRUE keeps a mismatch from printing both files' raw bytes.
        EXPECT_TRUE(other != again.end() && other->second == bytes) << relative << " differs between two runs";
        const fs::path committed = kAssets / relative;
        EXPECT_TRUE(fs::exists(committed)) << relative << " is generated but not in assets/";
        if (fs::exists(committed)) {
            EXPECT_TRUE(readBytes(committed) == bytes) << relative << " in assets/ is not what the generator writes";
        }
    }
    // Nothing stale: the generated folders hold only what the generator writes (the
    // shaders and the settings are written by hand and live elsewhere).
    for (const char* folder : {"audio", "gui", "particles", "objects"}) {
        // The directory iterator throws on a missing folder.
        if (!fs::exists(kAssets / folder))
            continue;
        for (const fs::directory_entry& e : fs::recursive_directory_iterator(kAssets / folder)) {
            // Taken from the assets root, not the folder, so it matches the generated tree's keys
            // and kFont.
            const fs::path relative = fs::relative(e.path(), kAssets);
            if (e.is_regular_file() && relative != kFont) {
                EXPECT_TRUE(once.count(relative)) << relative << " is in assets/ but no longer generated";
            }
        }
    }
}

TEST(ContentDeterminism, WholeAssetTreeIsUnderFortyMegabytes)
{
    std::uintmax_t total = 0;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(kAssets))
        if (e.is_regular_file())
            total += e.file_size();
    // Decimal megabytes: the total must stay below 40,000,000 bytes, hand-written files and the
    // font included.
    EXPECT_LT(total, 40u * 1000u * 1000u) << total << " bytes";
    EXPECT_GT(total, 0u);
}

TEST(ContentDeterminism, DesktopIconsAreTheWindowIconsRecipeAtEachSize)
{
    if (!fs::exists(kGenerator))
        GTEST_SKIP() << "the asset generator is not built (DUSKHALL_TOOLS=OFF)";
    const fs::path committedIcons = fs::path(DUSKHALL_SOURCE_DIR) / "dist/icons";
    ScratchDir scratch;
    const ChildResult run = runProgram({kGenerator.string(), "--icons", scratch.path.string()}, DUSKHALL_SOURCE_DIR);
    ASSERT_EQ(run.exitCode, 0) << run.output << run.errors;
    const auto generated = readTree(scratch.path);
    const auto committed = readTree(committedIcons);
    ASSERT_FALSE(generated.empty());
    for (const auto& [relative, bytes] : generated) {
        const auto other = committed.find(relative);
        EXPECT_TRUE(other != committed.end() && other->second == bytes)
            << relative << " in dist/icons is not what the generator writes";
    }
    // The loop above misses committed icons that have no generated counterpart; this one looks the
    // other way.
    for (const auto& entry : committed)
        EXPECT_TRUE(generated.count(entry.first)) << entry.first << " is in dist/icons but no longer generated";

    // The desktop's 128-pixel icon and the window's icon are one picture.
    const auto icon128 = generated.find("hicolor/128x128/apps/duskhall.png");
    // This must stop the test, because the next line dereferences the iterator.
    ASSERT_NE(icon128, generated.end());
    EXPECT_TRUE(icon128->second == readBytes(kAssets / "icon.png"));
}
