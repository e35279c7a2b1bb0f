#pragma once
// Input as the game sees it: the primary pointer (left mouse button or first touch), keys by name and the
// floating joystick's axis. The window, scenario scripts and bots feed it; behaviours read it.
#include <glm/vec2.hpp>
#include <string>
#include <string_view>
#include <unordered_set>

namespace tz {

/// A key the game reads, by the name the window gives it (SDL's key name in lower case), and where it steers
/// the keeper: x right, y forward (none for a key that does not steer).
struct GameKey {
    std::string_view name;
    float x = 0.0f;
    float y = 0.0f;
};

/// Every key the game reads, and the only names a scenario script may press: WASD and the arrow keys steer
/// as a second joystick; space takes a screenshot where the level places the screenshot key, and starts the
/// caretaker on its round.
inline constexpr GameKey kGameKeys[] = {
    {"w", 0, 1},     {"a", -1, 0},    {"s", 0, -1},    {"d", 1, 0},     {"up", 0, 1},
    {"down", 0, -1}, {"left", -1, 0}, {"right", 1, 0}, {"space", 0, 0},
};

/// Whether `name` is one of kGameKeys.
bool isGameKey(std::string_view name);

class Input {
  public:
    // --- what behaviours read ------------------------------------------------------------------------------
    /// The primary pointer went down in this frame.
    bool pointerPressed() const { return pressedThisFrame_; }
    bool pointerHeld() const { return held_; }
    /// Pointer position in screen pixels, origin at the bottom left (y up), like the camera's screen points.
    glm::vec2 pointerPosition() const { return position_; }
    bool keyPressed(std::string_view key) const { return keysPressed_.count(std::string(key)) > 0; }
    bool keyHeld(std::string_view key) const { return keysHeld_.count(std::string(key)) > 0; }
    /// The steering input: x right, y forward (screen up), each in [-1, 1], length at most 1.
    glm::vec2 joystick() const { return joystick_; }
    /// Where the held steering keys point: each axis -1, 0 or 1; a letter and its arrow held together count
    /// once, opposite keys cancel.
    glm::vec2 keySteering() const;

    // --- what the window, scripts and bots write -----------------------------------------------------------
    void pointerDown(glm::vec2 position);
    void pointerMove(glm::vec2 position) { position_ = position; }
    void pointerUp(glm::vec2 position);
    void keyDown(std::string key);
    void keyUp(const std::string& key) { keysHeld_.erase(key); }
    /// Sets the steering input (clamped to length 1).
    void setJoystick(glm::vec2 axis);
    /// Ends the frame's one-shot events (presses); held state stays.
    void endFrame();

  private:
    bool pressedThisFrame_ = false;
    bool held_ = false;
    glm::vec2 position_{0.0f};
    glm::vec2 joystick_{0.0f};
    std::unordered_set<std::string> keysPressed_;
    std::unordered_set<std::string> keysHeld_;
};

} // namespace tz
