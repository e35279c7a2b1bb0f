#pragma once
// Everything the program puts into the game from outside the scene, between frames: the window's pointer,
// keys and size, a script's input, the keys' joystick, the built-in player's steering and clicks. It all
// passes through here, so that a recording (`--record`) sees each change once, in the order it was made, as
// the script command that makes it again. A change that changes nothing is neither made nor recorded: its
// replay would change nothing either.
#include "app/scenario_script.h"
#include "platform/engine.h"

#include <glm/vec2.hpp>
#include <string>
#include <string_view>

namespace tz {

class InputRecorder;

class InputFeed {
  public:
    /// The pointer goes down at `point`, screen pixels from the top left. A shown, interactable button there
    /// takes the press (true): it is clicked and the pointer stays up.
    bool pointerDown(glm::vec2 point);
    void pointerMove(glm::vec2 point);
    void pointerUp(glm::vec2 point);
    /// Keys the game does not read are not fed.
    void keyDown(const std::string& key);
    void keyUp(const std::string& key);
    /// Sets the joystick's axis (x right, y up; the input clamps it to length 1).
    void joystick(glm::vec2 axis);
    /// Presses the button on the active scene's first active object called `name`; false when none could
    /// be pressed.
    bool click(std::string_view name);
    void resize(ScreenSize size);
    /// A script's snapshot, prefs or screenshot: it feeds nothing, but a recording keeps it at its frame, so
    /// that the replay writes what the run wrote.
    void scriptTool(const ScenarioCommand& cmd);

    /// Where the changes are recorded as they are made; none by default.
    InputRecorder* recorder = nullptr;

  private:
    void record(ScenarioCommand::Kind kind, std::string text, float a = 0, float b = 0);
};

/// The process's one feed.
InputFeed& inputFeed();

} // namespace tz
