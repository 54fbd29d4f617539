#include "setupsheet.h"

#include <QBuffer>
#include <QDir>
#include <QFont>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTextLayout>

#include <algorithm>
#include <functional>
#include <stdexcept>

#include "calc/gearing.h"
#include "calc/wear.h"
#include "chart/drivecharts.h"
#include "chart/layout.h"
#include "garage/compare.h"
#include "garage/setup.h"
#include "run/engineadapter.h"
#include "run/run.h"
#include "run/sheets.h"
#include "texts.h"
#include "ui/charts/chartpainter.h"

namespace ui::garage {

namespace {

// The page is drawn in points (1/72 inch) on a writer of finer resolution,
// so that the charts' hairlines stay sharp.
constexpr int kResolution = 600;
constexpr double kMarginMm = 14;
// The charts are laid out at this size and scaled to their place, which
// keeps their texts readable at about 6 points.
constexpr double kChartLayoutWidth = 560, kChartLayoutHeight = 350;

QString qs(const std::string& s)
{
    return QString::fromStdString(s);
}

QFont sheetFont(double points, bool bold = false, bool italic = false)
{
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setStyleHint(QFont::SansSerif);
    // The painter is scaled from points to the writer's dots: undo the
    // writer's own scaling of point sizes.
    f.setPointSizeF(points * 72.0 / kResolution);
    f.setBold(bold);
    f.setItalic(italic);
    return f;
}

class Sheet {
public:
    explicit Sheet(QPainter& painter) : p_(painter) {}

    // One line of text elided to the width; returns the next line's top.
    double line(double x, double y, double width, const QString& text, const QFont& font)
    {
        const QFontMetricsF m(font, p_.device());
        p_.setFont(font);
        p_.drawText(QPointF(x, y + m.ascent()), m.elidedText(text, Qt::ElideRight, width));
        return y + m.lineSpacing();
    }

    // A heading and rows of label and value; returns the top below them.
    double table(double x, double y, double width, const QString& heading,
                 const std::vector<std::pair<QString, QString>>& rows)
    {
        y = line(x, y, width, heading, sheetFont(10, true));
        p_.setPen(QPen(QColor(0x99, 0x99, 0x99), 0.5));
        p_.drawLine(QPointF(x, y), QPointF(x + width, y));
        p_.setPen(Qt::black);
        y += 2;
        const QFont font = sheetFont(7.5), valueFont = sheetFont(7.5, true);
        // The labels as wide as the widest, the values in the rest.
        const QFontMetricsF m(font, p_.device());
        double labelWidth = 0;
        for (const auto& row : rows)
            labelWidth = std::max(labelWidth, m.horizontalAdvance(row.first) + 8);
        labelWidth = std::min(labelWidth, width * 0.6);
        for (const auto& [label, value] : rows) {
            line(x, y, labelWidth - 4, label, font);
            y = line(x + labelWidth, y, width - labelWidth, value, valueFont);
        }
        return y;
    }

    // A chart scaled into the box, or the reason there is none.
    void chart(const QRectF& box, const std::function<chart::Chart()>& make)
    {
        try {
            const chart::Scene scene = chart::layOut(make(), kChartLayoutWidth, kChartLayoutHeight);
            const double scale = std::min(box.width() / scene.width, box.height() / scene.height);
            p_.save();
            p_.translate(box.topLeft());
            p_.scale(scale, scale);
            ui::charts::paintScene(p_, scene);
            p_.restore();
        } catch (const std::exception& e) {
            p_.setPen(QColor(0x99, 0x99, 0x99));
            p_.drawRect(box);
            p_.setPen(Qt::black);
            p_.setFont(sheetFont(8, false, true));
            p_.drawText(box.adjusted(6, 6, -6, -6), Qt::AlignCenter | Qt::TextWordWrap,
                        QObject::tr("No chart: %1").arg(QString::fromUtf8(e.what())));
        }
    }

