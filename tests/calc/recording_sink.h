#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "calc/drive.h"

// Keeps every setText call in order, so a test sees what was set, in which
// order, and what was never set.
class RecordingSink final : public calc::TextSink {
public:
    void setText(calc::Result which, std::string_view text) override { calls.emplace_back(which, std::string(text)); }

    // The texts in call order.
    std::vector<std::string> texts() const
    {
        std::vector<std::string> t;
        for (const auto& c : calls)
            t.push_back(c.second);
        return t;
    }

    // The results in call order.
    std::vector<calc::Result> order() const
    {
        std::vector<calc::Result> r;
        for (const auto& c : calls)
            r.push_back(c.first);
        return r;
    }

    // The last text set for a result; nullptr if it was never set.
    const std::string* text(calc::Result which) const
    {
        for (auto it = calls.rbegin(); it != calls.rend(); ++it)
            if (it->first == which)
                return &it->second;
        return nullptr;
    }

    std::vector<std::pair<calc::Result, std::string>> calls;
};

// The first n results in table order.
inline std::vector<calc::Result> firstResults(int n)
{
    std::vector<calc::Result> r;
    for (int i = 0; i < n; ++i)
        r.push_back(static_cast<calc::Result>(i));
    return r;
}
