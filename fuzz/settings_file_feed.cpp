// The settings file under fuzzing: any bytes in the file's place open as the game opens them. A file the
// store cannot use is set aside whole and the store starts empty; a file it takes keeps every value it read,
// and a value saved into it is there when the file is opened again.
#include "feeds.h"

#include "platform/prefs.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>
#include <vector>

namespace tz::fuzz {
namespace {

namespace fs = std::filesystem;

/// A folder of this process's own for the file, removed when the process ends.
class ScratchFolder {
  public:
    ScratchFolder()
        : path_(fs::temp_directory_path() / ("tidyzoo-fuzz-settings-" + std::to_string(::getpid()))) {}
    ~ScratchFolder() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    /// The folder, emptied of what the last input left.
    const fs::path& fresh() const {
        fs::remove_all(path_);
        fs::create_directories(path_);
        return path_;
    }

  private:
    fs::path path_;
};

std::vector<char> bytesOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

/// The settings files the store moved aside in `folder`, without the companions SQLite made beside them.
std::vector<fs::path> setAside(const fs::path& folder) {
    std::vector<fs::path> out;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with("settings.db.damaged-") && !name.ends_with("-wal") && !name.ends_with("-shm") &&
            !name.ends_with("-journal"))
            out.push_back(entry.path());
    }
    return out;
}

bool sameEntry(const PrefEntry& a, const PrefEntry& b) {
    return a.key == b.key && a.kind == b.kind && a.intValue == b.intValue &&
           std::bit_cast<std::uint32_t>(a.floatValue) == std::bit_cast<std::uint32_t>(b.floatValue);
}

/// What in the opened store disagrees with itself: each entry read back by key, the list in key order.
Breach readingFault(const Prefs& prefs) {
    const std::vector<PrefEntry> entries = prefs.entries();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const PrefEntry& e = entries[i];
        if (i > 0 && !(entries[i - 1].key < e.key))
            return "entries not in key order, or a key twice";
        if (prefs.getInt(e.key, ~e.intValue) != e.intValue ||
            std::bit_cast<std::uint32_t>(prefs.getFloat(e.key)) != std::bit_cast<std::uint32_t>(e.floatValue))
            return "an entry that reads differently by its key";
    }
    return std::nullopt;
}

} // namespace

Breach feedSettingsFile(Input input) {
    static const ScratchFolder scratch;
    const fs::path& folder = scratch.fresh();
    const fs::path file = folder / "settings.db";
    {
        std::ofstream out(file, std::ios::binary);
        out.write(reinterpret_cast<const char*>(input.data()), static_cast<std::streamsize>(input.size()));
    }

    std::vector<PrefEntry> before;
    {
        auto prefs = Prefs::open(file);
        if (!prefs)
            return "the store did not open: " + prefs.error();
        const std::vector<fs::path> aside = setAside(folder);
        if (aside.size() > 1)
            return "the file set aside more than once";
        if (!aside.empty() && bytesOf(aside.front()) != std::vector<char>(input.begin(), input.end()))
            return "the file set aside is not the file as it was";
        if (!aside.empty() && !(*prefs)->entries().empty())
            return "values from a file that was set aside";
        if (Breach fault = readingFault(**prefs))
            return fault;
        before = (*prefs)->entries();
        (*prefs)->setInt("fuzz.saved", 7);
        if (auto saved = (*prefs)->save(std::chrono::seconds(2)); !saved)
            return "a file the store took cannot be written: " + saved.error();
    }

    auto again = Prefs::open(file);
    if (!again)
        return "the saved file did not open again: " + again.error();
    if ((*again)->getInt("fuzz.saved") != 7)
        return "a saved value that is not there on opening again";
    std::vector<PrefEntry> after = (*again)->entries();
    std::erase_if(after, [](const PrefEntry& e) { return e.key == "fuzz.saved"; });
    std::erase_if(before, [](const PrefEntry& e) { return e.key == "fuzz.saved"; });
    if (!std::equal(before.begin(), before.end(), after.begin(), after.end(), sameEntry))
        return "values that changed between opening, saving and opening again";
    return std::nullopt;
}

} // namespace tz::fuzz
