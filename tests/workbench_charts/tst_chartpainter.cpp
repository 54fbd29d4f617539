// The QPainter renderer against the SVG writer: the same texts at the same
// places in the same fonts, the same lines, paths and dots; sharp lines at
// 1.5x and 2x; the exports.
#include "guitest.h"

#include "calc/inputs.h"
#include "calc/presets.h"
#include "calc/wear.h"
#include "chart/drivecharts.h"
#include "chart/layout.h"
#include "chart/svg.h"
#include "ui/charts/chartexport.h"
#include "ui/charts/chartpainter.h"
#include "ui/charts/chartview.h"

#include <QAccessible>
#include <QApplication>
#include <QFontInfo>
#include <QPaintEngine>
#include <QProcess>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <cmath>

namespace {

// What a painter was asked to draw, in device coordinates.
struct Drawn {
    // One drawn string, mapped to device coordinates, so the ends of its baseline also reveal its
    // rotation.
    struct TextItem {
        QString text;
        QPointF start; // baseline start
        QPointF end;   // baseline end: start plus the advance along the text's direction
        int pixelSize;
        bool bold;
        // The family QFontInfo resolved, not the one asked for, so a silent substitution shows up
        // here.
        QString family;
    };
    struct Stroke {
        QColor colour;
        double width;
        // Filled only for custom dash patterns; empty means a solid line or one of Qt's built-in
        // styles.
        QList<qreal> dashes; // in pixels
    };
    QList<TextItem> texts;
    QList<QPair<QLineF, Stroke>> lines;
    QList<QPair<QPolygonF, Stroke>> polylines;
    QList<QRectF> ellipses;
    int rects = 0;
    int pixmaps = 0;
    int paths = 0;
};

// Claims every paint feature, so QPainter hands over primitives as they are instead of emulating
// them with pixmaps. Coordinates then arrive untransformed, and each draw call that records a
// position maps it through t_ itself.
class RecordingEngine : public QPaintEngine {
public:
    explicit RecordingEngine(Drawn& d) : QPaintEngine(QPaintEngine::AllFeatures), d_(d) {}
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    Type type() const override { return QPaintEngine::User; }
    // QPainter calls this before drawing whenever state has changed. Only the fields flagged dirty
    // are taken over; the others keep their last value, so the members always hold the state for
    // the next primitive.
    void updateState(const QPaintEngineState& s) override
    {
        if (s.state() & DirtyTransform)
            t_ = s.transform();
        if (s.state() & DirtyPen)
            pen_ = s.pen();
        if (s.state() & DirtyFont)
            font_ = s.font();
    }
    Drawn::Stroke stroke() const
    {
        // The square root of the determinant is the length scale of a uniform transform: scaling
        // by 2 has determinant 4, so a pen 1.5 wide becomes 3. A pure rotation has determinant 1
        // and leaves the width alone.
        const double scale = std::sqrt(std::abs(t_.determinant()));
        const double w = pen_.widthF() * scale;
        QList<qreal> dashes;
        // Qt gives dash patterns in units of the pen width, while SVG gives them in lengths.
        // Multiplying converts them: pattern 3, 2 with a pen 2 wide becomes 6, 4. The transform's
        // scale is not applied here, unlike for the width.
        if (pen_.style() == Qt::CustomDashLine)
            for (qreal v : pen_.dashPattern())
                dashes << v * pen_.widthF();
        return {pen_.color(), w, dashes};
    }
    // The base class converts integer lines to QLineF and calls this overload, so one override
    // catches both kinds.
    void drawLines(const QLineF* lines, int n) override
    {
        for (int i = 0; i < n; ++i)
            d_.lines.append({t_.map(lines[i]), stroke()});
    }
    void drawPolygon(const QPointF* points, int n, PolygonDrawMode mode) override
    {
        // The points are mapped one by one rather than as a rectangle, so the order and number of
        // points stay comparable with the SVG's list.
        QPolygonF p;
        for (int i = 0; i < n; ++i)
            p << t_.map(points[i]);
        // Open polylines keep their points and stroke for comparison; filled polygons are merely
        // counted together with painter paths.
        if (mode == PolylineMode)
            d_.polylines.append({p, stroke()});
        else
            ++d_.paths;
    }
    void drawRects(const QRectF*, int n) override { d_.rects += n; }
    void drawEllipse(const QRectF& r) override { d_.ellipses.append(t_.mapRect(r)); }
    void drawPath(const QPainterPath&) override { ++d_.paths; }
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override { ++d_.pixmaps; }
    // Images share the counter with pixmaps, so a single zero check shows that nothing was
    // rasterised on the way.
    void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override { ++d_.pixmaps; }
    // The end point is found before mapping, by adding the advance along x. Under a rotation of
    // -90 degrees an advance of 40 maps to (0, -40), so the baseline runs upwards on the device.
    void drawTextItem(const QPointF& p, const QTextItem& item) override
    {
        const QFont f = item.font();
        d_.texts.append({item.text(), t_.map(p), t_.map(p + QPointF(item.width(), 0)), f.pixelSize(), f.bold(),
                         QFontInfo(f).family()});
    }

private:
    Drawn& d_;
    QTransform t_;
    QPen pen_;
    QFont font_;
};

// A paint device without pixels: it exists to give QPainter the recording engine. The Drawn passed
// in is held by reference and must outlive the device.
class RecordingDevice : public QPaintDevice {
public:
    explicit RecordingDevice(Drawn& d) : engine_(d) {}
    QPaintEngine* paintEngine() const override { return &engine_; }

protected:
    // With 96 dpi and a pixel ratio of 1, no hidden scaling enters, so recorded coordinates can be
    // compared directly with the SVG's user units.
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmWidth: return 800;
        case PdmHeight: return 500;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY: return 96;
        case PdmDevicePixelRatio: return 1;
        // Qt expects this ratio as an integer multiplied by its fixed scale factor, so this value
        // stands for exactly 1.0.
        case PdmDevicePixelRatioScaled: return int(QPaintDevice::devicePixelRatioFScale());
        default: return 1000;
        }
    }

