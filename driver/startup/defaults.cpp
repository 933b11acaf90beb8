#include "driver/startup/defaults.h"

#include "driver/state/model.h"

namespace zv {

namespace {

template <class... A>
void zero(A&... arrays) {
    (arrays.fill({}), ...);
}

template <class... A>
void set_false(A&... arrays) {
    (arrays.fill(false), ...);
}

// Group 1: every run.
void zero_every_run(Model& m) {
    Grid& g = m.grid;
    Hydrodynamics& h = m.hyd;
    Boundaries& b = m.bnd;
    Constituents& c = m.con;
    HydraulicElements& e = m.elem;
    Outputs& o = m.out;

    // Index arrays and lists that the grid, link and active-list set-up fill.
    zero(g.BOTTOM_LAYER, g.WB_BOTTOM_LAYER, o.SNAPSHOT_MAX_BOTTOM, o.DERIVED_COUNT, b.KQIN_TOP,
         b.KQIN_BOTTOM);
    zero(b.CIN_COUNT, b.CDT_COUNT, b.CPR_COUNT, b.CIN_LIST, b.CDT_LIST, b.CPR_LIST, b.CTR_COUNT,
         b.CTR_LIST);
    c.N_ACTIVE = 0;

    // The culvert flow of the pass. The barrel tables are zeroed on a fresh
    // run only: a continued run has them from the restart file.
    zero(e.CULVERT_FLOW);

    // Current values of the time-varying inputs and of the surface exchange.
    zero(b.QIN, b.TIN, b.CIN, b.QDTR, b.TDTR, b.TTR, b.CTR, b.SRON, m.heat.CSHE, m.heat.ET, b.EV);

    // Per-cell work fields.
    zero(g.LAYER_ELEVATION, h.VERT_DIFFUSIVITY, m.heat.HEAT_SOURCE, h.CELL_SOURCE_FLOW, g.HEIGHT_ABOVE_BED,
         h.DOWN_HEAD_FLOW);
    zero(h.VERT_DIFFUSIVITY_CAPPED);
    zero(h.HEAD_LBR_5, h.HEAD_LBR_7, h.HEAD_LCBR_1, h.HEAD_LCBR_3, h.JUNCTION_SIDE_FLOW,
         h.JUNCTION_MOMENTUM, m.head_interface.UP_HEAD_LINKED_FLOW,
         m.head_interface.DOWN_HEAD_LINKED_FLOW);
    zero(h.QC);

    zero(c.FLUX_SELECTED_COUNT);
    zero(h.FETCH, g.FETCH_FROM_UP, g.FETCH_FROM_DOWN);
    zero(h.SURFACE_LOWER, h.SURFACE_DIAGONAL, h.SURFACE_UPPER, h.SURFACE_RHS, h.FACE_FORCING,
         h.FACE_AREA_OVER_DENSITY, o.PROFILE_COUNT);

    // Scalars: the grid maxima and what the step, the heat pass and the
    // listings carry from step to step.
    g.MAX_LAYER_HEIGHT = 0.0;
    g.MAX_LAYER_HEIGHT_SQ = 0.0;
    g.MAX_SEG_LENGTH = 0.0;
    m.run.STEP_COUNTS_MAX = 0;
    m.run.DLT_TAKEN = 0.0;
    m.heat.EQUATION_OF_TIME = 0.0;
    o.PAGE_LINES = 0;
    o.FLUX_LINE_COUNT = 0;
    o.PROFILE_TIME_COUNT = 0;

    if (!m.run.RESTART_IN) {  // else from the restart file
        m.run.KLOC = 1;
        m.run.ILOC = 1;
    }
}

// Group 2: a fresh run only; a continued run keeps what the restart file gave.
void zero_fresh_run(Model& m) {
    Hydrodynamics& h = m.hyd;
    Constituents& c = m.con;
    Balances& bal = m.bal;
    HydraulicElements& e = m.elem;

    zero(m.heat.T2, c.CONC, c.CONC_A, c.CONC_B, c.DERIVED, c.KFLUX, c.KFLUX_RATE, h.Z);
    // Restore copies of the last accepted step.
    zero(h.Z_SAVED, h.U_SAVED, h.W_SAVED, h.EDDY_VISCOSITY_SAVED, h.SEG_SURFACE_LAYER_SAVED,
         h.SURFACE_WIDTH_SAVED, h.SURFACE_CENTRE_DIST_SAVED, h.SURFACE_FACE_THICKNESS_SAVED);
    zero(e.CULVERT_LAST_FLOW_SAVED, e.CULVERT_LAST_SUBSTEP_SAVED, e.CULVERT_DEPTH_SAVED,
         e.CULVERT_DEPTH_OLD_SAVED, e.CULVERT_VELOCITY_SAVED, e.CULVERT_VELOCITY_OLD_SAVED);
    // The culvert tables (CULVERT_LAST_FLOW keeps the start value that the
    // culvert storage gave it), the sediment and the derived fields, the
    // inorganic solids total among them; a continued run reads them.
    zero(e.CULVERT_DEPTH, e.CULVERT_DEPTH_OLD, e.CULVERT_VELOCITY, e.CULVERT_VELOCITY_OLD,
         e.CULVERT_LAST_SUBSTEP);
    zero(c.SEDIMENT, c.TISS);
    zero(m.hyd.HORIZ_DIFFUSIVITY_FACE, m.hyd.HORIZ_FLUX, c.CONC_SOURCE, c.CONC_SOURCE_B);
    // Balance sums.
    zero(bal.VOLEV, bal.VB_PRECIPITATION, bal.VB_TRIBUTARY, bal.VB_DISTRIBUTED, bal.VB_WITHDRAWAL,
         bal.VB_INFLOW, bal.VB_OUTFLOW, bal.VB_UP_HEAD, bal.VB_DOWN_HEAD, bal.VOLSBR, bal.VOLTBR);
    zero(bal.EB_EVAPORATION, bal.EB_PRECIPITATION, bal.EB_TRIBUTARY, bal.EB_DISTRIBUTED,
         bal.EB_WITHDRAWAL, bal.EB_UP_HEAD, bal.EB_DOWN_HEAD, bal.EB_INFLOW, bal.EB_OUTFLOW,
         bal.EB_SURFACE, bal.EB_SEDIMENT, bal.EB_ICE);
    zero(bal.ESBR, bal.ETBR, bal.BR_INITIAL_ENERGY, bal.CMBRT, bal.VOLSR, bal.VOLTR);
    // What crossed the internal heads in the last step.
    zero(h.HEAD_LBR_6, h.HEAD_LBR_8, h.HEAD_LCBR_2, h.HEAD_LCBR_4, h.UP_HEAD_VOLUME,
         h.DOWN_HEAD_VOLUME);
    zero(c.EPI_RATE, h.UP_HEAD_FLOW, m.bnd.QIN_INPUT, m.bnd.TIN_INPUT, m.bnd.CIN_INPUT);

    m.run.KLIM = 1;
    m.run.ILIM = 1;
    m.grid.KTWB.fill(2);
}

// Group 3: defaults of every run.
void set_defaults(Model& m) {
    Grid& g = m.grid;
    Constituents& c = m.con;
    Outputs& o = m.out;
    Boundaries& b = m.bnd;

    if (!m.run.RESTART_IN) m.heat.OPEN_WATER.fill(1.0);  // a continued run has it from its file
    g.MIN_LAYER_HEIGHT = 1.0e10;
    g.MIN_SEG_LENGTH = 1.0e10;
    g.LOWEST_SURFACE.fill(-1000.0);
    zero(o.CELL_TEXT, o.LIMIT_TEXT, o.SPREADSHEET_CELLS);
    for (Text<8>& t : c.CONST_SHORT) t = right_justified(t);
    for (Text<8>& t : c.DERIVED_SHORT) t = right_justified(t);
    if (m.run.TITLE_LINES.extent(1) >= NTITLE_LINES) m.run.TITLE_LINES(NTITLE_LINES) = Text<72>();

    if (!m.opt.CONSTITUENTS_ON) {
        m.dim.NALGAE = 0;
        m.dim.NEPIPHYTON = 0;
        m.dim.NSOLIDS = 0;
        m.dim.NCBOD = 0;
    }

    // The inflow and outflow points of the control file, before any pass
    // appends the points of the hydraulic elements after them.
    b.NINFLOW_ACTIVE = m.dim.NTRIBUTARY;
    b.NOUTFLOW_ACTIVE = m.dim.NWITHDRAWAL;

    o.FLUX_PAGE_NEW = true;
    if (!m.run.RESTART_IN) m.run.VOLUME_WARNING_PENDING = true;  // else from the restart file
    if (!m.run.RESTART_IN) m.run.SEASON_FLAG = false;
    m.run.RUN_FINISHED = false;
    m.opt.RATES_DUE = false;

    if (!m.run.RESTART_IN) set_false(m.heat.ICE_COVER);
    set_false(m.opt.FLUX_ON, m.opt.FLUX_ACCUMULATION_ON, g.INTERNAL_WEIR_CELL, o.CONST_PRINT,
              o.DERIVED_PRINT, o.HYDRO_PRINT, o.ALG_LIMIT_PRINT, g.ONE_LAYER, g.UP_INTERNAL_FLOW,
              g.UP_STRUCTURE_FED, g.UP_CHAIN_LINK, b.TRANSFER_IN_FORWARD, b.TRANSFER_IN_REVERSE,
              b.DOWN_REVERSE_INFLOW, g.WB_EXTERNAL_HEAD, b.SPILLWAY_GAS_AT_WD, b.GATE_GAS_AT_WD);
    g.WB_FLAT.fill(true);
}

}  // namespace

void zero_and_default_storage(Model& m) {
    zero_every_run(m);
    if (!m.run.RESTART_IN) zero_fresh_run(m);
    set_defaults(m);
}

}  // namespace zv
