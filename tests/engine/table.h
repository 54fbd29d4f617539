/*
 * Turns short literals into engines and exact numbers through the same parser the engine uses, so
 * test tables obey its rules.
 */
#pragma once

// Engines written as the tests read them.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/engine.h"

inline engine::Engine table(std::vector<std::pair<std::string, std::string>> points, std::string unit = "Nm",
                            std::string revLimit = "")
{
    engine::EngineText t;
    t.name = "test";
    t.unit = std::move(unit);
    t.revLimit = std::move(revLimit);
    for (auto& [rpm, value] : points)
        t.points.push_back({rpm, value});
    engine::Parsed p = engine::parseEngine(t);
    if (!p.engine) {
        // Reports the refusal without stopping, then returns a small valid engine, because a
        // function with a result cannot use a fatal assertion.
        ADD_FAILURE() << "refused: " << engine::describe(*p.refusal);
        t.points = {{"1", "1"}, {"2", "1"}};
        return *engine::parseEngine(t).engine;
    }
    return *p.engine;
}

inline engine::Rational rational(const std::string& decimal)
{
    engine::Decimal d;
    EXPECT_EQ(engine::parseDecimal(decimal, d), "") << decimal;
    return d.value;
}