private:
    // Mutable because paintEngine() is const in the base class yet must return a pointer to a
    // non-const engine.
    mutable RecordingEngine engine_;
};

// What the SVG document holds.
struct SvgText {
    QString text;
    QPointF at;
    // Degrees from the rotate() part of the transform; stays 0 for a text placed by x and y.
    int rotation = 0;
    QString anchor;
    // Used when the element carries no font-size of its own.
    double size = 13;
    bool bold = false;
};
struct SvgDoc {
    QList<SvgText> texts;
    QList<QLineF> lines;
    // The string is "colour width dashes" joined by single spaces; the drawing test builds the
    // same form from a recorded stroke.
    QList<QPair<QPolygonF, QString>> polylines; // points and stroke attributes
    int circles = 0;
    int rects = 0;
};

// Flattens the document into lists in document order, ignoring nesting. That order matters,
// because the test pairs the entries by index with what the painter drew.
SvgDoc readSvg(const std::string& svg)
{
    SvgDoc doc;
    QXmlStreamReader xml(QByteArray::fromStdString(svg));
    // readNextStartElement() returns false at each closing tag, not just at the end. The second
    // condition keeps the walk going through every level, and the check below skips the stops that
    // are not start tags. A parse error makes atEnd() true and ends the loop.
    while (xml.readNextStartElement() || !xml.atEnd()) {
        if (!xml.isStartElement())
            continue;
        const auto a = xml.attributes();
        // A missing attribute reads as an empty string and so becomes 0.
        const auto num = [&](const char* n) { return a.value(QLatin1String(n)).toDouble(); };
        const QStringView name = xml.name();
        if (name == QLatin1String("text")) {
            SvgText t;
            const QString transform = a.value(QLatin1String("transform")).toString();
            if (transform.isEmpty()) {
                t.at = {num("x"), num("y")};
            } else {
                // Rotated texts have their position in the transform: "translate(20.00 250.00)
                // rotate(-90)" gives the point (20, 250) and rotation -90. The angle must be a
                // whole number for the pattern to match.
                static const QRegularExpression re(QStringLiteral("translate\\(([-0-9.]+) ([-0-9.]+)\\) rotate\\((-?\\d+)\\)"));
                const auto m = re.match(transform);
                t.at = {m.captured(1).toDouble(), m.captured(2).toDouble()};
                t.rotation = m.captured(3).toInt();
            }
            t.anchor = a.value(QLatin1String("text-anchor")).toString();
            if (a.hasAttribute(QLatin1String("font-size")))
                t.size = num("font-size");
            t.bold = a.value(QLatin1String("font-weight")) == QLatin1String("bold");
            // Moves the reader on to the closing tag. By default it reports an error on child
            // elements, so this relies on each text element holding plain characters only.
            t.text = xml.readElementText();
            doc.texts.append(t);
        } else if (name == QLatin1String("line")) {
            doc.lines.append(QLineF(num("x1"), num("y1"), num("x2"), num("y2")));
        } else if (name == QLatin1String("polyline")) {
            QPolygonF p;
            // Expects "x,y" pairs separated by single spaces; a token without a comma would have
            // no second part to index.
            for (const QString& pair : a.value(QLatin1String("points")).toString().split(QLatin1Char(' '))) {
                const QStringList xy = pair.split(QLatin1Char(','));
                p << QPointF(xy[0].toDouble(), xy[1].toDouble());
            }
            // A solid line has no dasharray, so its string ends with a space. The test's string
            // for a stroke without dashes ends the same way.
            doc.polylines.append({p, a.value(QLatin1String("stroke")).toString() + QLatin1Char(' ') +
                                         a.value(QLatin1String("stroke-width")).toString() + QLatin1Char(' ') +
                                         a.value(QLatin1String("stroke-dasharray")).toString()});
        } else if (name == QLatin1String("circle")) {
            ++doc.circles;
        } else if (name == QLatin1String("rect")) {
            ++doc.rects;
        }
    }
    return doc;
}

