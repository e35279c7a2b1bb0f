#include "app/scenario_script.h"

#include "platform/input.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <unordered_map>

namespace tz {
namespace {

std::vector<std::string> words(const std::string& line) {
    std::vector<std::string> out;
    std::istringstream in(line);
    for (std::string w; in >> w;)
        out.push_back(w);
    return out;
}

bool number(const std::string& word, float& out) {
    const char* end = word.data() + word.size();
    auto [ptr, ec] = std::from_chars(word.data(), end, out);
    return ec == std::errc() && ptr == end && std::isfinite(out);
}

/// The longest a script's word is shown in a message. [Units: bytes]
constexpr size_t kShownWord = 40;
/// The longest a `wait` may be: a headless run must end, as `--seconds` bounds it. [Units: s]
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

struct Shape {
    ScenarioCommand::Kind kind;
    const char* usage;
};

} // namespace

Result<ScenarioScript> parseScenarioScript(std::string_view text, std::string label) {
    using Kind = ScenarioCommand::Kind;
    ScenarioScript script{std::move(label), {}};
    std::istringstream in{std::string(text)};
    std::string line;
    int number_ = 0;
    auto fail = [&](const std::string& fault) -> Result<ScenarioScript> {
        return Error{script.label + ":" + std::to_string(number_) + ": " + fault};
    };
    while (std::getline(in, line)) {
        ++number_;
        if (auto hash = line.find('#'); hash != std::string::npos)
            line.erase(hash);
        const std::vector<std::string> w = words(line);
        if (w.empty())
            continue;
        const std::string& verb = w[0];
        const size_t args = w.size() - 1;
        ScenarioCommand cmd{Kind::Quit, number_, {}, 0, 0, 0};
        auto numbers = [&](size_t count) -> bool {
            float* slots[] = {&cmd.a, &cmd.b, &cmd.c};
            if (args != count)
                return false;
            for (size_t i = 0; i < count; ++i)
                if (!number(w[i + 1], *slots[i]))
                    return false;
            return true;
        };
        if (verb == "wait") {
            cmd.kind = Kind::Wait;
            if (!numbers(1) || cmd.a < 0 || cmd.a > kLongestWait)
                return fail("usage: wait SECONDS (a number from 0 to 1000000)");
        } else if (verb == "walk_to") {
            if (args == 2 && number(w[1], cmd.a) && number(w[2], cmd.b)) {
                cmd.kind = Kind::WalkToPoint;
            } else if (args == 1) {
                cmd.kind = Kind::WalkToObject;
                cmd.text = w[1];
            } else {
                return fail("usage: walk_to NAME or walk_to X Z");
            }
        } else if (verb == "stick") {
            cmd.kind = Kind::Stick;
            if (!numbers(3) || std::abs(cmd.a) > 1 || std::abs(cmd.b) > 1 || cmd.c < 0 ||
                cmd.c > kLongestWait)
                return fail("usage: stick DX DZ SECONDS (DX and DZ from -1 to 1, SECONDS from 0 to 1000000)");
        } else if (verb == "tap") {
            cmd.kind = Kind::Tap;
            if (!numbers(2))
                return fail("usage: tap X Y (screen pixels from the top left)");
        } else if (verb == "key" || verb == "click" || verb == "snapshot" || verb == "screenshot") {
            static const std::unordered_map<std::string, Shape> named = {
                {"key", {Kind::Key, "usage: key NAME"}},
                {"click", {Kind::Click, "usage: click NAME"}},
                {"snapshot", {Kind::Snapshot, "usage: snapshot FILE"}},
                {"screenshot", {Kind::Screenshot, "usage: screenshot FILE (.png or .jpg)"}},
            };
            const Shape& shape = named.at(verb);
            if (args != 1)
                return fail(shape.usage);
            cmd.kind = shape.kind;
            cmd.text = w[1];
            if (cmd.kind == Kind::Key && !isGameKey(cmd.text))
                return fail("unknown key " + shownWord(cmd.text) + " (the game reads " + gameKeyNames() +
                            ")");
            if (cmd.kind == Kind::Screenshot) {
                const std::string ext = std::filesystem::path(cmd.text).extension().string();
                if (ext != ".png" && ext != ".jpg" && ext != ".jpeg")
                    return fail("screenshot FILE must end in .png, .jpg or .jpeg");
            }
        } else if (verb == "prefs" || verb == "quit") {
            if (args != 0)
                return fail("usage: " + verb + " (no arguments)");
            cmd.kind = verb == "prefs" ? Kind::Prefs : Kind::Quit;
        } else {
            return fail("unknown command " + shownWord(verb));
        }
        script.commands.push_back(std::move(cmd));
    }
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

} // namespace tz
