#include "app/scenario_script.h"

#include "platform/input.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <span>
#include <sstream>

namespace tz {
namespace {

using Kind = ScenarioCommand::Kind;

std::vector<std::string> words(const std::string& line) {
    std::vector<std::string> out;
    std::istringstream in(line);
    for (std::string w; in >> w;)
        out.push_back(w);
    return out;
}

/// The whole word as a value of type T, nothing before or after it.
template <typename T> bool whole(const std::string& word, T& out) {
    const char* end = word.data() + word.size();
    auto [ptr, ec] = std::from_chars(word.data(), end, out);
    return ec == std::errc() && ptr == end;
}

bool number(const std::string& word, float& out) {
    return whole(word, out) && std::isfinite(out);
}

/// The shortest text that reads back as `value`, bit for bit.
template <typename T> std::string text(T value) {
    char buffer[32];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return ec == std::errc() ? std::string(buffer, end) : std::string();
}

/// The longest a script's word is shown in a message. [Units: bytes]
constexpr size_t kShownWord = 40;
/// The longest a `wait` or `stick` may last: a headless run must end, as `--seconds` bounds it. [Units: s]
constexpr float kLongestWait = 1e6f;

/// `word` in quotes for a message on one line: a binary file's bytes as escapes, a huge word cut short.
std::string shownWord(std::string_view word) {
    std::string text = "'";
    for (const char c : word.substr(0, kShownWord)) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte >= 0x7f) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02x", static_cast<unsigned>(byte));
            text += escape;
        } else {
            text += c;
        }
    }
    return text + (word.size() > kShownWord ? "'..." : "'");
}

/// "w, a, s, ...": the names `key` takes.
std::string gameKeyNames() {
    std::string names;
    for (const GameKey& k : kGameKeys)
        names += (names.empty() ? "" : ", ") + std::string(k.name);
    return names;
}

/// What follows a command's word.
enum class Args {
    None,     ///< nothing
    Numbers,  ///< `count` numbers into a, b, c
    Duration, ///< `count` numbers, the last of them seconds from 0 to kLongestWait
    Steering, ///< the joystick's DX and DZ, each -1 to 1, then (`count` 3) seconds as for Duration
    Pixels,   ///< two whole numbers of pixels, 0 to kMaxPixels (a window folded away is 0 high)
    Name,     ///< an object's name
    Key,      ///< a key the game reads
    File,     ///< a file to write
    Picture,  ///< a file to write a picture into: .png, .jpg or .jpeg
};

/// The widest screen side `resize` takes. [Units: px]
constexpr int kMaxPixels = 16384;

struct Verb {
    std::string_view word;
    Kind kind;
    Args args;
    size_t count; ///< how many numbers (Numbers, Duration, Pixels)
    std::string_view usage;
};

// The script's commands. A word with two forms lists both; the first whose arguments fit is taken.
constexpr Verb kVerbs[] = {
    {"wait", Kind::Wait, Args::Duration, 1, "wait SECONDS (a number from 0 to 1000000)"},
    {"walk_to", Kind::WalkToPoint, Args::Numbers, 2, "walk_to NAME or walk_to X Z"},
    {"walk_to", Kind::WalkToObject, Args::Name, 0, "walk_to NAME or walk_to X Z"},
    {"stick", Kind::Stick, Args::Steering, 3,
     "stick DX DZ SECONDS (DX and DZ from -1 to 1, SECONDS from 0 to 1000000)"},
    {"tap", Kind::Tap, Args::Numbers, 2, "tap X Y (screen pixels from the top left)"},
    {"key", Kind::Key, Args::Key, 0, "key NAME"},
    {"click", Kind::Click, Args::Name, 0, "click NAME"},
    {"prefs", Kind::Prefs, Args::None, 0, "prefs (no arguments)"},
    {"snapshot", Kind::Snapshot, Args::File, 0, "snapshot FILE"},
    {"screenshot", Kind::Screenshot, Args::Picture, 0, "screenshot FILE (.png or .jpg)"},
    {"quit", Kind::Quit, Args::None, 0, "quit (no arguments)"},
    {"pointer_down", Kind::PointerDown, Args::Numbers, 2,
     "pointer_down X Y (screen pixels from the top left)"},
    {"pointer_move", Kind::PointerMove, Args::Numbers, 2,
     "pointer_move X Y (screen pixels from the top left)"},
    {"pointer_up", Kind::PointerUp, Args::Numbers, 2, "pointer_up X Y (screen pixels from the top left)"},
    {"key_down", Kind::KeyDown, Args::Key, 0, "key_down NAME"},
    {"key_up", Kind::KeyUp, Args::Key, 0, "key_up NAME"},
    {"joystick", Kind::Joystick, Args::Steering, 2, "joystick DX DZ (each from -1 to 1)"},
    {"resize", Kind::Resize, Args::Pixels, 2, "resize WIDTH HEIGHT (whole pixels, 0 to 16384)"},
};