// Inputs for one preset row with two values of the caller's choice. The preset number must exist,
// since the returned row pointer is dereferenced unchecked.
calc::StoredInputs korvell(int preset, std::int32_t rpm, std::int32_t want)
{
    calc::StoredInputs s{};
    const calc::PresetRow& row = *calc::presetRow(preset);
    for (int k = 0; k < calc::kPresetColumnCount; ++k)
        s[calc::indexOf(calc::kPresetColumns[static_cast<std::size_t>(k)])] = row[static_cast<std::size_t>(k)];
    // Written after the preset's columns, so the arguments win over anything the row may have put
    // in the same slots.
    s[calc::indexOf(calc::Input::enginerpm)] = rpm;
    s[calc::indexOf(calc::Input::reardrive_button)] = want;
    return s;
}

// Charts that use every kind of thing a scene holds: rotated texts on both
// sides, dashes, dots, labels with backdrops and leaders, titles that wrap.
QList<QPair<QString, chart::Chart>> sampleCharts()
{
    // The order matters: other tests pick entries 0 and 2 by index, so new charts belong at the
    // end.
    QList<QPair<QString, chart::Chart>> charts;
    const calc::DriveInputs t1 = calc::driveInputs(korvell(0, 40000, 5));
    charts.append({QStringLiteral("shift"), chart::shiftChart(t1, 38000, calc::SpeedUnit::kmh, "Korvell T1")});
    charts.append({QStringLiteral("shift above the engine speed, mph"),
                   chart::shiftChart(calc::driveInputs(korvell(3, 30000, 0)), 45000, calc::SpeedUnit::mph,
                                     "Korvell T4 with a very long description that has to wrap over more than one "
                                     "line of the title")});
    const calc::WearRequest r = calc::wearOverRun(20, 30, 10);
    charts.append({QStringLiteral("wear"), chart::wearChart(calc::wearRun(t1, r), r, calc::SpeedUnit::kmh)});
    // This chart has no grid line inside its plot, which the sharpness test allows for exactly one
    // chart.
    const calc::WearRequest one = calc::wearOverRun(0, 0, 1);
    charts.append({QStringLiteral("wear, one step, no wear"),
                   chart::wearChart(calc::wearRun(calc::driveInputs(korvell(4, 60000, -25)), one), one,
                                    calc::SpeedUnit::mph)});
    return charts;
}

} // namespace

