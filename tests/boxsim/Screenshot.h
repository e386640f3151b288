#pragma once
// The pictures a simulated box writes when asked for a screenshot: colour
// bars with a white block whose place moves with Number, so that two shots
// in a row differ. 24-bit BMP (bottom-up) or 8-bit RGB PNG, as bytes.

#include <cstdint>
#include <string>

constexpr int32_t kShotWidth = 320;
constexpr int32_t kShotHeight = 240;

std::string MakeBmpShot(int32_t Number);
std::string MakePngShot(int32_t Number);
