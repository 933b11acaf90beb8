#include "hydraulics/culvert_driver.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "driver/core/fatal.h"
#include "driver/core/record_layout.h"
#include "driver/state/model.h"
#include "hydraulics/culvert_numerics.h"

namespace zv {

namespace {

constexpr double kCriticalLowEnd = 1e-7;
constexpr double kCriticalTolerance = 0.001;

double reach_length(const CulvertBarrel& b) { return b.length / ((CULVERT_SYSTEM_SIZE - 1) * 0.5); }

// Water-surface elevation of segment s in waterbody wb on branch br.
double surface(const Model& m, std::int32_t s, std::int32_t br, std::int32_t wb) {
    const Grid& g = m.grid;
    return g.LAYER_ELEVATION(g.KTWB(wb), s) - m.hyd.Z(s) * g.BR_SLOPE_FACTOR(br);
}

// EL_UP at the centre of the upstream segment (at its downstream face under
// "    DOWN"); EL_DOWN at the centre of the downstream segment, at its
// upstream face when it is the first of its branch, or the free outfall.
void end_levels(const Model& m, std::int32_t c, double& el_up, double& el_down) {
    const Grid& g = m.grid;
    const HydraulicElements& e = m.elem;
    std::int32_t s = e.PIPE_SEG_UP(c), br = e.PIPE_BR_UP(c);
    el_up = surface(m, s, br, e.PIPE_WB_UP(c));
    if (!e.PIPE_CENTRE_LEVEL(c)) el_up -= g.BR_SLOPE_DROP(br) * g.SEG_LENGTH(s) * 0.5;
    s = e.PIPE_SEG_DOWN(c);
    if (s == 0) {
        el_down = free_outfall_level(e.PIPE_INVERT_DOWN(c));
        return;
    }
    br = e.PIPE_BR_DOWN(c);
    el_down = surface(m, s, br, e.PIPE_WB_DOWN(c));
    if (s == g.BR_FIRST_SEG(br)) el_down += g.BR_SLOPE_DROP(br) * g.SEG_LENGTH(s) * 0.5;
}

[[noreturn]] void runaway_substeps(std::int32_t c, double jday, double speed) {
    fatal(io::format("(A,I0,A,F0.3,A,E12.4,A)",
                     {io::val("Culvert "), io::val(c), io::val(" on day "), io::val(jday),
                      io::val(": barrel speed "), io::val(speed),
                      io::val(" m/s gives no usable sub-step; the culvert's inputs make its flow meaningless")}));
}

}  // namespace

bool culvert_can_flow(const CulvertBarrel& b, double el_up, double el_down) {
    if (b.diameter == 0.0) return false;
    const double top = std::max(b.invert_up, b.invert_down) + kCulvertOverflowMargin;
    if (el_up <= top && el_down <= top) return false;
    const double depth = el_up > el_down ? el_up - b.invert_up : el_down - b.invert_down;
    return !(depth < kCulvertLeastDepth);
}

double free_outfall_level(double invert_down) { return std::min(kCulvertFreeOutfall, invert_down); }

double controlled_critical_depth(double flow, double diameter) {
    return std::min(CULVERT_CRITICAL_DEPTH(flow, diameter), diameter);
}

EndControl culvert_end_control(const CulvertBarrel& b, double el_up, double el_down, double flow) {
    EndControl ec;
    ec.up = el_up;
    ec.down = el_down;
    ec.at_down = el_up > el_down;
    const double d = b.diameter;
    if (el_up >= b.invert_up + d && el_down >= b.invert_down + d) return ec;
    const double yt = ec.at_down ? el_down - b.invert_down : el_up - b.invert_up;
    double x1 = kCriticalLowEnd * d, x2 = d;
    const double q = std::fabs(flow);
    const double yc = std::min(
        BRACKET_AND_FIND_ROOT([&](double y) { return CRITICAL_FLOW_RESIDUAL(y, q, d); }, x1, x2, kCriticalTolerance),
        d);
    if (yt > yc) return ec;
    ec.critical = true;
    if (ec.at_down)
        ec.down = b.invert_down + yc;
    else
        ec.up = b.invert_up + yc;
    return ec;
}

double culvert_substep(std::int32_t nit, double carried, double dx, double speed, double rest) {
    if (nit == 0) return carried;
    if (speed == 0.0) return rest;
    const double dt = CULVERT_COURANT * dx / speed;
    if (dt > rest) return rest;
    if (2.0 * dt > rest) return rest / 2.0;
    return dt;
}

// Each culvert's flow is the time mean of its sub-step flows, sum(dt q) / DLT,
// so the volume the step moves through the barrel is the volume the barrel
// solution passed. The sub-step keeps the barrel's Courant number at 0.8;
// on the first step of a run the speeds are not known and ten equal
// sub-steps are taken.
void CULVERT_FLOWS(Model& m, std::int32_t nit, double jday) {
    HydraulicElements& e = m.elem;
    CulvertArrays& s = m.culvert;
    const double dlt = m.run.DLT;
    double dt = kCulvertFirstStepFraction * dlt;
    for (std::int32_t c = 1; c <= m.dim.NFAMP; ++c) {
        s.CULVERT_DIAMETER = e.PIPE_DIAMETER(c);
        s.CULVERT_LENGTH = e.PIPE_LENGTH(c);
        s.CULVERT_MANNING = e.PIPE_MANNING(c);
        s.CULVERT_LOSS = e.PIPE_LOSS(c);
        s.CULVERT_INVERT_UP = e.PIPE_INVERT_UP(c);
        s.CULVERT_INVERT_DOWN = e.PIPE_INVERT_DOWN(c);
        const CulvertBarrel b{s.CULVERT_DIAMETER,    s.CULVERT_LENGTH,  s.CULVERT_INVERT_UP,
                              s.CULVERT_INVERT_DOWN, s.CULVERT_MANNING, s.CULVERT_LOSS};
        const double dx = reach_length(b);
        double el_up = 0.0, el_down = 0.0;
        end_levels(m, c, el_up, el_down);

        double& flow = e.CULVERT_FLOW(c);
        if (!culvert_can_flow(b, el_up, el_down)) {
            flow = 0.0;
            s.CULVERT_DRY(c) = true;
        } else {
            if (std::fabs(e.CULVERT_LAST_FLOW(c)) < kCulvertLeastFlow) e.CULVERT_LAST_FLOW(c) = kCulvertLeastFlow;
            EndControl ec = culvert_end_control(b, el_up, el_down, e.CULVERT_LAST_FLOW(c));
            double t = 0.0, volume = 0.0;
            std::int32_t count = 0;
            do {
                const double speed = s.CULVERT_MAX_SPEED(c);
                if (nit != 0 && !std::isfinite(speed)) runaway_substeps(c, jday, speed);
                dt = culvert_substep(nit, dt, dx, speed, dlt - t);
                if (++count > kCulvertMaxSubsteps) runaway_substeps(c, jday, speed);
                CULVERT_UNSTEADY_STEP(m, ec.up, ec.down, flow, c, dt, jday);
                if (ec.critical) {
                    const double yc = controlled_critical_depth(std::fabs(flow), b.diameter);
                    if (ec.at_down)
                        ec.down = b.invert_down + yc;
                    else
                        ec.up = b.invert_up + yc;
                }
                volume += dt * flow;
                t += dt;
            } while (t < dlt - kCulvertEndTolerance);
            flow = volume / dlt;
            // A free outfall takes water out of the model and gives none back.
            if (e.PIPE_SEG_DOWN(c) == 0) flow = std::max(flow, 0.0);
        }
        e.CULVERT_LAST_FLOW(c) = flow;
        if (flow == 0.0) s.CULVERT_DRY(c) = true;
    }
}

}  // namespace zv
