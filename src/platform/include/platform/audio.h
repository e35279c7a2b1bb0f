#pragma once
// The game's sounds: short effects that behaviours start at the moment something happens, over a soft
// background loop. The engine's audio is silent (it starts nothing and opens no device) until the window
// run installs one that plays through the sound device; headless runs, tests and benchmarks stay silent.
// The stored setting "Sound" (1 on, 0 off) silences every sound, the loop included, as soon as it is 0.
#include <array>
#include <cstddef>
#include <cstdint>

namespace tz {

/// The effects; the background loop is not one of them: it plays for as long as the device is open.
enum class Sound : std::uint8_t {
    DungPickedUp, ///< the vacuum takes a piece into the bag
    BagFull,      ///< the piece that fills the bag
    BagEmptied,   ///< the bag is emptied into a dustbin
    CoinLanded,   ///< a collected coin reaches the counter
    PriceStep,    ///< one step of a priced tile or unlock spot taking coins
    Purchase,     ///< a tile, an unlock spot or a shop upgrade bought
};
inline constexpr int kSoundCount = 6;

/// The stored setting that turns every sound on (1) or off (0).
inline constexpr const char* kSoundOnKey = "Sound";
inline constexpr int kSoundOnDefault = 1;

class Audio {
  public:
    Audio() = default;
    virtual ~Audio() = default;
    Audio(const Audio&) = delete;
    Audio& operator=(const Audio&) = delete;

    /// Starts `sound` unless the stored "Sound" setting is 0. Never waits for the device.
    void play(Sound sound);
    /// How many times `sound` has been started since this audio was installed (none while silent).
    int started(Sound sound) const { return started_[static_cast<std::size_t>(sound)]; }
    /// Follows the stored "Sound" setting: the engine calls it once a frame, so that turning the setting
    /// off also silences the loop and the effects still sounding.
    void followSetting();

  protected:
    /// Hands `sound` to the device; false when nothing started. The engine's own audio starts nothing.
    virtual bool start(Sound sound) {
        (void)sound;
        return false;
    }
    /// Everything silent (true) or sounding again (false).
    virtual void silence(bool silent) { (void)silent; }

  private:
    std::array<int, kSoundCount> started_{};
};

/// `audio().play(sound)` on the installed audio (see `Engine`).
void playSound(Sound sound);

} // namespace tz
