// Constants of the program: fixed counts that size model arrays and the
// physical and numerical constants shared by the subsystems.
#pragma once

#include <cstdint>

namespace zv {

inline constexpr std::int32_t NKFLUX = 73;              // kinetic fluxes
inline constexpr std::int32_t NHYDROOUT = 15;           // hydrodynamic quantities of "graph.npt"
inline constexpr std::int32_t NDERIVED = 23;            // derived constituents
inline constexpr std::int32_t NCULVERT_TABLE = 19;      // first extent of the culvert tables
inline constexpr std::int32_t CULVERT_SYSTEM_SIZE = 7;  // nodes along a culvert barrel
inline constexpr std::int32_t CULVERT_MAX_SIZE = 19;    // extent of the culvert solver's work arrays
inline constexpr std::int32_t NTOPO_ANGLES = 18;        // horizon angles of the shading table
inline constexpr std::int32_t NTITLE_LINES = 11;        // title lines 1-10 and the run header
inline constexpr std::int32_t NWB_OUTPUT_COLUMNS = 7;   // columns of WB_OUTPUT_UNITS
inline constexpr std::int32_t NSEG_OUTPUT_COLUMNS = 4;  // columns of SEG_OUTPUT_UNITS
inline constexpr std::int32_t NGROUP_RATES = 5;         // rate terms per algal or epiphyton group

inline constexpr double PI = 3.14159265359;
inline constexpr double GRAVITY = 9.81;              // m/s^2
inline constexpr double RHO_CP = 4186000.0;          // density x specific heat of water, J/m^3/degree
inline constexpr double CULVERT_COURANT = 0.8;       // Courant number of the culvert sub-steps
inline constexpr double CULVERT_END_TOLERANCE = 0.0001;  // s
inline constexpr double SECONDS_PER_DAY = 86400.0;

// File units that never come from the counter of the numbered files.
inline constexpr std::int32_t CONTROL_UNIT = 10;
inline constexpr std::int32_t RESTART_IN_UNIT = 11;
inline constexpr std::int32_t RESTART_OUT_UNIT = 31;
inline constexpr std::int32_t WARNING_UNIT = 32;
inline constexpr std::int32_t ERROR_UNIT = 33;
inline constexpr std::int32_t CULVERT_WARNING_UNIT = 391;
inline constexpr std::int32_t SURFACE_TEMPERATURE_UNIT = 990;
inline constexpr std::int32_t VOLUME_TEMPERATURE_UNIT = 991;
inline constexpr std::int32_t FLOW_TEMPERATURE_UNIT = 992;
inline constexpr std::int32_t FIRST_NUMBERED_UNIT = 40;

}  // namespace zv
