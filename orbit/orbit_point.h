// Orbit to point in a given extended type, so that both the hardware and the portable type
// can be checked against each other; the orbit code uses it with Extended.
#pragma once

// x = cos(e) * (sin(a) * r), y = sin(e) * r, z = cos(e) * (cos(a) * r), each rounded to float
// only where it is stored.
template <class X>
void OrbitToPointIn(float elevation, float azimuth, float radius, float* point) {
    const X e = elevation;
    const X a = azimuth;
    const X r = radius;
    point[0] = static_cast<float>(Cos(e) * (Sin(a) * r));
    point[1] = static_cast<float>(Sin(e) * r);
    point[2] = static_cast<float>(Cos(e) * (Cos(a) * r));
}