class ChartPainterTest : public QObject {
    Q_OBJECT

private slots:
    // QFontInfo describes the font actually matched, so these checks fail if the system quietly
    // substitutes another family, weight or size.
    void chartFontIsDejaVuSans()
    {
        QVERIFY(ui::charts::installChartFont());
        const QFontInfo regular(ui::charts::chartFont({13, false}));
        QCOMPARE(regular.family(), QStringLiteral("DejaVu Sans"));
        QCOMPARE(regular.pixelSize(), 13);
        const QFontInfo bold(ui::charts::chartFont({16, true}));
        QCOMPARE(bold.family(), QStringLiteral("DejaVu Sans"));
        QVERIFY(bold.bold());
        QCOMPARE(bold.pixelSize(), 16);
    }

    void drawsWhatTheSvgWriterWrites_data()
    {
        QTest::addColumn<int>("index");
        const auto charts = sampleCharts();
        // Each row carries just an index; the test function builds the list again and picks its
        // chart from it.
        for (int i = 0; i < charts.size(); ++i)
            QTest::newRow(qPrintable(charts[i].first)) << i;
    }
    // Lays out one chart for both renderers and compares the recorded primitives with the parsed
    // SVG, kind by kind. Sizes are compared before each loop, since QCOMPARE leaves the function
    // on a mismatch and so guards the indexing that follows.
    void drawsWhatTheSvgWriterWrites()
    {
        QFETCH(int, index);
        const chart::Chart c = sampleCharts()[index].second;
        const SvgDoc svg = readSvg(chart::renderSvg(c));
        Drawn drawn;
        RecordingDevice device(drawn);
        {
            // The inner block destroys the painter, which ends painting before the results are
            // read and before the device goes away.
            QPainter painter(&device);
            ui::charts::paintScene(painter, chart::layOut(c));
        }
        QCOMPARE(drawn.pixmaps, 0);

        // Texts: the same strings in the same order, in the same font, with
        // their anchor where the SVG puts it (to its two decimals).
        QCOMPARE(drawn.texts.size(), svg.texts.size());
        for (int i = 0; i < svg.texts.size(); ++i) {
            const SvgText& want = svg.texts[i];
            const Drawn::TextItem& got = drawn.texts[i];
            QCOMPARE(got.text, want.text);
            QCOMPARE(got.family, QStringLiteral("DejaVu Sans"));
            QCOMPARE(got.pixelSize, int(want.size));
            QCOMPARE(got.bold, want.bold);
            // Qt records where the baseline starts, while SVG gives the anchor. For a text from x
            // 100 to 140, "middle" puts the anchor at 120 and "end" at 140; no anchor attribute
            // means the start.
            const double share = want.anchor == QLatin1String("middle") ? 0.5 : want.anchor == QLatin1String("end") ? 1 : 0;
            const QPointF anchor = got.start + (got.end - got.start) * share;
            QVERIFY2(std::abs(anchor.x() - want.at.x()) < 0.02 && std::abs(anchor.y() - want.at.y()) < 0.02,
                     qPrintable(QStringLiteral("%1 at %2,%3, SVG %4,%5").arg(got.text).arg(anchor.x()).arg(anchor.y())
                                    .arg(want.at.x()).arg(want.at.y())));
            // The direction of the baseline follows the rotation.
            const QPointF dir = got.end - got.start;
            // Device y grows downwards, so text turned by -90 degrees runs towards smaller y. Any
            // other non-zero rotation is taken to run downwards.
            if (want.rotation == 0)
                QVERIFY(dir.x() > 0 && std::abs(dir.y()) < 1e-6);
            else if (want.rotation == -90)
                QVERIFY(dir.y() < 0 && std::abs(dir.x()) < 1e-6);
            else
                QVERIFY(dir.y() > 0 && std::abs(dir.x()) < 1e-6);
        }

        // Lines: grid, leaders, ticks and legend keys, each within half a
        // pixel (lines along the axes sit on whole pixels).
        QCOMPARE(drawn.lines.size(), svg.lines.size());
        for (int i = 0; i < svg.lines.size(); ++i) {
            const QLineF& a = drawn.lines[i].first;
            const QLineF& b = svg.lines[i];
            // manhattanLength() adds both axes, so the whole allowance is shared by x and y. The
            // extra 0.01 beyond half a pixel covers the SVG's rounded decimals.
            QVERIFY2((a.p1() - b.p1()).manhattanLength() <= 0.51 && (a.p2() - b.p2()).manhattanLength() <= 0.51,
                     qPrintable(QStringLiteral("line %1").arg(i)));
        }
        // Paths: the same points, colour, width and dashes.
        QCOMPARE(drawn.polylines.size(), svg.polylines.size());
        for (int i = 0; i < svg.polylines.size(); ++i) {
            const QPolygonF& a = drawn.polylines[i].first;
            const QPolygonF& b = svg.polylines[i].first;
            QCOMPARE(a.size(), b.size());
            // Two decimals leave at most 0.005 of error per axis, 0.01 in sum; paths are therefore
            // not allowed to snap to pixels as the straight lines are.
            for (int k = 0; k < a.size(); ++k)
                QVERIFY((a[k] - b[k]).manhattanLength() < 0.011);
            const Drawn::Stroke& s = drawn.polylines[i].second;
            QString dashes;
            for (qreal v : s.dashes)
                dashes += (dashes.isEmpty() ? QString() : QStringLiteral(" ")) + QString::number(v);
            // A stroke 2 wide with dashes 6 and 4 reads "#rrggbb 2.0 6 4". QColor::name() yields
            // lower-case hex, so the SVG's colours have to be written that way too.
            QCOMPARE(s.colour.name() + QLatin1Char(' ') + QString::number(s.width, 'f', 1) + QLatin1Char(' ') + dashes,
                     svg.polylines[i].second);
        }
        QCOMPARE(drawn.ellipses.size(), svg.circles);
        // Background, plot frame and label backdrops.
        QCOMPARE(drawn.rects, svg.rects - 1); // the SVG's clip path is a rect too
    }

