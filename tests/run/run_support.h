#pragma once

// A car the run tests and the benchmarks share: the Korvell T1's gearing and
// a .12-like torque table.

#include "calc/drive.h"
#include "run/physics.h"
#include "run/run.h"

namespace runtest {

using run::ext;

inline calc::DriveInputs korvellT1()
{
    calc::DriveInputs in{};
    in.frontpulley = 35;
    in.innercrossover = 19;
    in.outercrossover = 22;
    in.side_pulley_rear = 21;
    in.mid_pulley_rear = 24;
    in.pulley_rear = 47;
    in.klokgear1 = 18;
    in.klokgear2 = 16;
    in.bakgear1 = 44;
    in.bakgear2 = 48;
    in.fronttiresize = 600 / 10.0L;
    in.reartiresize = 610 / 10.0L;
    in.enginerpm = 30000;
    in.reardrive_button = 0;
    return in;
}

inline run::TorqueCurve smallEngine()
{
    return {{10000, 15000, 20000, 25000, 30000, 35000, 38000, 40000},
            {0.12L, 0.17L, 0.21L, 0.24L, 0.25L, 0.23L, 0.18L, 0.12L},
            40000};
}

// A curve of n points from 8000 to 40000 rpm, rising to a peak near 31,000.
inline run::TorqueCurve tableOf(int n)
{
    run::TorqueCurve c;
    for (int i = 0; i < n; ++i) {
        const ext rpm = 8000 + ext(32000) * i / (n - 1);
        const ext u = (rpm - 31000) / 23000;
        c.rpm.push_back(rpm);
        c.values.push_back(0.04L + 0.23L * (1 - u * u));
    }
    c.highestRpm = 40000;
    return c;
}

inline run::RunSetup setupOf(const calc::DriveInputs& in, const run::TorqueCurve& engine, ext shiftFirstRpm)
{
    run::RunSetup s;
    s.physics = run::carPhysics(run::defaultPhysicsValues());
    s.engine = engine;
    s.drive = run::drivetrainOf(in);
    s.shiftLayshaftRpm = run::layshaftRpm(calc::firstGear(in), shiftFirstRpm);
    return s;
}

} // namespace runtest
