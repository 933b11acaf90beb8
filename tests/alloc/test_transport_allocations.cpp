// The transport of a branch allocates nothing: heat and constituent passes
// of every scheme over a small basin, one field at a time and every active
// constituent in one sweep, counted by the operator new of this binary
// (allocation_counter.cpp).
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <vector>

#include "allocation_counter.h"
#include "heat_transport/transport.h"
#include "transport_fixture.h"

TEST(TransportAllocations, HeatAndConstituentPassesAllocateNothing) {
    using zv::AdvectionScheme;
    for (AdvectionScheme scheme : {AdvectionScheme::upwind, AdvectionScheme::quickest, AdvectionScheme::ultimate}) {
        zv::test::TransportBasin b;
        b.lengths = std::vector<double>(12, 200.0);
        b.thicknesses = std::vector<double>(8, 1.0);
        b.bottom = std::vector<std::int32_t>(12, 6);
        b.scheme = scheme;
        auto m = zv::test::transport_model(b);
        m->opt.CONSTITUENTS_ON = true;
        for (std::int32_t i = 1; i <= 12; ++i)
            for (std::int32_t k = 1; k <= 8; ++k) {
                m->hyd.T_HEAT(k, i) = 10.0 + std::sin(0.3 * i + k);
                m->con.CONC_B(k, i, 1) = 5.0 + std::cos(0.2 * i * k);
                m->con.CONC_B(k, i, 2) = 3.0 + std::sin(0.7 * i - k);
                m->hyd.U(k, i) = 0.1;
                m->hyd.W(k, i) = 1e-4 * std::sin(k + 0.5 * i);
                m->hyd.VERT_DIFFUSIVITY(k, i) = 1e-3;
            }
        m->con.N_ACTIVE = 2;
        m->con.ACTIVE_INDEX(1) = 1;
        m->con.ACTIVE_INDEX(2) = 2;
        const long before = zv::test::allocation_count.load();
        for (int n = 0; n < 50; ++n) {
            zv::point_transport_at_heat(*m);
            zv::transport_branch(*m, zv::VerticalSystem::build);
            zv::point_transport_at_constituent(*m, 1);
            zv::transport_branch(*m, zv::VerticalSystem::reuse);
            zv::transport_constituents_of_branch(*m);
        }
        EXPECT_EQ(zv::test::allocation_count.load() - before, 0);
    }
}
