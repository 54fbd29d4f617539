#include "texts.h"

#include "calc/checks.h"
#include "calc/drive.h"
#include "calc/sheet.h"
#include "engine/bestshift.h"
#include "garage/clock.h"
#include "garage/engine.h"
#include "garage/setup.h"
#include "garage/store.h"

namespace ui::garage {

QString quotedName(std::string_view name)
{
    return QStringLiteral("\u201c") + qtext(name) + QStringLiteral("\u201d");
}

QString errorText(const std::exception& e)
{
    return QString::fromUtf8(e.what());
}

QString temperatureText(std::optional<std::int32_t> tenths)
{
    return qtext(::garage::temperatureText(tenths));
}

QString savedAtText(const std::string& savedAtUtc)
{
    return qtext(::garage::localTimeText(savedAtUtc));
}

QString bestShiftText(const engine::Engine& e, const calc::StoredInputs& inputs)
{
    try {
        const calc::DriveInputs in = calc::driveInputs(inputs);
        const std::int32_t rpm = inputs[calc::indexOf(calc::Input::enginerpm)];
        const engine::BestShiftAnswer a = engine::bestShift(e, in, rpm);
        if (!a.shift) {
            QString why;
            for (const calc::Finding& f : a.findings)
                if (f.error)
                    why += (why.isEmpty() ? QString() : QStringLiteral("; ")) + qtext(f.message);
            return QStringLiteral("No best shift: %1.").arg(why);
        }
        const engine::BestShift& b = *a.shift;
        return QStringLiteral("Best shift: %1 rpm at %2 km/h, %3 rpm in 2nd; the setup's %4 rpm is %5 rpm from it.")
            .arg(qtext(calc::roundedText(b.rpm, engine::kRpmDecimals)),
                 qtext(engine::roundedText(engine::roadSpeed(in, calc::firstGear(in), b.rpm, calc::SpeedUnit::kmh),
                                           engine::kSpeedDecimals)),
                 qtext(calc::roundedText(b.rpmInSecond, engine::kRpmDecimals)))
            .arg(rpm)
            .arg(qtext(calc::signedRoundedText(b.fromCurrent, 0)));
    } catch (const std::exception& ex) {
        return QStringLiteral("No best shift: %1").arg(errorText(ex));
    }
}

QString bestShiftText(::garage::Garage& garage, const std::string& engineName, const calc::StoredInputs& inputs)
{
    if (engineName.empty())
        return {};
    try {
        const std::optional<::garage::EngineRevision> kept = garage.engineNamed(engineName);
        const std::optional<engine::Engine> e = kept ? ::garage::engineOf(kept->engine) : std::nullopt;
        if (!e)
            return QStringLiteral("The garage has no engine %1.").arg(quotedName(engineName));
        return bestShiftText(*e, inputs);
    } catch (const std::exception& ex) {
        return QStringLiteral("The engine %1 cannot be read: %2").arg(quotedName(engineName), errorText(ex));
    }
}

} // namespace ui::garage
