// Dissolved-oxygen saturation and the surface reaeration coefficient (the
// transfer velocity of oxygen through the water surface), with its river,
// lake and estuary equations.
#pragma once

#include <cstdint>
#include <optional>

#include "driver/core/text.h"

namespace zv {

struct Model;

// Saturation concentration of dissolved oxygen (g/m^3) at temperature t
// (deg C), scaled by the barometric pressure factor; in salt water (salt set)
// it is reduced further by the salinity s, which fresh water ignores.
double OXYGEN_SATURATION(double t, double s, double pressure_factor, bool salt);

// The three families of reaeration equations, chosen by the waterbody's
// 8-character type word; Unknown for any other word.
enum class ReaerationType { River, Lake, Estuary, Unknown };
ReaerationType reaeration_type(const Text<8>& word);

// Flow through the downstream face of a segment, in the units the
// equations are written in.
struct FaceFlow {
    double depth_ft = 0.0;     // flow area / face width, feet
    double velocity_fps = 0.0; // |flow| / flow area, feet per second
    double flow = 0.0;         // m^3/s, signed
    double slope = 0.0;        // bed slope of the branch
    double width = 0.0;        // width of the surface cell, m
};

// Coefficients A to D of the user-defined equations (river 9, lake 14).
struct ReaerationUserCoefficients {
    double a = 0.0;
    double b = 0.0;
    double c = 0.0;
    double d = 0.0;
};

inline constexpr double kMetresPerFoot = 0.30480370641307;
inline constexpr double kFeetPerMetre = 3.2808;
inline constexpr double kMinimumReaeration = 0.6;  // m/day

// The equations of each family, in m/day, before the lower limit and the
// temperature correction; empty when the equation number is not one of the
// family's.
std::optional<double> river_reaeration(std::int32_t equation, const FaceFlow& f,
                                       const ReaerationUserCoefficients& user);
std::optional<double> lake_reaeration(std::int32_t equation, double wind,
                                      const ReaerationUserCoefficients& user);
std::optional<double> estuary_reaeration(std::int32_t equation, const FaceFlow& f, double wind);

// m/day at 20 deg C to m/s at temperature t: values of 0.6 m/day or less
// and values that are not finite (infinities and values that are not a
// number) are raised to 0.6 m/day first.
double reaeration_per_second(double m_per_day, double t);

// REAERATION(I) of the current segment I, waterbody CUR_WB, branch CUR_BR
// and surface layer KT. A type word or equation number the families do not
// know gives the lower limit, temperature corrected, as does a face without
// flow area or width.
void REAERATION_COEFFICIENT(Model& m);

// Kinetic rate (g/m^3/s) of the surface cell gained by reaeration towards
// saturation: (saturation - oxygen) x reaeration x surface width / area.
double surface_reaeration_rate(double saturation, double oxygen, double reaeration, double width,
                               double surface_area);

}  // namespace zv
