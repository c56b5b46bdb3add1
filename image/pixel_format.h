// The pixel formats and their one table: for each format its bytes per pixel
// and how a pixel of it becomes packed ARGB (alpha bits 24-31, red 16-23,
// green 8-15, blue 0-7) and back. The generic accessors (ReadPixel, WritePixel),
// the fast pixel pass and the drawing conversion all read this table, each
// format known at compile time where the caller knows it.
#pragma once

#include <cstdint>

enum PixelFormat : int {
    PIXEL_GREY8 = 1,
    PIXEL_ALPHA8 = 2,
    PIXEL_BGR888 = 3,
    PIXEL_RGB888 = 4,
    PIXEL_BGRA8888 = 5,
    PIXEL_RGBA8888 = 6,
    // Four 32-bit floats, red, green, blue, alpha (straight), in native byte
    // order: what a deep source holds, for the converter's deep pass only.
    PIXEL_RGBA_FLOAT = 7,
};

// One row of the table per format: kBytes, Read (bytes to packed ARGB) and
// Write (packed ARGB to bytes). Neither touches more than kBytes bytes.
template <int Format>
struct TPixelFormat;

template <>
struct TPixelFormat<PIXEL_GREY8> {
    static constexpr int kBytes = 1;
    static uint32_t Read(const uint8_t* p) { return 0xFF000000u + p[0] * 0x10101u; }
    // The mean of red, green and blue; alpha is dropped.
    static void Write(uint8_t* p, uint32_t argb) {
        const uint8_t red = argb >> 16, green = argb >> 8, blue = argb;
        p[0] = static_cast<uint8_t>((red + green + blue) / 3);
    }
};

template <>
struct TPixelFormat<PIXEL_ALPHA8> {
    static constexpr int kBytes = 1;
    static uint32_t Read(const uint8_t* p) { return p[0] * 0x1000000u + 0x00FFFFFFu; }
    static void Write(uint8_t* p, uint32_t argb) { p[0] = static_cast<uint8_t>(argb >> 24); }
};

template <>
struct TPixelFormat<PIXEL_BGR888> {
    static constexpr int kBytes = 3;
    static uint32_t Read(const uint8_t* p) {
        return 0xFF000000u | (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0];
    }
    static void Write(uint8_t* p, uint32_t argb) {
        p[0] = static_cast<uint8_t>(argb);
        p[1] = static_cast<uint8_t>(argb >> 8);
        p[2] = static_cast<uint8_t>(argb >> 16);
    }
};

template <>
struct TPixelFormat<PIXEL_RGB888> {
    static constexpr int kBytes = 3;
    static uint32_t Read(const uint8_t* p) {
        return 0xFF000000u | (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
    }
    static void Write(uint8_t* p, uint32_t argb) {
        p[0] = static_cast<uint8_t>(argb >> 16);
        p[1] = static_cast<uint8_t>(argb >> 8);
        p[2] = static_cast<uint8_t>(argb);
    }
};

template <>
struct TPixelFormat<PIXEL_BGRA8888> {
    static constexpr int kBytes = 4;
    static uint32_t Read(const uint8_t* p) {
        return (uint32_t{p[3]} << 24) | (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0];
    }
    static void Write(uint8_t* p, uint32_t argb) {
        p[0] = static_cast<uint8_t>(argb);
        p[1] = static_cast<uint8_t>(argb >> 8);
        p[2] = static_cast<uint8_t>(argb >> 16);
        p[3] = static_cast<uint8_t>(argb >> 24);
    }
};

template <>
struct TPixelFormat<PIXEL_RGBA8888> {
    static constexpr int kBytes = 4;
    static uint32_t Read(const uint8_t* p) {
        return (uint32_t{p[3]} << 24) | (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
    }
    static void Write(uint8_t* p, uint32_t argb) {
        p[0] = static_cast<uint8_t>(argb >> 16);
        p[1] = static_cast<uint8_t>(argb >> 8);
        p[2] = static_cast<uint8_t>(argb);
        p[3] = static_cast<uint8_t>(argb >> 24);
    }
};

template <>
struct TPixelFormat<PIXEL_RGBA_FLOAT> {
    static constexpr int kBytes = 16;
    // Each channel held to [0, 1] and rounded to 8 bits, no transfer function.
    static uint32_t Read(const uint8_t* p) {
        float channels[4];
        __builtin_memcpy(channels, p, sizeof channels);
        uint32_t bytes[4];
        for (int i = 0; i < 4; ++i) {
            const float held =
                channels[i] > 1.0f ? 1.0f : (channels[i] >= 0.0f ? channels[i] : 0.0f);
            bytes[i] = static_cast<uint32_t>(held * 255.0f + 0.5f);
        }
        return (bytes[3] << 24) | (bytes[0] << 16) | (bytes[1] << 8) | bytes[2];
    }
    static void Write(uint8_t* p, uint32_t argb) {
        const float channels[4] = {static_cast<float>((argb >> 16) & 0xFF) / 255.0f,
                                   static_cast<float>((argb >> 8) & 0xFF) / 255.0f,
                                   static_cast<float>(argb & 0xFF) / 255.0f,
                                   static_cast<float>(argb >> 24) / 255.0f};
        __builtin_memcpy(p, channels, sizeof channels);
    }
};

// Calls visit.template operator()<Format>() for the format numbered format and
// returns its result; for a number that names no format, returns otherwise.
template <typename Result, typename Visit>
Result VisitPixelFormat(int format, Visit&& visit, Result otherwise) {
    switch (format) {
        case PIXEL_GREY8:
            return visit.template operator()<PIXEL_GREY8>();
        case PIXEL_ALPHA8:
            return visit.template operator()<PIXEL_ALPHA8>();
        case PIXEL_BGR888:
            return visit.template operator()<PIXEL_BGR888>();
        case PIXEL_RGB888:
            return visit.template operator()<PIXEL_RGB888>();
        case PIXEL_BGRA8888:
            return visit.template operator()<PIXEL_BGRA8888>();
        case PIXEL_RGBA8888:
            return visit.template operator()<PIXEL_RGBA8888>();
        case PIXEL_RGBA_FLOAT:
            return visit.template operator()<PIXEL_RGBA_FLOAT>();
        default:
            return otherwise;
    }
}
