#pragma once
// The settings defaults that code needs by name besides the settings table
// (OptionsSections.cpp): a fallback when there are no settings or a value
// is out of range. The table's rows for these keys are written with these
// constants; every other default stands in the table alone.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

inline constexpr int32_t kDefaultTimeoutHttp = 12000;         // timeout_http, ms
inline constexpr int32_t kDefaultTimeoutTelnet = 2000;        // timeout_telnet, ms
inline constexpr int32_t kDefaultDelayBetweenEpgData = 1000;  // delay_between_epgdata, ms
inline constexpr int32_t kDefaultCacheOnline = 3000;          // cacheonline, ms
inline constexpr int32_t kDefaultCacheLiveHttp = 1500;        // cachelivehttp, ms
inline constexpr int32_t kDefaultCacheLiveUdp = 200;          // cacheliveudp, ms

namespace option_defaults {

template <int64_t N>
struct TDecimal {
  static constexpr uint64_t Magnitude = N < 0 ? 0 - static_cast<uint64_t>(N) : N;
  static constexpr size_t Size = [] {
    size_t n = N < 0 ? 2 : 1;
    for (uint64_t v = Magnitude; v >= 10; v /= 10) ++n;
    return n;
  }();
  static constexpr std::array<char, Size> Chars = [] {
    std::array<char, Size> out{};
    uint64_t v = Magnitude;
    for (size_t i = Size; i-- > (N < 0 ? 1u : 0u); v /= 10) out[i] = static_cast<char>('0' + v % 10);
    if (N < 0) out[0] = '-';
    return out;
  }();
};

}  // namespace option_defaults

// N as the settings file writes it, for a row's default: DefaultText<kDefaultTimeoutHttp>.
template <int64_t N>
inline constexpr std::string_view DefaultText{option_defaults::TDecimal<N>::Chars.data(),
                                              option_defaults::TDecimal<N>::Size};

static_assert(DefaultText<12000> == "12000" && DefaultText<0> == "0" && DefaultText<-5> == "-5");
