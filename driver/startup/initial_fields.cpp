#include "driver/startup/initial_fields.h"

#include <algorithm>
#include <string>
#include <vector>

#include "driver/core/fatal.h"
#include "driver/core/record_layout.h"
#include "driver/state/branch_sweep.h"
#include "driver/state/model.h"
#include "driver/step/saved_state.h"
#include "hydraulics/water_density_model.h"
#include "inputs/calendar.h"
#include "inputs/input_series.h"
#include "inputs/input_series_records.h"

namespace zv {

namespace {

// A block of a profile file: two lines skipped, then nine values a line
// after eight ignored columns. A block of no values still takes three lines.
constexpr std::string_view kProfileBlock = "(//(8X,9F8.0))";
constexpr double kInitialEddyViscosity = 1.4e-6;

// Reads the values of one block into the `count` consecutive elements from
// `first`; a failure names the file, its unit and the block it was for.
void read_block(FileUnits& units, std::int32_t unit, double* first, std::int32_t count,
                const std::string& what) {
    try {
        if (count > 0)
            io::read(units, unit, kProfileBlock,
                     {io::ref_run(*first, static_cast<std::size_t>(count))});
        else
            io::read(units, unit, kProfileBlock, {});
    } catch (const FatalError& e) {
        throw FatalError("reading " + what + ": " + e.what(), e.status());
    }
}

// Refuses a temperature of the block just read that no water can have: value
// k (from 0) of `count` stood on line first + k / 9 of the block's data
// lines, in columns 8 (k % 9) + 9 to 8 (k % 9) + 16.
void check_temperature_block(FileUnits& units, std::int32_t unit, const double* first, std::int32_t count,
                             const std::string& what) {
    const UnitFile& f = units.get(unit);
    const long line = f.record_number() - (count - 1) / 9;
    for (std::int32_t k = 0; k < count; ++k) {
        if (input_series::plausible_temperature(first[k])) continue;
        try {
            io::refuse_field(f, line + k / 9, 8 * (k % 9) + 9, 8, input_series::kTemperatureExpected, first[k]);
        } catch (const FatalError& e) {
            throw FatalError("reading " + what + ": " + e.what(), e.status());
        }
    }
}

void open_profile_file(FileUnits& units, std::int32_t unit, const Text<72>& name,
                       const std::string& what) {
    units.open(unit, file_name(name.view()), OpenStatus::Old);
    try {
        io::read_free(units, unit, {});
    } catch (const FatalError& e) {
        throw FatalError("reading the first line of " + what + ": " + e.what(), e.status());
    }
}

std::string vertical_file_of(std::int32_t jw) {
    return "the vertical-profile file of waterbody " + std::to_string(jw);
}
std::string longitudinal_file_of(std::int32_t jw) {
    return "the longitudinal-profile file of waterbody " + std::to_string(jw);
}

// The whole vertical-profile file of waterbody jw: blocks of layers KT to
// the waterbody's bottom layer.
void read_vertical_profiles(Model& m, std::int32_t jw, std::int32_t kt) {
    InitialConditions& in = m.init;
    const std::int32_t unit = m.out.VERTICAL_PROFILE_UNITS(jw);
    const std::string file = vertical_file_of(jw);
    open_profile_file(m.units, unit, m.bnd.VERTICAL_PROFILE_FILE(jw), file);
    const std::int32_t count = m.grid.WB_BOTTOM_LAYER(jw) - kt + 1;
    const auto at = [&](auto& array, auto... rest) -> double* {
        return count > 0 ? &array(kt, rest...) : nullptr;
    };

    if (in.WB_VERTICAL_TEMPERATURE(jw)) {
        read_block(m.units, unit, at(in.WB_VERTICAL_PROFILE, jw), count, file + ", temperature block");
        check_temperature_block(m.units, unit, at(in.WB_VERTICAL_PROFILE, jw), count, file + ", temperature block");
    }
    if (!m.opt.CONSTITUENTS_ON) return;
    for (std::int32_t jc = 1; jc <= m.dim.NCONSTITUENT; ++jc)
        if (in.CONST_VERTICAL(jc, jw))
            read_block(m.units, unit, at(in.CONST_VERTICAL_PROFILE, jc, jw), count,
                       file + ", block of constituent " + std::to_string(jc));
    for (std::int32_t je = 1; je <= m.dim.NEPIPHYTON; ++je)
        if (in.EPI_VERTICAL(jw, je))
            read_block(m.units, unit, at(in.EPI_VERTICAL_PROFILE, jw, je), count,
                       file + ", block of epiphyton group " + std::to_string(je));
    if (in.SED_VERTICAL(jw))
        read_block(m.units, unit, at(in.SED_VERTICAL_PROFILE, jw), count,
                   file + ", sediment block");
}

// One segment's block of the longitudinal-profile file: layers KT to the
// segment's bottom layer.
void read_segment_block(FileUnits& units, const Model& m, std::int32_t jw, std::int32_t kt,
                        std::int32_t i, double* first_at_kt, const std::string& what) {
    const std::int32_t count = m.grid.BOTTOM_LAYER(i) - kt + 1;
    read_block(units, m.out.LONGITUDINAL_PROFILE_UNITS(jw), count > 0 ? first_at_kt : nullptr,
               count,
               longitudinal_file_of(jw) + ", " + what + " block of segment " + std::to_string(i));
}

// Epiphyton per unit of cell volume from the value per unit of colonised
// surface: times the colonised perimeter of the cell (its two side walls and
// the part of its floor that the layer below does not cover) over its
// cross-section.
double per_volume_factor(const Model& m, std::int32_t jw, std::int32_t kt, std::int32_t k,
                         std::int32_t i) {
    const Grid& g = m.grid;
    const std::int32_t kb = g.BOTTOM_LAYER(i);
    const double hs = g.SURFACE_THICKNESS_OLD(i);
    if (k == kt) {
        const double wall = 2.0 * hs + g.CELL_WIDTH(g.SEG_SURFACE_LAYER(i), i);
        const double p = g.ONE_LAYER(i) ? wall : wall - g.CELL_WIDTH(kt + 1, i);
        return p / g.SURFACE_AREA(i);
    }
    const double h = g.LAYER_THICKNESS(k, jw);
    const double p = k < kb ? 2.0 * h + g.CELL_WIDTH(k, i) - g.CELL_WIDTH(k + 1, i)
                            : 2.0 * h + g.CELL_WIDTH(k, i);
    return p / g.CELL_AREA(k, i);
}

// The fields below walk the branches of waterbody jw on their own indices,
// inside the waterbody sweep of INITIAL_PROFILES (CUR_WB = jw, KT = kt).
void fill_temperature(Model& m, std::int32_t jw, std::int32_t kt) {
    const Grid& g = m.grid;
    const InitialConditions& in = m.init;
    HeatExchange& h = m.heat;
    for (std::int32_t jb = g.WB_FIRST_BRANCH(jw); jb <= g.WB_LAST_BRANCH(jw); ++jb)
        for (std::int32_t i = g.CUS(jb); i <= g.BR_LAST_SEG(jb); ++i) {
            if (in.WB_LONGITUDINAL_TEMPERATURE(jw)) {
                read_segment_block(m.units, m, jw, kt, i, &h.T2(kt, i), "temperature");
                check_temperature_block(m.units, m.out.LONGITUDINAL_PROFILE_UNITS(jw), &h.T2(kt, i),
                                        g.BOTTOM_LAYER(i) - kt + 1,
                                        longitudinal_file_of(jw) + ", temperature block of segment " +
                                            std::to_string(i));
            }
            for (std::int32_t k = kt; k <= g.BOTTOM_LAYER(i); ++k) {
                if (in.WB_UNIFORM_TEMPERATURE(jw)) h.T2(k, i) = in.WB_INITIAL_TEMPERATURE(jw);
                if (in.WB_VERTICAL_TEMPERATURE(jw)) h.T2(k, i) = in.WB_VERTICAL_PROFILE(k, jw);
                m.hyd.T_HEAT(k, i) = h.T2(k, i);
            }
        }
}

void fill_constituents(Model& m, std::int32_t jw, std::int32_t kt) {
    const Grid& g = m.grid;
    const InitialConditions& in = m.init;
    Constituents& c = m.con;
    for (std::int32_t j = 1; j <= c.N_ACTIVE; ++j) {
        const std::int32_t jc = c.ACTIVE_INDEX(j);
        for (std::int32_t jb = g.WB_FIRST_BRANCH(jw); jb <= g.WB_LAST_BRANCH(jw); ++jb)
            for (std::int32_t i = g.CUS(jb); i <= g.BR_LAST_SEG(jb); ++i) {
                if (in.CONST_LONGITUDINAL(jc, jw))
                    read_segment_block(m.units, m, jw, kt, i, &c.CONC(kt, i, jc),
                                       "constituent " + std::to_string(jc));
                for (std::int32_t k = kt; k <= g.BOTTOM_LAYER(i); ++k) {
                    if (in.CONST_UNIFORM(jc, jw)) c.CONC(k, i, jc) = in.CONST_INITIAL(jc, jw);
                    if (in.CONST_VERTICAL(jc, jw))
                        c.CONC(k, i, jc) = in.CONST_VERTICAL_PROFILE(k, jc, jw);
                    c.CONC_A(k, i, jc) = c.CONC_B(k, i, jc) = c.CONC(k, i, jc);
                }
            }
    }
}

void fill_epiphyton(Model& m, std::int32_t jw, std::int32_t kt) {
    const Grid& g = m.grid;
    const InitialConditions& in = m.init;
    Constituents& c = m.con;
    for (std::int32_t jb = g.WB_FIRST_BRANCH(jw); jb <= g.WB_LAST_BRANCH(jw); ++jb)
        for (std::int32_t je = 1; je <= m.dim.NEPIPHYTON; ++je) {
            if (!m.opt.EPIPHYTON_ON(jw, je)) continue;
            const bool longitudinal = in.EPI_LONGITUDINAL(jw, je);
            const bool uniform = in.EPI_UNIFORM(jw, je);
            const bool vertical = in.EPI_VERTICAL(jw, je);
            for (std::int32_t i = g.CUS(jb); i <= g.BR_LAST_SEG(jb); ++i) {
                if (longitudinal)
                    read_segment_block(m.units, m, jw, kt, i, &c.EPI_AREA(kt, i, je),
                                       "epiphyton group " + std::to_string(je));
                for (std::int32_t k = kt; k <= g.BOTTOM_LAYER(i); ++k) {
                    if (uniform) c.EPI_AREA(k, i, je) = in.EPI_INITIAL(jw, je);
                    if (vertical) c.EPI_AREA(k, i, je) = in.EPI_VERTICAL_PROFILE(k, jw, je);
                    if (longitudinal || uniform || vertical)
                        c.EPIPHYTON(k, i, je) =
                            c.EPI_AREA(k, i, je) * per_volume_factor(m, jw, kt, k, i);
                }
            }
        }
}

// Sediment per unit of cell volume: the given values divided by the cell
// thickness, and the whole field of the waterbody scaled by its factor.
void fill_sediment(Model& m, std::int32_t jw, std::int32_t kt) {
    const Grid& g = m.grid;
    const InitialConditions& in = m.init;
    View<double, 2> sed = m.con.SEDIMENT;
    for (std::int32_t jb = g.WB_FIRST_BRANCH(jw); jb <= g.WB_LAST_BRANCH(jw); ++jb) {
        if (!m.opt.SEDIMENT_ON(jw)) continue;
        for (std::int32_t i = g.CUS(jb); i <= g.BR_LAST_SEG(jb); ++i) {
            if (in.SED_LONGITUDINAL(jw))
                read_segment_block(m.units, m, jw, kt, i, &sed(kt, i), "sediment");
            const std::int32_t kb = g.BOTTOM_LAYER(i);
            for (std::int32_t k = kt; k <= kb; ++k) {
                if (in.SED_UNIFORM(jw)) sed(k, i) = in.SED_INITIAL(jw);
                if (in.SED_VERTICAL(jw)) sed(k, i) = in.SED_VERTICAL_PROFILE(k, jw);
            }
            if (kt <= kb) sed(kt, i) /= g.SURFACE_THICKNESS_OLD(i);
            for (std::int32_t k = kt + 1; k <= kb; ++k) sed(k, i) /= g.LAYER_THICKNESS(k, jw);
        }
    }
    const std::int32_t first = g.BR_FIRST_SEG(g.WB_FIRST_BRANCH(jw));
    const std::int32_t last = g.BR_LAST_SEG(g.WB_LAST_BRANCH(jw));
    const double factor = m.kin.CR169_6(jw);
    for (std::int32_t i = first; i <= last; ++i)
        for (std::int32_t k = 1; k <= m.dim.NLAYER; ++k) sed(k, i) *= factor;
}

// Energy and mass at the start of a fresh run, the initial ice and the
// eddy viscosity of the interfaces between segments.
void fill_accounts_ice_viscosity(Model& m, std::int32_t jw, std::int32_t kt) {
    const Grid& g = m.grid;
    const Constituents& c = m.con;
    Balances& bal = m.bal;
    for (std::int32_t jb = g.WB_FIRST_BRANCH(jw); jb <= g.WB_LAST_BRANCH(jw); ++jb) {
        const std::int32_t ds = g.BR_LAST_SEG(jb);
        for (std::int32_t i = g.CUS(jb); i <= ds; ++i) {
            const std::int32_t kb = g.BOTTOM_LAYER(i);
            const auto volume = [&](std::int32_t k) {
                return k == kt ? g.SEG_LENGTH(i) * g.SURFACE_AREA(i)
                               : g.SEG_LENGTH(i) * g.CELL_AREA(k, i);
            };
            if (m.opt.ENERGY_BALANCE_ON(jw)) {
                double sum = 0.0;
                for (std::int32_t k = kt; k <= kb; ++k) sum += m.hyd.T_HEAT(k, i) * volume(k);
                bal.BR_INITIAL_ENERGY(jb) += sum;
            }
            for (std::int32_t j = 1; j <= c.N_ACTIVE; ++j) {
                const std::int32_t jc = c.ACTIVE_INDEX(j);
                double sum = 0.0;
                for (std::int32_t k = kt; k <= kb; ++k) sum += c.CONC(k, i, jc) * volume(k);
                bal.CMBRT(jc, jb) += sum;
            }
        }

        if (m.opt.ICE_ON(jw))
            for (std::int32_t i = g.BR_FIRST_SEG(jb); i <= ds; ++i) {
                m.heat.ICETH(i) = m.init.WB_INITIAL_ICE(jw);
                m.heat.ICE_COVER(i) = m.heat.ICETH(i) > 0.0;
            }

        const std::int32_t from = g.UP_HEAD_BOUNDARY(jb) ? g.CUS(jb) - 1 : g.CUS(jb);
        const std::int32_t to = g.DOWN_HEAD_BOUNDARY(jb) ? ds : ds - 1;
        for (std::int32_t i = from; i <= to; ++i)
            for (std::int32_t k = kt; k <= g.BOTTOM_LAYER_MIN(i) - 1; ++k)
                m.hyd.EDDY_VISCOSITY(k, i) = g.INTERNAL_WEIR_CELL(k, i) ? 0.0 : kInitialEddyViscosity;
    }
}

// Suspended-solids total, density and horizontal diffusivity of a fresh
// run. CUR_WB is jw, so that the density takes the
// terms of the waterbody. A continued run keeps the density and the solids
// total of its restart file: the outlet structures and the sources of the
// first step read the density that the step before the restart left, which
// a density of the restart-time temperatures would not reproduce; and the
// face diffusivities, which the layer changes set row by row.
void derive_cell_values(Model& m, std::int32_t jw, std::int32_t kt) {
    const Grid& g = m.grid;
    Constituents& c = m.con;
    Hydrodynamics& h = m.hyd;
    for (std::int32_t jb = g.WB_FIRST_BRANCH(jw); jb <= g.WB_LAST_BRANCH(jw); ++jb) {
        const std::int32_t ds = g.BR_LAST_SEG(jb);
        for (std::int32_t i = g.CUS(jb); i <= ds; ++i)
            for (std::int32_t k = kt; k <= g.BOTTOM_LAYER(i); ++k) {
                if (m.run.RESTART_IN) continue;
                for (std::int32_t js = 1; js <= m.dim.NSOLIDS; ++js) c.TISS(k, i) += c.SS(k, i, js);
                h.RHO(k, i) = WATER_DENSITY(m, h.T_HEAT(k, i), std::max(c.TDS(k, i), 0.0),
                                            std::max(c.TISS(k, i), 0.0));
            }
        if (m.run.RESTART_IN) continue;  // the face diffusivities come from the restart file
        for (std::int32_t i = g.CUS(jb); i <= ds - 1; ++i)
            for (std::int32_t k = kt; k <= g.BOTTOM_LAYER_MIN(i); ++k)
                h.HORIZ_DIFFUSIVITY_FACE(k, i) =
                    g.INTERNAL_WEIR_CELL(k, i) ? 0.0 : m.opt.HORIZ_DIFFUSIVITY(jw);
    }
}

}  // namespace

void set_stepping_start_values(Model& m) {
    RunControl& r = m.run;
    const std::int32_t j = r.DLT_DATE_INDEX;
    if (j < 1 || j > r.STEP_MAX.extent(1))
        fatal("internal error: the step interval " + std::to_string(j) +
              " is not one of the 1.." + std::to_string(r.STEP_MAX.extent(1)) +
              " intervals of the step lists");
    r.NEXT_INPUT_DAY = r.JDAY;
    r.NEXT_WHOLE_DAY = m.cal.DAY_COUNT + 1;
    r.STEP_LIMIT = r.STEP_MAX(j) / r.STEP_FRACTION(j);
}

void INITIAL_PROFILES(Model& m) {
    const InitialConditions& in = m.init;
    for_each_waterbody(m, [&](std::int32_t jw) {
        const std::int32_t kt = m.run.KT;
        if (in.WB_VERTICAL_FILE_NEEDED(jw)) read_vertical_profiles(m, jw, kt);
        if (in.WB_LONGITUDINAL_FILE_NEEDED(jw))
            open_profile_file(m.units, m.out.LONGITUDINAL_PROFILE_UNITS(jw),
                              m.bnd.LONGITUDINAL_PROFILE_FILE(jw), longitudinal_file_of(jw));
        if (!m.run.RESTART_IN) {
            fill_temperature(m, jw, kt);
            fill_constituents(m, jw, kt);
            fill_epiphyton(m, jw, kt);
            fill_sediment(m, jw, kt);
            fill_accounts_ice_viscosity(m, jw, kt);
        }
        derive_cell_values(m, jw, kt);
        if (in.WB_VERTICAL_FILE_NEEDED(jw)) m.units.close(m.out.VERTICAL_PROFILE_UNITS(jw));
        if (in.WB_LONGITUDINAL_FILE_NEEDED(jw)) m.units.close(m.out.LONGITUDINAL_PROFILE_UNITS(jw));
    });
}

namespace {

// A continued run brings its time-varying inputs to where the saving run
// had them. Most series are read up to the model day whenever one of them
// comes due; the first pass of every run reads them all. The wind
// sheltering and the coefficient series of each waterbody take no part in
// the next input day, and move on only when another series comes due: in
// the saving run they may stand behind the model day. So the others are
// read up to the model day here, these two only up to the record the saving
// run had read ahead, and the first pass reads the inputs when the saving
// run's next pass would have.
void position_continued_inputs(Model& m) {
    using input_series::RecordNeed;
    RunControl& r = m.run;
    InputSeriesStorage& s = m.inputs;
    const std::int32_t nw = m.dim.NWBODY;
    constexpr double never = input_series::kNoFurtherRecord;

    // The others up to JDAY, these two held back.
    const double shelter_day = s.WIND_SHELTER_NEXT_DAY;
    std::vector<double> series_day(static_cast<std::size_t>(nw) + 1, never);
    s.WIND_SHELTER_NEXT_DAY = never;
    for (std::int32_t jw = 1; jw <= nw; ++jw) {
        series_day[static_cast<std::size_t>(jw)] = s.WB_SERIES_NEXT_DAY(jw);
        s.WB_SERIES_NEXT_DAY(jw) = never;
    }
    double next_input_day = 0.0;
    ADVANCE_INPUT_SERIES(m, next_input_day);
    s.WIND_SHELTER_NEXT_DAY = shelter_day;
    for (std::int32_t jw = 1; jw <= nw; ++jw) s.WB_SERIES_NEXT_DAY(jw) = series_day[static_cast<std::size_t>(jw)];

    // These two up to the record that the saving run had read ahead.
    while (s.WIND_SHELTER_NEXT_DAY < r.RESTART_SHELTER_DAY) {
        std::copy(s.WIND_SHELTER_NEXT.begin(), s.WIND_SHELTER_NEXT.end(), m.bnd.WIND_SHELTER.begin());
        input_series::read_wind_shelter_record(m, RecordNeed::Later);
    }
    for (std::int32_t jw = 1; jw <= nw; ++jw) {
        if (!m.opt.WB_SERIES_ON(jw)) continue;
        while (s.WB_SERIES_NEXT_DAY(jw) < r.RESTART_SERIES_DAY(jw)) {
            s.WB_SERIES_OLD_DAY(jw) = s.WB_SERIES_NEXT_DAY(jw);
            m.kin.EXT_WATER(jw) = s.WB_SERIES_OLD(jw) = s.WB_SERIES_NEXT(jw);
            input_series::read_one_value(m, s.WB_SERIES_UNIT(jw), RecordNeed::Later, s.WB_SERIES_NEXT_DAY(jw),
                                         s.WB_SERIES_NEXT(jw));
        }
    }
    r.NEXT_INPUT_DAY = r.RESTART_NEXT_INPUT_DAY;
}

}  // namespace

void SAVE_STATE_AND_OPEN_INPUTS(Model& m) {
    save_step_state(m);
    GREGORIAN_DATE(m.cal);
    OPEN_INPUT_SERIES(m);
    if (m.run.RESTART_IN) position_continued_inputs(m);
}

}  // namespace zv
