#pragma once

#include "calc/drive.h"
#include "calc/inputs.h"
#include "reference_drive.h"

// The calculator's inputs for a case of the exact model.
inline calc::DriveInputs toInputs(const exact::DriveCase& c)
{
    return {c.frontpulley, c.innercrossover, c.outercrossover, c.side_pulley_rear, c.mid_pulley_rear, c.pulley_rear,
            c.klokgear1,   c.klokgear2,      c.bakgear1,       c.bakgear2,         calc::tyreFromTenths(c.rearTenths),
            calc::tyreFromTenths(c.frontTenths), static_cast<long double>(c.rpm), c.wanted};
}