    void sharpAtOneAndAHalfAndTwice_data()
    {
        QTest::addColumn<double>("ratio");
        QTest::newRow("1.5x") << 1.5;
        QTest::newRow("2x") << 2.0;
    }
    // The plot's frame is one pixel wide: at 1.5x and 2x it covers two whole
    // device pixels of full black, with no grey fringe beside them.
    void sharpAtOneAndAHalfAndTwice()
    {
        QFETCH(double, ratio);
        const auto charts = sampleCharts();
        int gridsChecked = 0;
        for (const auto& [name, c] : charts) {
            // Laid out at the same default size as renderImage() uses, so a scene coordinate times
            // the ratio is a position in the image.
            const chart::Scene scene = chart::layOut(c);
            const QImage image = ui::charts::renderImage(c, ratio);
            QCOMPARE(image.size(), QSize(int(800 * ratio), int(500 * ratio)));
            int rowsChecked = 0;
            for (double y = scene.plot.top + 4; y < scene.plot.bottom - 4; y += 7) {
                // Rows where no label's backdrop reaches the frame.
                bool clear = true;
                // Skips a row if a backdrop comes within 2 pixels of it vertically and starts no
                // further right than 3 pixels inside the frame.
                for (const chart::Box& b : scene.backdrops)
                    clear = clear && !(b.top - 2 <= y && y <= b.bottom + 2 && b.left <= scene.plot.left + 3);
                for (const chart::Line& g : scene.grid)
                    clear = clear && std::abs(g.from.y - y) > 2;
                if (!clear)
                    continue;
                const int row = int(y * ratio);
                // Truncated to a device pixel, so it may be slightly off the true edge; the check
                // on x further down allows for that.
                const int edge = int(scene.plot.left * ratio);
                // Outside the frame nothing else is drawn in these rows:
                // white, then two pixels of full black.
                int x = edge - 4;
                // Walks over white only, so a grey fringe stops it just as black does, and the
                // test for full black then fails. The upper bound ends the walk if there is no
                // frame at all.
                while (x < edge + 4 && image.pixel(x, row) == qRgb(255, 255, 255))
                    ++x;
                QVERIFY2(image.pixel(x, row) == qRgb(0, 0, 0) && image.pixel(x + 1, row) == qRgb(0, 0, 0),
                         qPrintable(name + QStringLiteral(": no sharp frame at row %1").arg(row)));
                QVERIFY(x >= edge - 2 && x <= edge + 1);
                // The pixel after them is whatever the plot holds, but not black.
                QVERIFY(image.pixel(x + 2, row) != qRgb(0, 0, 0));
                ++rowsChecked;
            }
            // Without this, a chart whose rows were all skipped would pass with nothing tested.
            QVERIFY(rowsChecked > 10);
            // A grid line inside the plot: two device pixels of the grid's
            // grey, in every row where nothing else is drawn over it.
            const auto inner = std::find_if(scene.grid.begin(), scene.grid.end(), [&](const chart::Line& g) {
                // Picks the first vertical grid line well clear of both frame sides, so the pixels
                // examined around it cannot include the frame.
                return g.from.x == g.to.x && g.from.x > scene.plot.left + 5 && g.from.x < scene.plot.right - 5;
            });
            if (inner == scene.grid.end())
                continue; // one wear step: ticks at the ends only
            ++gridsChecked;
            const int centre = int(inner->from.x * ratio);
            rowsChecked = 0;
            for (int row = int(scene.plot.top * ratio) + 3; row < int(scene.plot.bottom * ratio) - 3; ++row) {
                int grey = 0;
                bool other = false;
                for (int x = centre - 3; x <= centre + 3; ++x) {
                    const QRgb p = image.pixel(x, row);
                    // The comparison adds 1 for each exact match among the seven pixels. A blended
                    // shade counts as "other" and skips the row, so a blurred line is caught by
                    // the row count after the loop instead.
                    grey += p == qRgb(0xdd, 0xdd, 0xdd);
                    other = other || (p != qRgb(0xdd, 0xdd, 0xdd) && p != qRgb(255, 255, 255));
                }
                // A horizontal grid line would fill the whole window with the same grey, giving
                // seven matches instead of two.
                const bool across = std::any_of(scene.grid.begin(), scene.grid.end(), [&](const chart::Line& g) {
                    return g.from.y == g.to.y && std::abs(g.from.y * ratio - row) < 3;
                });
                if (other || across)
                    continue;
                QVERIFY2(grey == 2, qPrintable(name + QStringLiteral(": %1 grey pixels at row %2").arg(grey).arg(row)));
                ++rowsChecked;
            }
            QVERIFY(rowsChecked > 50);
        }
        // Exactly one chart may take the early continue above; a second chart without an inner
        // grid line fails here.
        QCOMPARE(gridsChecked, charts.size() - 1);
    }