/// Reads the arguments `w` (the words after the command's) into `cmd` as `verb` takes them: the fault, or
/// an empty text.
std::string readArguments(const Verb& verb, const std::vector<std::string>& w, ScenarioCommand& cmd) {
    std::string usage = "usage: " + std::string(verb.usage);
    float* slots[] = {&cmd.a, &cmd.b, &cmd.c};
    switch (verb.args) {
    case Args::None:
        return w.empty() ? "" : usage;
    case Args::Numbers:
    case Args::Duration:
    case Args::Steering:
    case Args::Pixels:
        if (w.size() != verb.count)
            return usage;
        for (size_t i = 0; i < w.size(); ++i) {
            if (verb.args == Args::Pixels) {
                int pixels = 0;
                if (!whole(w[i], pixels) || pixels < 0 || pixels > kMaxPixels)
                    return usage;
                *slots[i] = static_cast<float>(pixels);
            } else if (!number(w[i], *slots[i])) {
                return usage;
            }
        }
        if (verb.args == Args::Steering && (std::abs(cmd.a) > 1 || std::abs(cmd.b) > 1))
            return usage;
        if ((verb.args == Args::Duration || (verb.args == Args::Steering && verb.count == 3)) &&
            (*slots[verb.count - 1] < 0 || *slots[verb.count - 1] > kLongestWait))
            return usage;
        return "";
    case Args::Name:
    case Args::Key:
    case Args::File:
    case Args::Picture:
        if (w.size() != 1)
            return usage;
        cmd.text = w[0];
        if (verb.args == Args::Key && !isGameKey(cmd.text))
            return "unknown key " + shownWord(cmd.text) + " (the game reads " + gameKeyNames() + ")";
        if (verb.args == Args::Picture) {
            const std::string ext = std::filesystem::path(cmd.text).extension().string();
            if (ext != ".png" && ext != ".jpg" && ext != ".jpeg")
                return "screenshot FILE must end in .png, .jpg or .jpeg";
        }
        return "";
    }
    return usage;
}

/// Reads one command from its words: the fault, or an empty text.
std::string readCommand(const std::vector<std::string>& w, ScenarioCommand& cmd) {
    const std::vector<std::string> args(w.begin() + 1, w.end());
    std::string fault;
    for (const Verb& verb : kVerbs) {
        if (verb.word != w[0])
            continue;
        ScenarioCommand attempt = cmd;
        attempt.kind = verb.kind;
        const std::string wrong = readArguments(verb, args, attempt);
        if (wrong.empty()) {
            cmd = std::move(attempt);
            return "";
        }
        if (fault.empty())
            fault = wrong;
    }
    return fault.empty() ? "unknown command " + shownWord(w[0]) : fault;
}

const Verb& verbOf(Kind kind) {
    return *std::find_if(std::begin(kVerbs), std::end(kVerbs), [&](const Verb& v) { return v.kind == kind; });
}

