#include "hydraulics/culvert_barrel.h"

#include <cmath>
#include <string>

#include "driver/core/record_layout.h"
#include "driver/state/model.h"
#include "hydraulics/culvert_numerics.h"

namespace zv {

namespace {

constexpr std::int32_t N = CULVERT_SYSTEM_SIZE;
constexpr double kGravity = 9.81;
constexpr double kTheta = 0.55;               // weight of the new time level
constexpr double kOld = 1.0 - 0.55;           // weight of the old level
constexpr double kHalfTheta = 0.275;
constexpr double kHalfOld = (1.0 - 0.55) / 2.0;
constexpr double kFrictionExponent = 4.0 / 3.0;
constexpr char kWarningFile[] = "culvert.wrn";
constexpr char kWarningLayout[] =
    "('water levels for culvert ',I3,' on Julian Day ',F10.3,' are <= 0 - predictions have been smoothed')";

}  // namespace

BoundaryDepths barrel_boundary_depths(const CulvertBarrel& b, double el_up, double el_down) {
    const double dx = b.length / ((N - 1) * 0.5);
    const double h = dx / 2.0;
    const double s = (b.invert_up - b.invert_down) / b.length;
    const double cosb = std::cos(std::asin(s));
    BoundaryDepths y;
    y.up = cosb * (el_up - (b.invert_up + s * h));
    if (!(y.up > 0.0)) y.up = el_up - b.invert_up;
    y.down = cosb * (el_down - (b.invert_down - s * h));
    if (!(y.down > 0.0)) y.down = el_down - b.invert_down;
    return y;
}

// Nodes 1 .. 7 lie h = L/6 apart along the barrel: velocities V at the odd
// nodes (the ends of the three reaches of length dx = L/3), depths y at the
// even ones, and two virtual depth nodes 0 and 8 beyond the ends carry the
// boundary depths. With theta = 0.55 on the new level the scheme solves
//   y_t + (A/T) V_x + V y_x = 0,
//   V_t + V V_x + g cos(b) y_x + g n^2 V|V| / R^(4/3) + K V|V| / (2L) = g sin(b),
// the advection upwind by the sign of the velocity sum, every new-level
// coefficient linearised with velocities extrapolated over the last
// sub-step. The weight above one half damps the scheme's oscillations
// (it is unconditionally stable for the linearised equations); the driver
// keeps the sub-step near a Courant number of 0.8 for accuracy. Friction and
// the minor loss only take energy out. Depths that come out non-positive
// (or not finite) are replaced by the straight line between the boundary
// depths, so the section geometry never sees them.
BarrelStep culvert_barrel_step(const CulvertBarrel& b, double el_up, double el_down, double dt, CulvertColumn& c,
                               CulvertSolverStorage& w) {
    View<double, 2> a = w.MATRIX.view();
    View<double, 1> rhs = w.RHS.view();
    View<double, 1> y = w.DEPTH.view(), y_old = w.DEPTH_OLD.view();
    View<double, 1> v = w.VELOCITY.view(), v_old = w.VELOCITY_OLD.view();
    View<double, 1> vp = w.VELOCITY_PREDICTED.view(), vm = w.VELOCITY_MEAN.view();
    View<double, 1> radius = w.HYDRAULIC_RADIUS.view(), area = w.FLOW_AREA.view(), width = w.TOP_WIDTH.view();
    View<double, 1> friction = w.FRICTION.view(), profile = w.PROFILE.view();
    View<double, 1> node_flow = w.NODE_FLOW.view(), mean_area = w.MEAN_AREA.view();
    a.fill(0.0);
    for (View<double, 1>* x : {&rhs, &y, &y_old, &v, &v_old, &vp, &vm, &radius, &area, &width, &friction, &profile,
                               &node_flow, &mean_area})
        x->fill(0.0);

    const double d = b.diameter;
    const double dx = b.length / ((N - 1) * 0.5);
    const double s = (b.invert_up - b.invert_down) / b.length;
    const double angle = std::asin(s);
    const double cosb = std::cos(angle), sinb = std::sin(angle);
    const BoundaryDepths yb = barrel_boundary_depths(b, el_up, el_down);

    // Straight line from y_up at node 0 to y_dn at node N+1.
    for (std::int32_t k = 1; 2 * k < N; ++k)
        profile(2 * k) = yb.up - k * dx * cosb * (yb.up - yb.down) / (dx + b.length);

    if (c.first) {
        c.first = false;
        for (std::int32_t i = 2; i < N; i += 2) y(i) = y_old(i) = profile(i);
        c.last_substep = dt;
        w.CULVERT_WARN_OPEN_DUE = true;
    } else if (c.dry) {
        for (std::int32_t i = 2; i < N; i += 2) y(i) = y_old(i) = profile(i);
        for (std::int32_t i = 1; i <= N; i += 2) {
            v(i) = c.velocity(i);
            v_old(i) = c.velocity_old(i);
        }
        c.last_substep = dt;
    } else {
        for (std::int32_t i = 2; i < N; i += 2) {
            y(i) = c.depth(i);
            y_old(i) = c.depth_old(i);
        }
        for (std::int32_t i = 1; i <= N; i += 2) {
            v(i) = c.velocity(i);
            v_old(i) = c.velocity_old(i);
        }
    }

    auto depth_at = [&](std::int32_t i) { return i == 0 ? yb.up : (i == N + 1 ? yb.down : y(i)); };
    auto velocity_at = [&](std::int32_t i) { return i < 1 || i > N ? 0.0 : v(i); };
    auto radius_of = [&](double depth) { return CIRCLE_FLOW_AREA(depth, d) / CIRCLE_WETTED_PERIMETER(depth, d); };

    for (std::int32_t i = 1; i <= N; i += 2) radius(i) = 0.5 * (radius_of(depth_at(i + 1)) + radius_of(depth_at(i - 1)));
    for (std::int32_t i = 2; i < N; i += 2) {
        area(i) = CIRCLE_FLOW_AREA(y(i), d);
        width(i) = CIRCLE_TOP_WIDTH(y(i), d);
    }
    for (std::int32_t i = 1; i <= N; i += 2) vp(i) = v(i) + dt * (v(i) - v_old(i)) / c.last_substep;
    for (std::int32_t i = 2; i < N; i += 2) {
        vp(i) = 0.5 * (vp(i - 1) + vp(i + 1));
        vm(i) = 0.5 * (v(i - 1) + v(i + 1));
    }

    const double r = dt / dx;
    // Continuity at the depth nodes.
    for (std::int32_t i = 2; i < N; i += 2) {
        const double cc = r * area(i) / width(i);
        if (i > 2) a(i, i - 2) = -kHalfTheta * r * vp(i);
        a(i, i - 1) = -kTheta * cc;
        a(i, i) = 1.0;
        a(i, i + 1) = kTheta * cc;
        if (i < N - 1) a(i, i + 2) = kHalfTheta * r * vp(i);
        rhs(i) = y(i) - kOld * cc * (v(i + 1) - v(i - 1)) - kHalfOld * r * vm(i) * (depth_at(i + 2) - depth_at(i - 2));
        if (i == 2) rhs(i) += kHalfTheta * r * vp(2) * yb.up;
        if (i == N - 1) rhs(i) -= kHalfTheta * r * vp(N - 1) * yb.down;
    }

    // Momentum at the velocity nodes.
    double sum_v = 0.0;
    for (std::int32_t i = 1; i <= N; i += 2) sum_v += v(i);
    const bool downstream = sum_v > 0.0 || (sum_v == 0.0 && el_down < el_up);
    const double gc = kGravity * r * cosb;
    const double kl = (dt / b.length) * b.loss;
    const double sg = kGravity * dt * sinb;
    for (std::int32_t i = 1; i <= N; i += 2) {
        friction(i) = kGravity * b.manning * b.manning * dt / std::pow(radius(i), kFrictionExponent);
        const double f = friction(i);
        const double losses = kTheta * f * std::fabs(vp(i)) + kHalfTheta * kl * std::fabs(vp(i));
        double advection = 0.0;
        if (downstream) {
            if (i > 1) {
                a(i, i - 2) = -kTheta * r * vp(i);
                a(i, i - 1) = -kTheta * gc;
            }
            a(i, i) = 1.0 + kTheta * r * vp(i) + losses;
            if (i < N) a(i, i + 1) = kTheta * gc;
            advection = r * v(i) * (v(i) - velocity_at(i - 2));
        } else {
            if (i < N) {
                a(i, i + 2) = kTheta * r * vp(i);
                a(i, i + 1) = kTheta * gc;
            }
            a(i, i) = 1.0 - kTheta * r * vp(i) + losses;
            if (i > 1) a(i, i - 1) = -kTheta * gc;
            advection = r * v(i) * (velocity_at(i + 2) - v(i));
        }
        rhs(i) = v(i) - kOld * (gc * (depth_at(i + 1) - depth_at(i - 1)) + advection) -
                 kOld * f * std::fabs(v(i)) * v(i) + sg - kHalfOld * kl * v(i) * std::fabs(v(i));
        if (i == 1) rhs(i) += kTheta * gc * yb.up;
        if (i == N) rhs(i) -= kTheta * gc * yb.down;
    }

    double parity = 1.0;
    LU_DECOMPOSE(a, N, w.PIVOT.view(), parity, w.ROW_SCALE.view());
    LU_BACK_SUBSTITUTE(a, N, w.PIVOT.view(), rhs);

    BarrelStep out;
    for (std::int32_t i = 2; i < N; i += 2) {
        c.depth_old(i) = y(i);
        y(i) = rhs(i);
        if (!(y(i) > 0.0)) out.smoothed = true;
    }
    if (out.smoothed)
        for (std::int32_t i = 2; i < N; i += 2) y(i) = profile(i);

    double speed = 0.0, flow_sum = 0.0;
    for (std::int32_t i = 1; i <= N; i += 2) {
        c.velocity_old(i) = v(i);
        v(i) = rhs(i);
        mean_area(i) = 0.5 * (CIRCLE_FLOW_AREA(depth_at(i + 1), d) + CIRCLE_FLOW_AREA(depth_at(i - 1), d));
        node_flow(i) = v(i) * mean_area(i);
        speed = std::fmax(speed, std::fabs(v(i)));
        flow_sum += node_flow(i);
    }
    for (std::int32_t i = 2; i < N; i += 2) c.depth(i) = y(i);
    for (std::int32_t i = 1; i <= N; i += 2) c.velocity(i) = v(i);
    c.max_speed = speed;
    c.last_substep = dt;
    out.flow = flow_sum / ((N + 1) / 2);
    c.last_flow = out.flow;
    c.dry = false;
    return out;
}

void CULVERT_UNSTEADY_STEP(Model& m, double el_up, double el_down, double& q, std::int32_t c, double dt,
                           double jday) {
    const CulvertArrays& s = m.culvert;
    HydraulicElements& e = m.elem;
    const CulvertBarrel b{s.CULVERT_DIAMETER,  s.CULVERT_LENGTH,  s.CULVERT_INVERT_UP,
                          s.CULVERT_INVERT_DOWN, s.CULVERT_MANNING, s.CULVERT_LOSS};
    CulvertColumn col{e.CULVERT_DEPTH.slice(c),     e.CULVERT_DEPTH_OLD.slice(c),  e.CULVERT_VELOCITY.slice(c),
                      e.CULVERT_VELOCITY_OLD.slice(c), e.CULVERT_LAST_SUBSTEP(c),  e.CULVERT_LAST_FLOW(c),
                      m.culvert.CULVERT_MAX_SPEED(c), m.culvert.CULVERT_FIRST(c), m.culvert.CULVERT_DRY(c)};
    const BarrelStep step = culvert_barrel_step(b, el_up, el_down, dt, col, m.culvert_solver);
    q = step.flow;
    if (!step.smoothed) return;
    CulvertSolverStorage& w = m.culvert_solver;
    if (w.CULVERT_WARN_OPEN_DUE || !m.units.is_open(CULVERT_WARNING_UNIT)) {
        if (!m.units.is_open(CULVERT_WARNING_UNIT))
            m.units.open(CULVERT_WARNING_UNIT, std::string(kWarningFile), OpenStatus::Unknown);
        w.CULVERT_WARN_OPEN_DUE = false;
    }
    io::write(m.units, CULVERT_WARNING_UNIT, kWarningLayout, {io::val(c), io::val(jday)});
}

}  // namespace zv