    // The notes wrapped into the box; what does not fit is cut and a mark
    // says how much is left out.
    void notes(const QRectF& box, const QString& text)
    {
        const QFont font = sheetFont(8);
        const QFont markFont = sheetFont(8, true, true);
        QString body = text;
        body.replace(QLatin1Char('\n'), QChar::LineSeparator);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        // Lines within `room`; returns how many characters they hold. Lines
        // past the room are made but never placed: a layout of only what
        // fits is what gets drawn.
        auto layOut = [&](QTextLayout& layout, double room) {
            layout.setTextOption(option);
            layout.beginLayout();
            double y = 0;
            qsizetype fits = 0;
            for (QTextLine l = layout.createLine(); l.isValid(); l = layout.createLine()) {
                l.setLineWidth(box.width());
                if (y + l.height() > room)
                    break;
                l.setPosition(QPointF(0, y));
                y += l.height();
                fits = l.textStart() + l.textLength();
            }
            layout.endLayout();
            return std::pair{fits, y};
        };
        QTextLayout whole(body, font, p_.device());
        if (layOut(whole, box.height()).first >= body.size()) {
            p_.setPen(Qt::black);
            whole.draw(&p_, box.topLeft());
            return;
        }
        // Cut: leave a line for the mark.
        const double markHeight = QFontMetricsF(markFont, p_.device()).lineSpacing();
        QTextLayout trial(body, font, p_.device());
        const qsizetype shown = layOut(trial, box.height() - markHeight).first;
        QTextLayout part(body.left(shown), font, p_.device());
        const double bottom = layOut(part, box.height() - markHeight).second;
        p_.setPen(Qt::black);
        part.draw(&p_, box.topLeft());
        const QString mark = QObject::tr("[\u2026 notes cut here: %1 more characters not printed]")
                                 .arg(body.size() - shown);
        line(box.left(), box.top() + bottom, box.width(), mark, markFont);
    }

private:
    QPainter& p_;
};

QString conditions(const ::garage::Setup& s)
{
    const std::string text = ::garage::conditionsText(s);
    return text.empty() ? QObject::tr("not noted") : qs(text);
}

QString valueWithUnit(const ::garage::CompareRow& r)
{
    if (r.left.empty())
        return QObject::tr("none");
    return r.unit.empty() ? qs(r.left) : qs(r.left) + QLatin1Char(' ') + qs(r.unit);
}

// The run from standstill to each of the default distances, a row each:
// "0.971 s, 37.18 km/h, 18998 rpm in 1st, grip", rounded as the Run tab's
// table; a refusal as the table's one row.
std::vector<std::pair<QString, QString>> runRows(const ::garage::Setup& setup, const engine::Engine& e,
                                                 const run::PhysicsValues& values)
{
    std::vector<std::pair<QString, QString>> rows;
    try {
        const calc::DriveInputs in = calc::driveInputs(setup.inputs);
        const std::int32_t shiftRpm = setup.inputs[calc::indexOf(calc::Input::enginerpm)];
        const run::RunSetup s{run::carPhysics(values), run::torqueCurveOf(e), run::drivetrainOf(in),
                              run::layshaftRpm(calc::firstGear(in), shiftRpm)};
        const run::RunResult r = run::simulate(s, run::RunRequest{});
        const calc::Sheet sheet = run::arrivalSheet(r, calc::SpeedUnit::kmh);
        const auto cell = [&](std::size_t row, std::string_view name) {
            const auto c = static_cast<std::size_t>(sheet.column(name));
            return qs(calc::shownText(sheet.columns[c], sheet.rows[row][c]));
        };
        for (std::size_t i = 0; i < sheet.rows.size(); ++i) {
            const QString at = qs(run::distanceText(r.arrivals[i].distanceM));
            if (!r.arrivals[i].reached) {
                rows.emplace_back(at, QObject::tr("not reached"));
                continue;
            }
            rows.emplace_back(at, QObject::tr("%1 s, %2 km/h, %3 rpm in gear %4, limited by %5")
                                      .arg(cell(i, "time_s"), cell(i, "speed_kmh"), cell(i, "engine_rpm"),
                                           cell(i, "gear"), cell(i, "limit")));
        }
    } catch (const std::exception& ex) {
        rows.emplace_back(QObject::tr("Refused"), qs(ex.what()));
    }
    return rows;
}

void drawSheet(QPainter& p, const QSizeF& page, const ::garage::Setup& setup, int revision,
               const std::optional<engine::Engine>& engine, const std::optional<run::PhysicsValues>& car)
{
    Sheet sheet(p);
    const double w = page.width();
    double y = 0;
    y = sheet.line(0, y, w, QObject::tr("Setup sheet: %1, revision %2").arg(qs(setup.name)).arg(revision),
                   sheetFont(16, true));
    y += 2;
    const QString none = QObject::tr("not noted");
    y = sheet.line(0, y, w,
                   QObject::tr("Car: %1    Track: %2    Date: %3")
                       .arg(setup.car.empty() ? none : qs(setup.car), setup.track.empty() ? none : qs(setup.track),
                            setup.date.empty() ? none : qs(setup.date)),
                   sheetFont(9));
    y = sheet.line(0, y, w, QObject::tr("Conditions: %1").arg(conditions(setup)), sheetFont(9));
    if (!setup.engine.empty()) {
        y = sheet.line(0, y, w, QObject::tr("Engine: %1").arg(qs(setup.engine)), sheetFont(9));
        y = sheet.line(0, y, w,
                       engine ? bestShiftText(*engine, setup.inputs)
                              : QObject::tr("The garage has no engine %1.").arg(quotedName(setup.engine)),
                       sheetFont(9));
    }
    y += 8;

    // A setup compared with itself gives every text the window and
    // veltrane-calc show, with labels and units.
    const ::garage::Comparison c = ::garage::compare(setup.inputs, setup.inputs);
    // Inputs on the left, the longer result texts on the right, the key
    // figures with their long units across the page.
    const double leftWidth = (w - 16) * 0.42, rightX = leftWidth + 16, rightWidth = w - rightX;
    std::vector<std::pair<QString, QString>> rows;
    for (const auto& r : c.inputs)
        rows.emplace_back(qs(r.label), valueWithUnit(r));
    const double left = sheet.table(0, y, leftWidth, QObject::tr("Inputs"), rows);
    rows.clear();
    for (const auto& r : c.results)
        rows.emplace_back(qs(r.label), valueWithUnit(r));
    const double right = sheet.table(rightX, y, rightWidth, QObject::tr("Results"), rows);
    y = std::max(left, right) + 8;
    rows.clear();
    for (const auto& r : c.figures)
        rows.emplace_back(qs(r.label), valueWithUnit(r));
    y = sheet.table(0, y, w, QObject::tr("Key figures"), rows) + 10;
    if (engine) {
        const QString physics =
            car ? QObject::tr("the car's physics as kept") : qs(std::string(run::kPhysicsPresets[0].name));
        y = sheet.table(0, y, w,
                        QObject::tr("Time to distance from standstill, %1, shift at %2 rpm")
                            .arg(physics)
                            .arg(setup.inputs[calc::indexOf(calc::Input::enginerpm)]),
                        runRows(setup, *engine, car.value_or(run::defaultPhysicsValues()))) +
            10;
    }

    const double column = (w - 16) / 2;
    const double chartHeight = column * kChartLayoutHeight / kChartLayoutWidth;
    const std::int32_t rpm = setup.inputs[calc::indexOf(calc::Input::enginerpm)];
    sheet.chart(QRectF(0, y, column, chartHeight), [&] {
        return chart::shiftChart(calc::driveInputs(setup.inputs), rpm, calc::SpeedUnit::kmh, setup.name);
    });
    sheet.chart(QRectF(column + 16, y, column, chartHeight), [&] {
        const calc::DriveInputs in = calc::driveInputs(setup.inputs);
        const calc::WearRequest request = calc::defaultWearRequest();
        return chart::wearChart(calc::wearRun(in, request), request, calc::SpeedUnit::kmh);
    });
    y += chartHeight + 10;

    y = sheet.line(0, y, w, QObject::tr("Notes"), sheetFont(10, true));
    p.setPen(QPen(QColor(0x99, 0x99, 0x99), 0.5));
    p.drawLine(QPointF(0, y), QPointF(w, y));
    y += 3;
    if (setup.notes.empty())
        sheet.line(0, y, w, QObject::tr("none"), sheetFont(8, false, true));
    else
        sheet.notes(QRectF(0, y, w, page.height() - y), qs(setup.notes));
}

} // namespace

void writeSetupSheet(const QString& pdfPath, const ::garage::Setup& setup, int revision,
                     const std::optional<engine::Engine>& engine, const std::optional<run::PhysicsValues>& car)
{
    const QString shown = QDir::toNativeSeparators(pdfPath);
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setResolution(kResolution);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                         QMarginsF(kMarginMm, kMarginMm, kMarginMm, kMarginMm),
                                         QPageLayout::Millimeter));
        writer.setTitle(QObject::tr("Setup sheet: %1, revision %2").arg(qs(setup.name)).arg(revision));
        writer.setCreator(QStringLiteral("Veltrane"));
        QPainter painter;
        if (!painter.begin(&writer))
            throw std::runtime_error("Cannot make the setup sheet " + shown.toStdString());
        const QSizeF page = writer.pageLayout().paintRect(QPageLayout::Point).size();
        painter.scale(kResolution / 72.0, kResolution / 72.0);
        try {
            drawSheet(painter, page, setup, revision, engine, car);
        } catch (...) {
            painter.end();
            throw;
        }
        painter.end();
    }
    QSaveFile file(pdfPath);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw std::runtime_error("Cannot write the setup sheet " + shown.toStdString() + ": " +
                                 file.errorString().toStdString());
}

} // namespace ui::garage
