#pragma once
// WASD and the arrow keys steer as a second joystick beside the floating one: while a steering key is held
// the joystick's axis follows the keys, and it returns to rest when the last of them is let go. It steers
// through the input feed, so that a recording keeps the axis the keys gave.
namespace tz {

class KeyJoystick {
  public:
    /// Sets the joystick from the held keys; call once before every frame.
    void update();

  private:
    bool steering_ = false;
};

} // namespace tz
