/*
 * Checks how recalculate fails, by changing a few fields of a working setup per table row and
 * comparing what was recorded. A failure in the drive part leaves as a FloatError, with the
 * earlier texts and values still in place. A failure in the speed part is held back in
 * ResultValues::speedFailure and raised when the unset speed is asked for. The tests rely on texts
 * being set in the order of calc::Result, so a count of texts is enough to say where the work
 * stopped.
 */
#include "calc/drive.h"

#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>
#include <string>

#include "calc/inputs.h"
#include "recording_sink.h"
#include "ext_literal.h"

namespace {

using calc::DriveInputs;
using calc::FloatError;
using calc::Result;
using Kind = calc::FloatError::Kind;

DriveInputs workedExample()
{
    return {35, 19, 22, 21, 24, 47, 18, 16, 44, 48, calc::tyreFromTenths(610), calc::tyreFromTenths(600), 40000, 5};
}

// About 2^16382: finite in the extended format but far beyond the largest double, so the input
// itself is valid and the overflow comes in a later step.
const calc::ext kHuge = extvalue::kMax / 4;

// Inputs outside the ranges that fail in the drive part, the kind raised
// and how many texts (in table order) were set before the failure.
struct DriveFailure {
    const char* what;
    void (*change)(DriveInputs&);
    Kind kind;
    // With 10 the tooth counts were set but no computed text; with 14 the ratio, split and wanted
    // percentage also went through, and the required front tyre is what failed.
    int textsSet;
};

const DriveFailure kDriveFailures[] = {
    {"rear pulley 0: rear belt ratio divides by zero", [](DriveInputs& in) { in.pulley_rear = 0; },
     Kind::DivisionByZero, 10},
    {"both rear belt pulleys 0: 0/0", [](DriveInputs& in) { in.pulley_rear = in.mid_pulley_rear = 0; }, Kind::Invalid,
     10},
    {"outer crossover 0", [](DriveInputs& in) { in.outercrossover = 0; }, Kind::DivisionByZero, 10},
    {"front and inner crossover 0: 0/0", [](DriveInputs& in) { in.frontpulley = in.innercrossover = 0; },
     Kind::Invalid, 10},
    {"middle rear pulley 0: rear travel 0 in the drive ratio", [](DriveInputs& in) { in.mid_pulley_rear = 0; },
     Kind::DivisionByZero, 10},
    {"middle rear and inner crossover 0: both travels 0",
     [](DriveInputs& in) { in.mid_pulley_rear = in.innercrossover = 0; }, Kind::Invalid, 10},
    {"rear tyre beyond double: rear travel overflows", [](DriveInputs& in) { in.reartiresize = kHuge; },
     Kind::Overflow, 10},
    {"inner crossover 0: only the required tyre divides by zero", [](DriveInputs& in) { in.innercrossover = 0; },
     Kind::DivisionByZero, 14},
    {"side pulley 0 and 100% wanted: required tyre is 0/0",
     [](DriveInputs& in) {
         // A side pulley of 0 makes the front belt ratio 0, and 100% leaves a wanted fraction of
         // 0. The required tyre is then 0 / 0, which is Invalid and not DivisionByZero.
         in.side_pulley_rear = 0;
         in.reardrive_button = 100;
     },
     Kind::Invalid, 14},
};

TEST(RecalculateFailure, DrivePartThrowsAtTheFailingStepWithEarlierTextsSet)
{
    for (const DriveFailure& f : kDriveFailures) {
        SCOPED_TRACE(f.what);
        // Each row starts from a fresh setup, so changes do not add up from row to row.
        DriveInputs in = workedExample();
        f.change(in);
        RecordingSink sink;
        try {
            calc::recalculate(in, sink, ".");
            ADD_FAILURE() << "no FloatError";
        } catch (const FloatError& e) {
            EXPECT_EQ(e.kind(), f.kind);
        }
        // The sink outlives the exception, so its record shows what was set before the throw.
        EXPECT_EQ(sink.order(), firstResults(f.textsSet));

        // The values stop at the same step as the texts.
        calc::ResultValues values;
        // A second sink keeps the record checked above apart from this run.
        RecordingSink again;
        EXPECT_THROW(calc::recalculate(in, again, ".", values), FloatError);
        for (int r = 0; r < calc::kResultCount; ++r)
            EXPECT_EQ(values[static_cast<Result>(r)].has_value(), r < f.textsSet) << r;
        // speedFailure belongs to the speed part alone; a failure that is thrown does not also
        // appear there.
        EXPECT_FALSE(values.speedFailure);
    }
}

TEST(RecalculateFailure, MessagesNameTheKind)
{
    const struct {
        Kind kind;
        const char* message;
    } cases[] = {
        {Kind::DivisionByZero, "Floating point division by zero"},
        {Kind::Overflow, "Floating point overflow"},
        {Kind::Invalid, "Invalid floating point operation"},
    };
    for (const auto& c : cases) {
        const FloatError e(c.kind);
        EXPECT_STREQ(e.what(), c.message);
        // Handlers that know only std::runtime_error must get the same message.
        const std::runtime_error& base = e;
        EXPECT_STREQ(base.what(), c.message);
    }
}

// Failures in the speed part: recalculate returns normally and sets
// only the speeds computed before the failure.
struct SpeedFailure {
    const char* what;
    void (*change)(DriveInputs&);
    // speed1 is computed before speed2, so a failure in pair 2 leaves it set. No row sets speed2,
    // hence the single flag.
    bool speed1Set;
};

const SpeedFailure kSpeedFailures[] = {
    {"spur gear of pair 2 is 0", [](DriveInputs& in) { in.bakgear2 = 0; }, true},
    {"pair 2 is 0/0", [](DriveInputs& in) { in.klokgear2 = in.bakgear2 = 0; }, true},
    {"spur gear of pair 1 is 0", [](DriveInputs& in) { in.bakgear1 = 0; }, false},
    {"pair 1 is 0/0", [](DriveInputs& in) { in.klokgear1 = in.bakgear1 = 0; }, false},
    {"engine speed overflows the shaft speed", [](DriveInputs& in) { in.enginerpm = kHuge; }, false},
};

TEST(RecalculateFailure, SpeedPartSwallowsItsFailure)
{
    // An undisturbed run supplies the speed1 text that must survive when only pair 2 is at fault.
    RecordingSink reference;
    calc::recalculate(workedExample(), reference, ".");
    for (const SpeedFailure& f : kSpeedFailures) {
        SCOPED_TRACE(f.what);
        DriveInputs in = workedExample();
        f.change(in);
        RecordingSink sink;
        EXPECT_NO_THROW(calc::recalculate(in, sink, "."));
        // Fifteen texts belong to the drive part, and speed1 is the sixteenth.
        EXPECT_EQ(sink.order(), firstResults(f.speed1Set ? 16 : 15));
        if (f.speed1Set) {
            EXPECT_EQ(*sink.text(Result::speed1), *reference.text(Result::speed1));
        }
        EXPECT_EQ(sink.text(Result::speed2), nullptr);

        // The dropped failure is kept with the values, and asking for a
        // speed that was not set raises it.
        calc::ResultValues values;
        // The sink is used again here only after its order and texts have been checked, since this
        // call records into it too.
        calc::recalculate(in, sink, ".", values);
        EXPECT_EQ(values[Result::speed1].has_value(), f.speed1Set);
        EXPECT_FALSE(values[Result::speed2]);
        ASSERT_TRUE(values.speedFailure);
        try {
            (void)values.at(Result::speed2);
            ADD_FAILURE() << "no FloatError";
        } catch (const FloatError& e) {
            // The error raised by at() has to carry the kind of the stored failure, so a caller
            // learns why the speed is absent.
            EXPECT_EQ(e.kind(), values.speedFailure->kind());
        }
        // A failed speed must not make the finished drive values unreadable.
        EXPECT_NO_THROW((void)values.at(Result::needtire_front));
    }
}

TEST(RecalculateFailure, OverlongSeparatorIsRefusedBeforeAnyText)
{
    RecordingSink sink;
    // One character above the limit is the shortest separator that is refused.
    EXPECT_THROW(calc::recalculate(workedExample(), sink, std::string(calc::kMaxDecimalSeparator + 1, ',')),
                 std::invalid_argument);
    EXPECT_TRUE(sink.calls.empty());
}

} // namespace