    void viewScalesAndNamesItsChart()
    {
        const chart::Chart c = sampleCharts()[0].second;
        ui::charts::ChartView view;
        view.resize(900, 600);
        view.setChart(c);
        QCOMPARE(view.accessibleName(), QString::fromStdString(c.title));
        const QString d = view.accessibleDescription();
        QVERIFY2(d.startsWith(QStringLiteral("Engine speed (rpm) against Road speed (km/h).")), qPrintable(d));
        QVERIFY2(d.contains(QStringLiteral("Through the shift: from 0 rpm at 0 km/h to 40000 rpm at 96.08 km/h.")),
                 qPrintable(d));
        QVERIFY2(d.contains(QStringLiteral("1st gear: from 0 rpm at 0 km/h to 40000 rpm at 78.29 km/h.")), qPrintable(d));
        // The numbers agree with each other: the sample shifts at 38000 rpm, and 78.29 km/h *
        // 38000 / 40000 is about 74.4. The speeds' ratio 78.29 / 96.08 is about 0.8148, which is
        // the 18.52 % drop and takes 38000 to about 30963.
        QVERIFY2(d.contains(QStringLiteral("Labels: rpm drop 18.52 % (to 30963 rpm); shift at 74.37 km/h.")), qPrintable(d));
        // Qt's accessibility cache owns the interface, so it is not deleted here.
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(&view);
        QVERIFY(a);
        QCOMPARE(a->role(), QAccessible::Chart);
        QCOMPARE(a->text(QAccessible::Name), view.accessibleName());
        QCOMPARE(a->text(QAccessible::Description), d);

        // Laid out at its own size above the least, scaled below it.
        QCOMPARE(view.scene().width, 900.0);
        QCOMPARE(view.sceneRect(), QRectF(0, 0, 900, 600));
        // The view is still hidden, and Qt holds back resize events until it is shown, so the
        // scene has to follow the current size without one.
        view.resize(240, 300);
        QCOMPARE(view.scene().width, 480.0);
        QCOMPARE(view.scene().height, 300.0);
        // The 480 x 300 scene must fit a width of 240, so the scale is 0.5 and it covers 240 x
        // 150. The 150 pixels left over in height are split evenly, which puts the top at 75.
        QCOMPARE(view.sceneRect(), QRectF(0, 75, 240, 150));
        // Painted as vectors at 2x: the grab has twice the pixels.
        view.resize(600, 400);
        // Lets show() go through the usual steps without a window appearing on the screen.
        view.setAttribute(Qt::WA_DontShowOnScreen);
        view.show();
        const QPixmap p = view.grab();
        // Written against the pixmap's own ratio, so it holds whatever scale the test's screen
        // has.
        QVERIFY(p.width() == 600 * p.devicePixelRatio());
    }