/// Reads the script's start, line by line, until its first command.
class StartReader {
  public:
    explicit StartReader(ScenarioStart& start) : start_(start) {}

    /// Whether `w` is a line of the start; `fault` is set when it is one that is wrong.
    bool read(const std::vector<std::string>& w, int line, std::string& fault) {
        const std::string& verb = w[0];
        if (verb != "seed" && verb != "size" && verb != "settings" && verb != "setting")
            return false;
        if (started_)
            fault = verb + " belongs to the script's first lines, before any other command";
        else if (verb == "setting")
            fault = readSetting(w);
        else if (fault = unfinishedSettings(); !fault.empty())
            return true;
        else if (verb == "seed")
            fault = readSeed(w, line);
        else if (verb == "size")
            fault = readSize(w, line);
        else
            fault = readSettings(w, line);
        return true;
    }

    /// The start ends at the script's first command, or at its end: the fault, or an empty text.
    std::string end() {
        started_ = true;
        return unfinishedSettings();
    }

  private:
    std::string readSeed(const std::vector<std::string>& w, int line) {
        if (start_.seed)
            return "a second seed line";
        std::uint64_t seed = 0;
        if (w.size() != 2 || !whole(w[1], seed))
            return "usage: seed N (a whole number from 0 to 2^64-1)";
        start_.seed = seed;
        start_.seedLine = line;
        return "";
    }

    std::string readSize(const std::vector<std::string>& w, int line) {
        if (start_.size)
            return "a second size line";
        int width = 0, height = 0;
        const auto fits = [](int side) { return side >= 16 && side <= 8192; };
        if (w.size() != 3 || !whole(w[1], width) || !whole(w[2], height) || !fits(width) || !fits(height))
            return "usage: size WIDTH HEIGHT (whole pixels, 16 to 8192 each)";
        start_.size = ScreenSize{width, height};
        start_.sizeLine = line;
        return "";
    }

    std::string readSettings(const std::vector<std::string>& w, int line) {
        if (start_.settings)
            return "a second settings line";
        if (w.size() != 2 || !whole(w[1], expected_) || expected_ < 0)
            return "usage: settings N (the number of setting lines that follow)";
        start_.settings.emplace();
        start_.settingsLine = line;
        return "";
    }

    std::string readSetting(const std::vector<std::string>& w) {
        if (!start_.settings)
            return "a setting line comes after the settings line that counts them";
        if (static_cast<int>(start_.settings->size()) >= expected_)
            return "more setting lines than the settings line counts";
        const char* usage = "usage: setting KEY int|float VALUE";
        if (w.size() != 4)
            return usage;
        PrefEntry e{w[1], PrefKind::Int, 0, 0.0f};
        if (w[2] == "int" && whole(w[3], e.intValue))
            e.floatValue = static_cast<float>(e.intValue);
        else if (w[2] == "float" && whole(w[3], e.floatValue))
            e.kind = PrefKind::Float;
        else
            return usage;
        std::vector<PrefEntry>& all = *start_.settings;
        if (!all.empty() && all.back().key >= e.key)
            return "setting " + e.key + " comes after " + all.back().key + ": the keys go sorted, each once";
        all.push_back(std::move(e));
        return "";
    }

    std::string unfinishedSettings() const {
        if (!start_.settings || static_cast<int>(start_.settings->size()) == expected_)
            return "";
        return "the settings line counts " + std::to_string(expected_) + " setting lines, " +
               std::to_string(start_.settings->size()) + " follow it";
    }

    ScenarioStart& start_;
    int expected_ = 0;
    bool started_ = false;
};

} // namespace

bool ScenarioScript::countsFrames() const {
    return std::any_of(commands.begin(), commands.end(), [](const ScenarioCommand& c) { return c.atFrame; });
}

