#include "audio/sound_bank.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <numbers>
#include <utility>

namespace tz {
namespace {

enum class Wave { Sine, Triangle, Noise };
enum class Shape {
    Pluck, ///< a 4 ms rise, then an exponential fall at `decay`
    Swell, ///< half a sine over the whole note: silent at both ends
};

struct Note {
    float at = 0.0f;     ///< start [Units: s]
    float length = 0.0f; ///< [Units: s]
    float fromHz = 0.0f; ///< the pitch glides from here ...
    float toHz = 0.0f;   ///< ... to here over the note
    float gain = 0.0f;
    Wave wave = Wave::Sine;
    Shape shape = Shape::Pluck;
    float decay = 10.0f; ///< Pluck's fall [Units: 1/s]
};

float envelope(const Note& n, float t) {
    if (n.shape == Shape::Swell)
        return std::sin(std::numbers::pi_v<float> * t / n.length);
    constexpr float kRise = 0.004f, kFall = 0.004f; // [Units: s] short ramps keep the ends from clicking
    const float rise = std::min(1.0f, t / kRise);
    const float fall = std::min(1.0f, (n.length - t) / kFall);
    return rise * fall * std::exp(-n.decay * t);
}

/// Adds the note into `out`, which grows to hold it.
void add(std::vector<float>& out, int rate, const Note& n) {
    const auto first = static_cast<std::size_t>(n.at * static_cast<float>(rate));
    const auto count = static_cast<std::size_t>(n.length * static_cast<float>(rate));
    if (out.size() < first + count)
        out.resize(first + count, 0.0f);
    float phase = 0.0f;   // [Units: cycles]
    float lowPass = 0.0f; // noise is softened by a one-pole filter
    std::uint32_t noise = 0x9e3779b9u;
    for (std::size_t i = 0; i < count; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(rate);
        const float hz = n.fromHz + (n.toHz - n.fromHz) * (t / n.length);
        phase += hz / static_cast<float>(rate);
        phase -= std::floor(phase);
        float v = 0.0f;
        switch (n.wave) {
        case Wave::Sine:
            v = std::sin(2.0f * std::numbers::pi_v<float> * phase);
            break;
        case Wave::Triangle:
            v = 4.0f * std::abs(phase - 0.5f) - 1.0f;
            break;
        case Wave::Noise:
            noise ^= noise << 13;
            noise ^= noise >> 17;
            noise ^= noise << 5;
            lowPass += 0.12f * (static_cast<float>(noise) / 2147483648.0f - 1.0f - lowPass);
            v = 3.0f * lowPass;
            break;
        }
        out[first + i] += n.gain * envelope(n, t) * v;
    }
}

std::vector<float> sound(int rate, std::initializer_list<Note> notes) {
    std::vector<float> out;
    for (const Note& n : notes)
        add(out, rate, n);
    return out;
}

/// Four chords of two seconds (C, A minor, F, G), swelling in and out, with a quiet pluck on each beat.
std::vector<float> chordLoop(int rate) {
    constexpr float kChord = 2.0f; // [Units: s]
    constexpr std::array<std::array<float, 3>, 4> kChords{{
        {130.81f, 164.81f, 196.00f},
        {110.00f, 130.81f, 164.81f},
        {87.31f, 110.00f, 130.81f},
        {98.00f, 123.47f, 146.83f},
    }};
    std::vector<float> out(static_cast<std::size_t>(kChord * kChords.size() * static_cast<float>(rate)),
                           0.0f);
    for (std::size_t c = 0; c < kChords.size(); ++c) {
        const float at = kChord * static_cast<float>(c);
        for (float hz : kChords[c])
            add(out, rate,
                {.at = at, .length = kChord, .fromHz = hz, .toHz = hz, .gain = 0.04f, .shape = Shape::Swell});
        for (int beat = 0; beat < 4; ++beat) {
            const float hz = 4.0f * kChords[c][static_cast<std::size_t>(beat % 3)];
            add(out, rate,
                {.at = at + 0.5f * static_cast<float>(beat),
                 .length = 0.45f,
                 .fromHz = hz,
                 .toHz = hz,
                 .gain = 0.025f,
                 .decay = 7.0f});
        }
    }
    return out;
}

} // namespace

SoundBank makeSoundBank(int rate) {
    assert(rate >= 8000);
    SoundBank bank;
    auto set = [&bank](Sound s, std::vector<float> samples) {
        bank.effects[static_cast<std::size_t>(s)] = std::move(samples);
    };
    // A quick rising slurp.
    set(Sound::DungPickedUp,
        sound(rate, {{.length = 0.12f, .fromHz = 280, .toHz = 640, .gain = 0.3f, .decay = 16},
                     {.length = 0.08f, .gain = 0.12f, .wave = Wave::Noise, .decay = 30}}));
    // Two falling notes: "uh-oh".
    set(Sound::BagFull,
        sound(
            rate,
            {{.length = 0.13f, .fromHz = 330, .toHz = 330, .gain = 0.3f, .wave = Wave::Triangle, .decay = 6},
             {.at = 0.14f,
              .length = 0.22f,
              .fromHz = 247,
              .toHz = 240,
              .gain = 0.3f,
              .wave = Wave::Triangle,
              .decay = 6}}));
    // A whoosh down into the bin and a soft thud.
    set(Sound::BagEmptied,
        sound(rate, {{.length = 0.35f, .gain = 0.25f, .wave = Wave::Noise, .decay = 6},
                     {.length = 0.3f, .fromHz = 520, .toHz = 160, .gain = 0.15f, .decay = 8},
                     {.at = 0.28f, .length = 0.15f, .fromHz = 110, .toHz = 70, .gain = 0.3f, .decay = 20}}));
    // A bright two-note ding.
    set(Sound::CoinLanded,
        sound(rate,
              {{.length = 0.2f, .fromHz = 1568, .toHz = 1568, .gain = 0.18f, .decay = 16},
               {.at = 0.04f, .length = 0.25f, .fromHz = 2093, .toHz = 2093, .gain = 0.15f, .decay = 12}}));
    // A short soft tick: it repeats 20 times a second while a price drains.
    set(Sound::PriceStep,
        sound(rate, {{.length = 0.035f, .fromHz = 1046, .toHz = 1046, .gain = 0.1f, .decay = 70}}));
    // A rising arpeggio, C E G C.
    set(Sound::Purchase, sound(rate, {{.length = 0.3f,
                                       .fromHz = 523.25f,
                                       .toHz = 523.25f,
                                       .gain = 0.2f,
                                       .wave = Wave::Triangle,
                                       .decay = 7},
                                      {.at = 0.07f,
                                       .length = 0.3f,
                                       .fromHz = 659.25f,
                                       .toHz = 659.25f,
                                       .gain = 0.2f,
                                       .wave = Wave::Triangle,
                                       .decay = 7},
                                      {.at = 0.14f,
                                       .length = 0.3f,
                                       .fromHz = 783.99f,
                                       .toHz = 783.99f,
                                       .gain = 0.2f,
                                       .wave = Wave::Triangle,
                                       .decay = 7},
                                      {.at = 0.21f,
                                       .length = 0.4f,
                                       .fromHz = 1046.5f,
                                       .toHz = 1046.5f,
                                       .gain = 0.2f,
                                       .wave = Wave::Triangle,
                                       .decay = 5}}));
    bank.loop = chordLoop(rate);
    return bank;
}

} // namespace tz