    void exportsWritten()
    {
        guitest::ScratchDir dir;
        const chart::Chart c = sampleCharts()[2].second;
        const QString svg = dir.filePath(QStringLiteral("wear.svg")), png = dir.filePath(QStringLiteral("wear.png"));
        // The writers return an error message; an empty string means success.
        QCOMPARE(ui::charts::writeSvg(c, svg), QString());
        QCOMPARE(ui::charts::writePng(c, png), QString());
        QFile f(svg);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // Compared byte for byte, so the export may not add a header, change line ends or lay the
        // chart out at another size.
        QCOMPARE(f.readAll(), QByteArray::fromStdString(chart::renderSvg(c)));
        QProcess xmllint;
        // With --noout the tool parses the file and prints no document; the exit code alone tells
        // whether it is well-formed. The program's path comes from the build through the macro.
        xmllint.start(QStringLiteral(XMLLINT), {QStringLiteral("--noout"), svg});
        // Also returns false if the process never started, so a missing tool fails the test here.
        QVERIFY(xmllint.waitForFinished(60000));
        QCOMPARE(xmllint.exitCode(), 0);
        QImage image;
        QVERIFY(image.load(png, "PNG"));
        // The default 800 x 500 layout at twice the pixels.
        QCOMPARE(image.size(), QSize(1600, 1000));
        // Where nothing can be written: said, and no file.
        const QString nowhere = dir.filePath(QStringLiteral("missing/wear.svg"));
        // The "missing" directory is never created, so opening the target fails and a message must
        // come back.
        QVERIFY(!ui::charts::writeSvg(c, nowhere).isEmpty());
        QVERIFY(!ui::charts::writePng(c, dir.filePath(QStringLiteral("missing/wear.png"))).isEmpty());
        QVERIFY(!QFile::exists(nowhere));
    }
};

VELTRANE_GUITEST_MAIN(ChartPainterTest)
#include "tst_chartpainter.moc"