Result<ScenarioScript> parseScenarioScript(std::string_view text, std::string label) {
    ScenarioScript script{std::move(label), {}, {}};
    StartReader start(script.start);
    std::istringstream in{std::string(text)};
    std::string line;
    int number_ = 0;
    auto fail = [&](const std::string& fault) -> Result<ScenarioScript> {
        return Error{script.label + ":" + std::to_string(number_) + ": " + fault};
    };
    std::optional<std::int64_t> lastFrame;
    while (std::getline(in, line)) {
        ++number_;
        if (auto hash = line.find('#'); hash != std::string::npos)
            line.erase(hash);
        std::vector<std::string> w = words(line);
        if (w.empty())
            continue;
        std::string fault;
        if (start.read(w, number_, fault)) {
            if (!fault.empty())
                return fail(fault);
            continue;
        }
        if (fault = start.end(); !fault.empty())
            return fail(fault);
        ScenarioCommand cmd{Kind::Quit, number_, {}, 0, 0, 0, std::nullopt};
        if (w[0] == "at") {
            std::int64_t frame = 0;
            if (w.size() < 3 || !whole(w[1], frame) || frame < 0)
                return fail("usage: at FRAME COMMAND (FRAME: a whole number of frames >= 0)");
            if (lastFrame && frame < *lastFrame)
                return fail("at " + w[1] + " comes after at " + std::to_string(*lastFrame) +
                            ": the frames go forward");
            cmd.atFrame = lastFrame = frame;
            w.erase(w.begin(), w.begin() + 2);
        }
        if (fault = readCommand(w, cmd); !fault.empty())
            return fail(fault);
        script.commands.push_back(std::move(cmd));
    }
    if (const std::string fault = start.end(); !fault.empty())
        return fail(fault);
    return script;
}

Result<ScenarioScript> readScenarioScript(const std::filesystem::path& file) {
    // A folder opens as a stream that reads nothing: it would pass for an empty script.
    std::error_code ignored;
    if (std::filesystem::is_directory(file, ignored))
        return Error{file.string() + ": a folder, not a scenario script"};
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return Error{file.string() + ": cannot open the script"};
    std::stringstream text;
    text << in.rdbuf();
    return parseScenarioScript(text.str(), file.string());
}

std::string formatScenarioCommand(const ScenarioCommand& cmd) {
    const Verb& verb = verbOf(cmd.kind);
    std::vector<std::string> w;
    if (cmd.atFrame)
        w = {"at", std::to_string(*cmd.atFrame)};
    w.emplace_back(verb.word);
    const float numbers[] = {cmd.a, cmd.b, cmd.c};
    const std::span<const float> taken = std::span(numbers).first(std::min(verb.count, std::size(numbers)));
    switch (verb.args) {
    case Args::None:
        break;
    case Args::Numbers:
    case Args::Duration:
    case Args::Steering:
        for (const float n : taken)
            w.push_back(text(n));
        break;
    case Args::Pixels:
        for (const float n : taken)
            w.push_back(std::to_string(static_cast<int>(n)));
        break;
    case Args::Name:
    case Args::Key:
    case Args::File:
    case Args::Picture:
        w.push_back(cmd.text);
        break;
    }
    std::string line;
    for (const std::string& word : w)
        line.append(line.empty() ? "" : " ").append(word);
    return line;
}

std::string formatScenarioStart(const ScenarioStart& start) {
    std::string lines;
    if (start.seed)
        lines += "seed " + std::to_string(*start.seed) + "\n";
    if (start.size)
        lines +=
            "size " + std::to_string(start.size->width) + " " + std::to_string(start.size->height) + "\n";
    if (start.settings) {
        lines += "settings " + std::to_string(start.settings->size()) + "\n";
        for (const PrefEntry& e : *start.settings)
            lines += "setting " + e.key +
                     (e.kind == PrefKind::Int ? " int " + text(e.intValue) : " float " + text(e.floatValue)) +
                     "\n";
    }
    return lines;
}

} // namespace tz
