#pragma once

#include <stdexcept>

namespace calc {

// Raised where the arithmetic would otherwise produce an infinity or a NaN.
// Underflow and inexact results are never failures.
class FloatError : public std::runtime_error {
public:
    enum class Kind { DivisionByZero, Overflow, Invalid };

    explicit FloatError(Kind kind);

    Kind kind() const noexcept { return kind_; }

    static const char* messageFor(Kind kind) noexcept;

private:
    Kind kind_;
};

} // namespace calc
