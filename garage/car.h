#pragma once

// A car's physics as the garage keeps it, beside the setups that name the
// car: its name and one whole number of 10^-decimals units per parameter of
// run/physics.h, in the order of run::kParameters.

#include <optional>
#include <string>

#include "run/physics.h"
#include "setup.h"

namespace garage {

struct Car {
    std::string name; // the name the setups' car field gives it
    run::PhysicsValues values = run::defaultPhysicsValues();

    bool operator==(const Car&) const = default;
};

// The first thing wrong with a car, as checkSetup says it of a setup: the
// name as a setup's name, each value within its parameter's range.
std::optional<FieldProblem> checkCar(const Car& car);

} // namespace garage
