#pragma once

// The colours of the classes, for the picture and for --step alike, so that a class looks the
// same in both. Each class has a hue and four tones of it, lightest first, which the levels a
// class uses take in turn; every tone stands out on white by a contrast of 3:1 or more, and each
// is about 1.5 times as dark as the one before it, so that the tones stay apart in greyscale
// too. The terminal draws a class in its lightest tone, which reads on a dark background as on a
// light one.

#include <array>
#include <cstdint>

#include <mlq/tiers.hpp>

namespace mlq {

// A colour as 0xRRGGBB.
using Rgb = std::uint32_t;

struct ClassColours {
    std::array<Rgb, 4> tones;  // lightest first
    short eight;               // the nearest of a terminal's eight colours, as curses numbers them
};

// Blue, orange, magenta and green, class 1 first.
inline constexpr std::array<ClassColours, class_count> class_colours{{
    {{0x508DFF, 0x0074CF, 0x0053AC, 0x00338B}, 4},
    {{0xE37100, 0xB55800, 0x884100, 0x5D2B00}, 3},
    {{0xFF39B9, 0xD90098, 0xA40072, 0x72004E}, 5},
    {{0x00A828, 0x00851E, 0x006314, 0x00440A}, 2},
}};

// The colour of a refusal that no class owns (a kind with no route), and of --step's alerts.
inline constexpr Rgb refusal_colour = 0xB82A1C;
inline constexpr short refusal_eight = 1;

// The colour of a terminal of 256 colours nearest to `rgb`: one of its 6×6×6 cube (16 to 231)
// or of its greys (232 to 255), as xterm's palette has them, by the distance of their channels.
constexpr short nearest_of_256(Rgb rgb) {
    const int red = static_cast<int>((rgb >> 16U) & 0xFFU);
    const int green = static_cast<int>((rgb >> 8U) & 0xFFU);
    const int blue = static_cast<int>(rgb & 0xFFU);
    const auto level = [](int step) { return step == 0 ? 0 : 55 + 40 * step; };
    const auto distance = [&](int r, int g, int b) {
        return (r - red) * (r - red) + (g - green) * (g - green) + (b - blue) * (b - blue);
    };
    int best = 16;
    int best_distance = distance(0, 0, 0);
    for (int index = 16; index < 256; ++index) {
        int r = 0;
        int g = 0;
        int b = 0;
        if (index < 232) {
            r = level((index - 16) / 36);
            g = level((index - 16) / 6 % 6);
            b = level((index - 16) % 6);
        } else {
            r = g = b = 8 + 10 * (index - 232);
        }
        if (distance(r, g, b) < best_distance) {
            best = index;
            best_distance = distance(r, g, b);
        }
    }
    return static_cast<short>(best);
}

}  // namespace mlq
