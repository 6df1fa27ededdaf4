// The library's 13-bit colour arithmetic, a row at a time. cvtColor and the frame resizers share
// it.
#pragma once

#include <cstdint>

namespace tcv {

enum class ChannelOrder { kBlueFirst, kRedFirst };

// The value of Cb and Cr (U and V) in a pixel without colour.
constexpr uint8_t kNeutralChroma = 128;

// `channels` counts those of the colour side, 3 or 4. A fourth is ignored or written as 255.
void colorToGrayRow(const uint8_t* src, int channels, ChannelOrder order, uint8_t* dst, int width);
void grayToColorRow(const uint8_t* src, uint8_t* dst, int channels, int width);
void colorToYCbCrRow(const uint8_t* src, int channels, ChannelOrder order, uint8_t* dst, int width);
void yCbCrToColorRow(const uint8_t* src, uint8_t* dst, int channels, ChannelOrder order, int width);

// Exchanges the first and third of three channels.
void swapRedAndBlueRow(uint8_t* row, int width);

// From three rows that are padded to whole blocks (blocks.h) to one of three channels.
void planarYuvToBgrRow(const uint8_t* y, const uint8_t* u, const uint8_t* v, uint8_t* dst,
                       int width);
void mergeRow(const uint8_t* y, const uint8_t* u, const uint8_t* v, uint8_t* dst, int width);

}  // namespace tcv
