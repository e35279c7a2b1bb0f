// The fuzz programs' inputs replayed through their entry points (fuzz/feeds.h) with the ordinary build: every
// seed, and every input the fuzzing found a fault with, gives a clean result or a clean error.
#include "feeds.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <map>
#include <sstream>
#include <vector>

namespace tz::fuzz {
namespace {

namespace fs = std::filesystem;

const fs::path kSource = TIDYZOO_SOURCE_DIR;

const std::map<std::string, Breach (*)(Input)> kFeeds = {
    {"level", feedLevel},
    {"scenario_script", feedScenarioScript},
    {"options", feedOptions},
    {"settings_file", feedSettingsFile},
};

/// The files of a glob "folder/*suffix" under the checkout, the only shape fuzz/seeds uses.
std::vector<fs::path> filesOf(const std::string& glob) {
    const std::size_t star = glob.find("/*");
    EXPECT_NE(star, std::string::npos) << "fuzz/seeds: " << glob;
    if (star == std::string::npos)
        return {};
    const std::string suffix = glob.substr(star + 2);
    std::vector<fs::path> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(kSource / glob.substr(0, star)))
        if (entry.is_regular_file() && entry.path().filename().string().ends_with(suffix))
            files.push_back(entry.path());
    return files;
}

/// Each target's inputs: its seeds (fuzz/seeds) and its regression inputs (tests/fixtures/fuzz/TARGET/).
std::map<std::string, std::vector<fs::path>> inputsByTarget() {
    std::map<std::string, std::vector<fs::path>> inputs;
    std::ifstream seeds(kSource / "fuzz" / "seeds");
    for (std::string line; std::getline(seeds, line);) {
        std::istringstream words(line);
        std::string target;
        if (!(words >> target) || target.starts_with('#'))
            continue;
        std::vector<fs::path>& files = inputs[target];
        for (std::string glob; words >> glob;)
            for (const fs::path& file : filesOf(glob))
                files.push_back(file);
        const fs::path regressions = kSource / "tests" / "fixtures" / "fuzz" / target;
        if (fs::is_directory(regressions))
            for (const fs::directory_entry& entry : fs::directory_iterator(regressions))
                files.push_back(entry.path());
    }
    return inputs;
}

std::vector<std::uint8_t> bytesOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(FuzzInputs, EverySeedAndFoundInputGivesACleanResultOrACleanError) {
    const std::map<std::string, std::vector<fs::path>> inputs = inputsByTarget();
    ASSERT_EQ(inputs.size(), kFeeds.size()) << "fuzz/seeds names each fuzz program once";
    for (const auto& [target, files] : inputs) {
        ASSERT_TRUE(kFeeds.contains(target)) << "fuzz/seeds: no entry point for " << target;
        EXPECT_FALSE(files.empty()) << target;
        for (const fs::path& file : files) {
            SCOPED_TRACE(target + ": " + file.string());
            const std::vector<std::uint8_t> bytes = bytesOf(file);
            EXPECT_EQ(kFeeds.at(target)(bytes), std::nullopt);
        }
    }
}

} // namespace
} // namespace tz::fuzz
