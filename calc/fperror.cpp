/*
 * Pairs each kind of arithmetic failure with a fixed message, which the constructor passes to
 * std::runtime_error while kind_ keeps the kind.
 */
#include "fperror.h"

namespace calc {

FloatError::FloatError(Kind kind) : std::runtime_error(messageFor(kind)), kind_(kind) {}

const char* FloatError::messageFor(Kind kind) noexcept
{
    switch (kind) {
    case Kind::DivisionByZero: return "Floating point division by zero";
    case Kind::Overflow: return "Floating point overflow";
    case Kind::Invalid: break;
    }
    return "Invalid floating point operation";
}

} // namespace calc
