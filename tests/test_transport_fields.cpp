// The transport of every constituent of a branch in one sweep against the
// transport of the same constituents one at a time: on an uneven basin with
// flows both ways through the faces and the interfaces, a weir, a segment of
// one layer, bottoms that step up and down, a surface cell that moves and
// rough fields that make the limiter act, each scheme gives every cell the
// same bits either way, leaves the same fluxes behind, and reads the fluxes
// it does not compute (the end faces, the rows of a face below its bottom)
// where the one-at-a-time transport reads them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "heat_transport/advection_weights.h"
#include "heat_transport/transport.h"
#include "transport_fixture.h"

namespace {

using zv::AdvectionScheme;
using zv::Model;
using zv::VerticalSystem;
using zv::test::kSurfaceLayer;

constexpr std::int32_t kt = kSurfaceLayer;
constexpr std::int32_t kSegments = 11;  // branch over 2 .. 10

// The constituents carried, in the order they are carried (not their
// index order).
const std::vector<std::int32_t> kCarried{3, 1, 5, 2};

struct FieldsCase {
    AdvectionScheme scheme;
    double theta;
    bool rates;  // CONSTITUENTS_ON: the kinetic rates enter
};

std::string case_name(const testing::TestParamInfo<FieldsCase>& info) {
    const char* scheme = info.param.scheme == AdvectionScheme::upwind     ? "upwind"
                         : info.param.scheme == AdvectionScheme::quickest ? "quickest"
                                                                          : "ultimate";
    return std::string(scheme) + "_theta_" + std::to_string(static_cast<int>(info.param.theta * 100.0)) +
           (info.param.rates ? "_rates" : "_no_rates");
}

// Segment 6 has one layer; segment 4 is deeper than both its neighbours; a
// weir stands in layers 3 and 4 of segment 7.
std::unique_ptr<Model> uneven_basin(const FieldsCase& c) {
    zv::test::TransportBasin b;
    b.lengths = {80, 60, 75, 50, 90, 70, 55, 85, 65, 60, 80};
    b.thicknesses = {1.0, 1.3, 0.9, 1.6, 1.1, 2.0, 1.2, 1.0};
    b.bottom = {5, 5, 4, 7, 5, 2, 6, 6, 3, 7, 7};
    b.width = [](std::int32_t k, std::int32_t i) { return 16.0 - 1.2 * (k - 2) + 0.3 * i; };
    b.scheme = c.scheme;
    b.theta = c.theta;
    b.dlt = 90.0;
    auto m = zv::test::transport_model(b);
    m->grid.INTERNAL_WEIR_CELL(3, 7) = true;
    m->grid.INTERNAL_WEIR_CELL(4, 7) = true;
    zv::ADVECTION_INTERPOLATION_WEIGHTS(*m);
    m->opt.CONSTITUENTS_ON = c.rates;
    return m;
}

// Flows, diffusivities, a moving surface cell, rough fields, sources and
// rates; stale fluxes where the transport computes none.
void set_step(Model& m) {
    zv::Grid& g = m.grid;
    const std::int32_t nl = m.dim.NLAYER;
    for (std::int32_t i = 1; i <= kSegments; ++i) {
        const double h = g.LAYER_THICKNESS(kt, 1);
        zv::test::set_surface_cell(m, i, h * (1.0 + 0.04 * std::sin(1.3 * i)), h * (1.0 + 0.05 * std::cos(0.9 * i)));
    }
    for (std::int32_t i = 1; i <= kSegments; ++i)
        for (std::int32_t k = 1; k <= nl; ++k) {
            m.hyd.U(k, i) = 0.35 * std::sin(1.9 * k + 0.8 * i);  // both ways, Courant numbers up to 0.6
            m.hyd.W(k, i) = 2.5e-3 * std::cos(1.4 * k - 0.6 * i);
            m.hyd.HORIZ_DIFFUSIVITY_FACE(k, i) = 1.0 + 0.5 * std::sin(0.3 * k * i);
            m.hyd.VERT_DIFFUSIVITY(k, i) = 2e-3 * (1.2 + std::sin(0.7 * i + 1.1 * k));
            m.hyd.VERT_DIFFUSIVITY_CAPPED(k, i) = 1e-3 * (1.1 + std::cos(0.5 * i - k));
            m.hyd.HORIZ_FLUX(k, i) = 0.01 * (k + 3 * i);    // what a face not computed holds
            m.transport.VERT_FLUX(k, i) = -0.02 * (k - i);  // overwritten where read
        }
    for (std::int32_t c = 1; c <= m.dim.NCONSTITUENT; ++c)
        for (std::int32_t i = 1; i <= kSegments; ++i)
            for (std::int32_t k = 1; k <= nl; ++k) {
                // Steps, spikes and smooth parts: the limiter keeps, clips and
                // takes the upstream value.
                const double rough = std::sin(2.7 * k * c + 1.9 * i) > 0.3 ? 4.0 : 0.0;
                m.con.CONC_B(k, i, c) = c + rough + 0.5 * std::cos(0.4 * i + k);
                m.con.CONC_SOURCE_B(k, i, c) = 0.2 * std::sin(k + c * i);
                m.con.CONC_SOURCE(k, i, c) = 1e-4 * std::cos(3.0 * k - c + i);
                m.con.CONC_A(k, i, c) = -7.0;  // outside the branch: must stay
            }
}

class TransportFields : public ::testing::TestWithParam<FieldsCase> {};

TEST_P(TransportFields, OneSweepGivesEachFieldItsOneAtATimeBits) {
    auto single = uneven_basin(GetParam());
    auto sweep = uneven_basin(GetParam());
    ASSERT_GE(single->dim.NCONSTITUENT, 5);
    for (Model* m : {single.get(), sweep.get()}) {
        set_step(*m);
        zv::IMPLICIT_VERTICAL_COEFFICIENTS(*m);
        m->con.N_ACTIVE = static_cast<std::int32_t>(kCarried.size());
        for (std::size_t n = 0; n < kCarried.size(); ++n)
            m->con.ACTIVE_INDEX(static_cast<std::int32_t>(n) + 1) = kCarried[n];
    }
    for (const std::int32_t c : kCarried) {
        zv::point_transport_at_constituent(*single, c);
        zv::transport_branch(*single, VerticalSystem::reuse);
    }
    zv::transport_constituents_of_branch(*sweep);

    const std::int32_t nl = single->dim.NLAYER;
    for (std::int32_t c = 1; c <= single->dim.NCONSTITUENT; ++c)
        for (std::int32_t i = 1; i <= kSegments; ++i)
            for (std::int32_t k = 1; k <= nl; ++k)
                ASSERT_EQ(sweep->con.CONC_A(k, i, c), single->con.CONC_A(k, i, c))
                    << "constituent " << c << " K " << k << " I " << i;
    for (std::int32_t i = 1; i <= kSegments; ++i)
        for (std::int32_t k = 1; k <= nl; ++k) {
            ASSERT_EQ(sweep->hyd.HORIZ_FLUX(k, i), single->hyd.HORIZ_FLUX(k, i)) << "K " << k << " I " << i;
            ASSERT_EQ(sweep->transport.VERT_FLUX(k, i), single->transport.VERT_FLUX(k, i)) << "K " << k << " I " << i;
        }
    // The fields moved (a transport that did nothing would pass the
    // comparison).
    double moved = 0.0;
    for (const std::int32_t c : kCarried)
        for (std::int32_t i = 2; i <= 10; ++i)
            moved = std::fmax(moved, std::fabs(single->con.CONC_A(kt + 1, i, c) - single->con.CONC_B(kt + 1, i, c)));
    EXPECT_GT(moved, 0.05);
}

INSTANTIATE_TEST_SUITE_P(Transport, TransportFields,
                         ::testing::Values(FieldsCase{AdvectionScheme::upwind, 0.55, true},
                                           FieldsCase{AdvectionScheme::quickest, 0.0, false},
                                           FieldsCase{AdvectionScheme::quickest, 0.55, true},
                                           FieldsCase{AdvectionScheme::ultimate, 0.55, true},
                                           FieldsCase{AdvectionScheme::ultimate, 1.0, false}),
                         case_name);

// With no constituent active the sweep writes nothing.
TEST(TransportFieldsNone, NoFieldNoWrite) {
    auto m = uneven_basin({AdvectionScheme::ultimate, 0.55, true});
    set_step(*m);
    zv::IMPLICIT_VERTICAL_COEFFICIENTS(*m);
    m->con.N_ACTIVE = 0;
    zv::transport_constituents_of_branch(*m);
    for (std::int32_t i = 1; i <= kSegments; ++i)
        for (std::int32_t k = 1; k <= m->dim.NLAYER; ++k) {
            EXPECT_EQ(m->con.CONC_A(k, i, 1), -7.0);
            EXPECT_EQ(m->hyd.HORIZ_FLUX(k, i), 0.01 * (k + 3 * i));
        }
}

}  // namespace
