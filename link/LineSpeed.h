#pragma once

#include <chrono>
#include <cstdint>

namespace tavio {

// The device's line: 115,200 baud, 8N1, so ten bits a byte on the wire.
inline constexpr std::uint32_t kLineSpeed = 115200;
inline constexpr std::uint32_t kLineBitsPerByte = 10;
// How long one byte takes on the line.
inline constexpr auto kLineByteTime =
    std::chrono::nanoseconds(1'000'000'000LL * kLineBitsPerByte / kLineSpeed);

}  // namespace tavio
