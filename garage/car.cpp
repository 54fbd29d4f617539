/*
 * Checks the name first, then the values in table order, and reports only the first problem found.
 */
#include "car.h"

namespace garage {

std::optional<FieldProblem> checkCar(const Car& car)
{
    if (auto p = lineProblem(car.name, true))
        return FieldProblem{"name", *p};
    for (std::size_t i = 0; i < run::kParameterCount; ++i) {
        // Value i belongs to parameter i; both limits are themselves allowed.
        const calc::RequestOption& o = run::kParameters[i].option;
        if (car.values[i] < o.minimum || car.values[i] > o.maximum)
            return FieldProblem{std::string(run::kParameters[i].key),
                                "is out of range; allowed: " + calc::allowedText(o)};
    }
    return std::nullopt;
}

} // namespace garage
