// HardwareExtended's way to and from the portable type's bits, and its sine and cosine, which
// take the portable type's routes so that both types give the same bits.
#include "orbit/hardware_extended.h"

#ifdef ORBITVIEW_HAS_HARDWARE_EXTENDED
#include <cstdint>
#include <cstring>

#include "orbit/trig.h"

// The x87 format's layout in memory, which the hardware fixes (x86 only, so little-endian):
// the significand in bytes 0..7, sign and exponent in bytes 8 and 9.
SoftExtended HardwareExtended::ToSoft() const {
    std::uint64_t significand;
    std::uint16_t signExponent;
    std::memcpy(&significand, &v_, 8);
    std::memcpy(&signExponent, reinterpret_cast<const unsigned char*>(&v_) + 8, 2);
    return SoftExtended::FromBits(signExponent, significand);
}

namespace {
HardwareExtended ToHardware(SoftExtended x) {
    long double v = 0;
    const std::uint64_t significand = x.Significand();
    const std::uint16_t signExponent = x.SignExponent();
    std::memcpy(&v, &significand, 8);
    std::memcpy(reinterpret_cast<unsigned char*>(&v) + 8, &signExponent, 2);
    return HardwareExtended(v);
}
}  // namespace

HardwareExtended Sin(HardwareExtended x) { return ToHardware(Sin(x.ToSoft())); }
HardwareExtended Cos(HardwareExtended x) { return ToHardware(Cos(x.ToSoft())); }
#endif
