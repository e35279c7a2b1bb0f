#pragma once
// Input as the game sees it: the primary pointer (left mouse button or first touch), keys by name and the
// floating joystick's axis. The window, scenario scripts and bots feed it; behaviours read it.
#include <glm/vec2.hpp>
#include <string>
#include <string_view>
#include <unordered_set>

namespace tz {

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
