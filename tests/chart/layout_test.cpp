// Charts laid out for extreme setups: every text inside the picture, clear of
// the plot's edge and of the other texts; well-formed SVG; whole steps on the
// wear axis; the gear lines above the path through the shift.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <filesystem>
#include <fstream>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "calc/decimaltext.h"
#include "calc/gearing.h"
#include "calc/inputs.h"
#include "calc/presets.h"
#include "calc/wear.h"
#include "chart/drivecharts.h"
#include "chart/layout.h"
#include "chart/svg.h"
#include "chart/text.h"

namespace {

namespace fs = std::filesystem;
using calc::Input;

std::string describe(const chart::Box& b)
{
    return "[" + std::to_string(b.left) + ", " + std::to_string(b.top) + " - " + std::to_string(b.right) + ", " +
           std::to_string(b.bottom) + "]";
}

// What must hold for any chart: texts inside the picture; a label at a point
// inside the plot, every other text outside it; no two texts on each other.
void checkScene(const chart::Scene& s)
{
    // Scene boxes are in picture coordinates from the top left corner, with y growing downwards,
    // so bottom is the larger number.
    const chart::Box picture{0, 0, s.width, s.height};
    // A fatal assertion in a helper ends the helper alone: the caller goes on with its own checks,
    // which is why the big loops ask HasFailure themselves.
    ASSERT_LT(s.plot.left, s.plot.right);
    ASSERT_LT(s.plot.top, s.plot.bottom);
    EXPECT_TRUE(picture.contains(s.plot));
    for (std::size_t i = 0; i < s.texts.size(); ++i) {
        const chart::Text& t = s.texts[i];
        SCOPED_TRACE("\"" + t.text + "\" at " + describe(t.box));
        EXPECT_TRUE(picture.contains(t.box)) << "leaves the picture";
        if (t.role == chart::TextRole::label)
            EXPECT_TRUE(s.plot.contains(t.box)) << "label not inside the plot " << describe(s.plot);
        else
            EXPECT_FALSE(s.plot.overlaps(t.box)) << "on the plot " << describe(s.plot);
        // Lines of one text touch; rounding may make them share a hair.
        const chart::Box core{t.box.left + 1e-9, t.box.top + 1e-9, t.box.right - 1e-9, t.box.bottom - 1e-9};
        // Starting at i + 1 compares each pair once. The shrunk core is what lets touching lines
        // pass: a box ending at 30.0000000001 has a core ending just under 30, so it does not
        // cover a box that begins at 30.
        for (std::size_t j = i + 1; j < s.texts.size(); ++j)
            EXPECT_FALSE(core.overlaps(s.texts[j].box)) << "covers \"" << s.texts[j].text << "\"";
    }
}

std::string unescape(std::string s)
{
    // &amp; comes last on purpose. The text "&lt;" stands in the document as "&amp;lt;"; with
    // &amp; handled first it would turn into "&lt;" and then wrongly into "<".
    for (const auto& [entity, c] : std::vector<std::pair<std::string, std::string>>{
             {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&amp;", "&"}})
        for (std::size_t p; (p = s.find(entity)) != std::string::npos;)
            s.replace(p, entity.size(), c);
    return s;
}

// The text elements of the SVG, read back and measured from the document
// alone: each box inside the picture. Returns how many there are.
std::size_t checkSvgTexts(const std::string& svg)
{
    // Groups 1 and 2 hold the place of an upright text, 3 to 5 the place and angle of a turned
    // one, then 6 the anchor, 7 the font size, 8 bold and 9 the content. The attributes must come
    // in exactly this order, and the content must have its "<" escaped, so a change in how the
    // writer forms an element has to be made here too.
    static const std::regex element(
        R"re(<text (?:x="([-0-9.]+)" y="([-0-9.]+)"|transform="translate\(([-0-9.]+) ([-0-9.]+)\) rotate\((-?[0-9]+)\)")(?: text-anchor="(middle|end)")?(?: font-size="([0-9.]+)")?( font-weight="bold")?>([^<]*)</text>)re");
    // The font set once for the whole document. An element without its own font-size is measured
    // below at 13, so that fallback holds only while this default is written.
    EXPECT_NE(svg.find("font-family=\"DejaVu Sans, sans-serif\" font-size=\"13\""), std::string::npos);
    std::size_t count = 0;
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), element); it != std::sregex_iterator(); ++it) {
        const std::smatch& m = *it;
        ++count;
        // The two placements are alternatives in the pattern, so a match in group 3 means that
        // groups 1 and 2 are empty and must not be given to stod, which throws on an empty string.
        const bool turned = m[3].matched;
        const double x = std::stod(turned ? m[3].str() : m[1].str()), y = std::stod(turned ? m[4].str() : m[2].str());
        const int rotation = turned ? std::stoi(m[5].str()) : 0;
        const chart::Font f{m[7].matched ? std::stod(m[7].str()) : 13.0, m[8].matched};
        const std::string text = unescape(m[9].str());
        const double w = chart::textWidth(text, f), a = chart::ascent(f), d = chart::descent(f);
        // How much of the text's length lies before its anchor. For a width of 80 that is 40 with
        // middle, 80 with end, and 0 where no anchor is written, since SVG texts start at their
        // anchor by default.
        const double before = m[6].str() == "middle" ? w / 2 : m[6].str() == "end" ? w : 0;
        // Along the text from before to after its anchor; across it from the
        // ascent to the descent.
        double left = x - before, right = x + w - before, top = y - a, bottom = y + d;
        // At -90 the text reads upwards: its ascent points left and its end lies above the anchor.
        // With y = 250, a width of 80 and the end anchor, before is 80 and the text runs from 250
        // down to 330; with middle it runs from 210 to 290. At 90 both directions are mirrored.
        if (rotation == -90)
            left = x - a, right = x + d, top = y - (w - before), bottom = y + before;
        else if (rotation == 90)
            left = x - d, right = x + a, top = y - before, bottom = y + (w - before);
        else
            EXPECT_EQ(rotation, 0);
        // The limits are the picture's 800 by 500, written as numbers because the document is this
        // function's sole source. A change of the picture's size must be repeated here.
        EXPECT_GE(left, 0) << text;
        EXPECT_GE(top, 0) << text;
        EXPECT_LE(right, 800) << text;
        EXPECT_LE(bottom, 500) << text;
    }
    // A plain count of opening tags, independent of the pattern. Without it an element the pattern
    // fails to match would drop out of the loop and go unmeasured unnoticed.
    std::size_t elements = 0;
    for (std::size_t p = 0; (p = svg.find("<text", p)) != std::string::npos; ++p)
        ++elements;
    EXPECT_EQ(count, elements) << "text elements the pattern did not read";
    return count;
}

// Writes the documents to a fresh folder and has xmllint read them all.
void checkWellFormed(const std::vector<std::string>& documents)
{
    // The process id keeps test programs running at the same time out of each other's folder. Ids
    // are reused, so a folder left by an earlier run is removed first.
    const fs::path dir = fs::temp_directory_path() / ("veltrane-chart-test-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    // One xmllint run reads every document, which saves starting hundreds of processes. --noout
    // leaves nothing but the parser's complaints as output. The command line grows with each
    // document added.
    std::string command = "xmllint --noout";
    for (std::size_t i = 0; i < documents.size(); ++i) {
        const fs::path file = dir / ("chart-" + std::to_string(i) + ".svg");
        // The stream is a temporary, closed at the end of this statement, so the file is fully
        // written before xmllint reads it.
        std::ofstream(file) << documents[i];
        command += " '" + file.string() + "'";
    }
    // Any status but 0 fails the test, and that includes a machine without xmllint, where the
    // shell itself reports an error: the check is never skipped quietly.
    const int status = std::system((command + " 2>&1").c_str());
    EXPECT_EQ(status, 0) << command;
    // Reached after a failure too, as the check above is not fatal. The documents are then gone,
    // and the scoped traces and the command are what is left to go by.
    fs::remove_all(dir);
}

// Starts from all zeros and copies the preset's values, each to the input its column names; row[i]
// belongs to kPresetColumns[i]. The rpm is set last, so it wins over anything the preset holds.
// The preset must exist, since the row pointer is used unchecked.
calc::StoredInputs presetInputs(int preset, std::int32_t rpm)
{
    calc::StoredInputs stored{};
    const calc::PresetRow& row = *calc::presetRow(preset);
    for (std::size_t i = 0; i < calc::kPresetColumns.size(); ++i)
        stored[calc::indexOf(calc::kPresetColumns[i])] = row[i];
    stored[calc::indexOf(Input::enginerpm)] = rpm;
    return stored;
}

void set(calc::StoredInputs& s, Input i, std::int32_t v)
{
    s[calc::indexOf(i)] = v;
}

// The longest description a setup gets: a preset and every input changed.
const std::string kLongSetup =
    "Korvell T4 with frontpulley=80, innercrossover=5, outercrossover=80, side_pulley_rear=5, mid_pulley_rear=80, "
    "pulley_rear=5, klokgear1=25, klokgear2=10, bakgear1=35, bakgear2=60, reartiresize=85.0, fronttiresize=30.0, "
    "enginerpm=60000, reardrive_button=-25";
// And one no one should write: no spaces, controls, broken UTF-8, wide characters.
const std::string kHostileSetup = std::string(120, 'W') + "\x1b[31m\xff\xfe<&>\"" + "\u8ECA\u8ECA\U0001F600" +
                                  std::string(80, 'M');

// Teeth for both gears. A clutch1st of 0 marks the row that keeps the preset's own gears.
struct Gears {
    const char* name;
    std::int32_t clutch1st, spur1st, clutch2nd, spur2nd;
};
// The spur divided by the clutch bell gives the reduction: 60 / 10 = 6 is the shortest gear here
// and 35 / 25 = 1.4 the tallest. Between them the rows make the engine speed fall, rise and stay
// the same at the shift, so each wording of the rpm label is reached.
const Gears kGears[] = {
    {"preset gears", 0, 0, 0, 0},
    {"1st shortest, 2nd tallest", 10, 60, 25, 35},
    {"2nd shorter than 1st", 25, 35, 10, 60},
    {"both shortest", 10, 60, 10, 60},
    {"both tallest", 25, 35, 25, 35},
};

TEST(ShiftChart, ExtremeSetupsFitThePicture)
{
    // The documents are gathered and checked together after the loops, so the early return on a
    // failure leaves xmllint out.
    std::vector<std::string> documents;
    int charts = 0;
    for (const Gears& g : kGears)
        for (std::int32_t pulleys : {0, 5, 80})
            for (std::int32_t tyre : {300, 850})
                for (std::int32_t rpm : {10000, 60000})
                    for (std::int32_t shift : {10000, rpm, 60000})
                        for (calc::SpeedUnit unit : {calc::SpeedUnit::kmh, calc::SpeedUnit::mph})
                            for (const std::string* setup : {&kLongSetup, &kHostileSetup}) {
                                calc::StoredInputs s = presetInputs(3, rpm);
                                // The numbering is crossed: klokgear2 and bakgear2 carry 1st gear,
                                // klokgear1 and bakgear1 carry 2nd. Setting them the other way
                                // round would swap drops and rises.
                                if (g.clutch1st != 0) {
                                    set(s, Input::klokgear2, g.clutch1st), set(s, Input::bakgear2, g.spur1st);
                                    set(s, Input::klokgear1, g.clutch2nd), set(s, Input::bakgear1, g.spur2nd);
                                }
                                // With pulleys at 0 neither branch applies and the preset's
                                // pulleys stay.
                                if (pulleys == 5) // the front driven fastest
                                    for (Input i : {Input::frontpulley, Input::innercrossover, Input::side_pulley_rear,
                                                    Input::mid_pulley_rear, Input::pulley_rear})
                                        set(s, i, 5);
                                if (pulleys == 80)
                                    for (Input i : {Input::frontpulley, Input::outercrossover, Input::mid_pulley_rear})
                                        set(s, i, 80);
                                set(s, Input::reartiresize, tyre), set(s, Input::fronttiresize, tyre);
                                SCOPED_TRACE(testing::Message() << g.name << ", pulleys " << pulleys << ", tyres "
                                                                << tyre << ", rpm " << rpm << ", shift " << shift
                                                                << (unit == calc::SpeedUnit::mph ? ", mph" : ""));
                                const chart::Chart c = chart::shiftChart(calc::driveInputs(s), shift, unit, *setup);
                                const chart::Scene scene = chart::layOut(c);
                                checkScene(scene);
                                const std::string svg = chart::renderSvg(c);
                                // renderSvg starts from the chart and not from this scene, so
                                // equal counts show that each text laid out is written once and
                                // none is added.
                                EXPECT_EQ(checkSvgTexts(svg), scene.texts.size());
                                // Every point of every line in the plot.
                                for (const chart::Path& p : scene.paths)
                                    for (const chart::Point& q : p.points)
                                        EXPECT_TRUE(scene.plot.contains({q.x, q.y, q.x, q.y}))
                                            << q.x << ", " << q.y;
                                // The rpm drop is labelled, inside the plot (checked above), as
                                // the rise it is where 1st gear is the taller.
                                const calc::DriveInputs in = calc::driveInputs(s);
                                // Positive where the engine speed falls at the shift, negative
                                // where it rises, 0 where both gears are equally tall.
                                const int direction = calc::shiftDirection(calc::firstGear(in), calc::secondGear(in));
                                const std::string said = direction > 0   ? "rpm drop "
                                                         : direction < 0 ? "rpm rise "
                                                                         : "no rpm drop (stays at ";
                                EXPECT_EQ(std::count_if(scene.texts.begin(), scene.texts.end(),
                                                        [&](const chart::Text& t) {
                                                            // rfind with position 0 tests for a prefix. The
                                                            // search for " -" rejects a signed figure: a rise
                                                            // has to read "rpm rise 3.13 %" and not "rpm drop
                                                            // -3.13 %".
                                                            return t.role == chart::TextRole::label &&
                                                                   t.text.rfind(said, 0) == 0 &&
                                                                   t.text.find(" -") == std::string::npos;
                                                        }),
                                          1);
                                documents.push_back(svg);
                                ++charts;
                                // One bad combination tends to bring many more, so the test stops
                                // at the first, with its trace.
                                if (HasFailure())
                                    return;
                            }
    checkWellFormed(documents);
    // The number of choices in each loop, 720 in all. The shift list always repeats one of its
    // ends, as rpm is 10000 or 60000, and still counts as three. Adding a value to a loop means
    // changing its factor.
    EXPECT_EQ(charts, 5 * 3 * 2 * 2 * 3 * 2 * 2);
}

// The shift's labels give the figures of the shift's text: rounded once
// from the exact fraction of the teeth, an exact half away from zero.
TEST(ShiftChart, LabelsRoundHalvesAwayFromZero)
{
    // The percentages are exact in binary, so no representation error tips them and the rule for
    // ties alone decides. Rounding halves to even would print 40.62 and 3.12 where 40.63 and 3.13
    // are wanted.
    const struct {
        const char* what;
        std::int32_t bell1st, spur1st, bell2nd, spur2nd, rpm, shift;
        const char* label;
    } cases[] = {
        // drop 100 * (40 * 16 - 10 * 38) / 640 = 40.625, after 10000 * 380 / 640 = 5937.5
        {"a drop and the rpm after it, binary halves", 10, 40, 16, 38, 40000, 10000, "rpm drop 40.63 % (to 5938 rpm)"},
        // 1st taller: 100 * (12 * 55 - 40 * 16) / 640 = 3.125 up, to 40000 * 660 / 640 = 41250
        {"a rise", 12, 40, 16, 55, 40000, 40000, "rpm rise 3.13 % (to 41250 rpm)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        calc::StoredInputs s = presetInputs(0, c.rpm);
        set(s, Input::klokgear2, c.bell1st), set(s, Input::bakgear2, c.spur1st);
        set(s, Input::klokgear1, c.bell2nd), set(s, Input::bakgear1, c.spur2nd);
        const chart::Chart chart = chart::shiftChart(calc::driveInputs(s), c.shift, calc::SpeedUnit::kmh, "halves");
        // Fatal, because front() on an empty vector is undefined.
        ASSERT_FALSE(chart.labels.empty());
        EXPECT_EQ(chart.labels.front().text, c.label);
    }
}

// The gear lines stay visible over the path through the shift: drawn after
// it and narrower, so the broad path shows at both sides of each.
TEST(ShiftChart, GearLinesAboveThePath)
{
    const chart::Chart c = chart::shiftChart(calc::driveInputs(presetInputs(0, 40000)), 38000, calc::SpeedUnit::kmh,
                                             "Korvell T1");
    ASSERT_EQ(c.series.size(), 3u);
    const chart::Scene s = chart::layOut(c);
    // Paths come in the order of the series and are drawn in that order, so index 0 is the broad
    // path underneath and 1 and 2 are the gears. The sizes are asserted first because the loop
    // indexes both vectors.
    ASSERT_EQ(s.paths.size(), 3u);
    EXPECT_EQ(c.series[0].name, "through the shift");
    for (std::size_t i : {1u, 2u}) {
        EXPECT_NE(c.series[i].name.find("gear"), std::string::npos);
        // Less than half as wide: a gear line of 3 centred on a path of 8, for example, leaves 2.5
        // of the path showing at each side.
        EXPECT_LT(s.paths[i].stroke.width * 2, s.paths[0].stroke.width);
        EXPECT_NE(s.paths[i].stroke.colour, s.paths[0].stroke.colour);
    }
    // Both labels keep clear of every line of an ordinary setup.
    std::size_t labels = 0;
    for (const chart::Text& t : s.texts) {
        if (t.role != chart::TextRole::label)
            continue;
        ++labels;
        for (const chart::Path& p : s.paths)
            for (std::size_t i = 1; i < p.points.size(); ++i) {
                // Sampled along the segment, widened by the half stroke.
                for (int k = 0; k <= 100; ++k) {
                    // 101 samples a segment: along one 600 long they lie 6 apart, less than the
                    // height of a line of text, so a label lying across the line is met by a
                    // sample.
                    const double x = p.points[i - 1].x + (p.points[i].x - p.points[i - 1].x) * k / 100;
                    const double y = p.points[i - 1].y + (p.points[i].y - p.points[i - 1].y) * k / 100;
                    const double h = p.stroke.width / 2;
                    EXPECT_FALSE(t.box.overlaps({x - h, y - h, x + h, y + h})) << t.text;
                }
            }
    }
    // Without this count the loop above would also pass on a scene that has no labels.
    EXPECT_EQ(labels, 2u);
}

// The wear is the total over the whole run, in tenths of a millimetre: 550 is 55.0 mm.
struct WearCase {
    std::int32_t steps, frontWear, rearWear;
};

TEST(WearChart, WholeStepsAxisEndingAtTheLastStep)
{
    std::vector<std::string> documents;
    // The cases take in the shortest run, no wear at all, wear on one end alone, step counts such
    // as 7 and 13 that do not divide evenly, and 999 beside 1000, where a round tick step would
    // not end on the last step.
    for (const WearCase& w : std::vector<WearCase>{
             {1, 5, 5}, {1, 0, 0}, {2, 10, 30}, {7, 3, 3}, {10, 10, 20}, {13, 1, 1}, {999, 550, 0}, {1000, 0, 550},
             {1000, 550, 550}})
        for (calc::SpeedUnit unit : {calc::SpeedUnit::kmh, calc::SpeedUnit::mph}) {
            SCOPED_TRACE(testing::Message() << w.steps << " steps, wear " << w.frontWear << "/" << w.rearWear
                                            << (unit == calc::SpeedUnit::mph ? ", mph" : ""));
            // The largest tyres and the highest rpm used in these tests give high speeds and so
            // wide tick labels on the speed axis.
            calc::StoredInputs s = presetInputs(1, 60000);
            set(s, Input::reartiresize, 850), set(s, Input::fronttiresize, 850);
            const calc::DriveInputs in = calc::driveInputs(s);
            const calc::WearRequest request = calc::wearOverRun(w.frontWear, w.rearWear, w.steps);
            const std::vector<calc::WearRow> rows = calc::wearRun(in, request);
            const chart::Chart plain = chart::wearChart(rows, request, unit);
            EXPECT_EQ(plain.title, "Tyre wear: rear " + calc::tenthsText(w.rearWear) + " mm, front " +
                                       calc::tenthsText(w.frontWear) + " mm over " + std::to_string(w.steps) +
                                       (w.steps == 1 ? " step" : " steps"));
            // The second title is far too long for one line. The step axis has to come out the
            // same under it, so the same checks run on both.
            for (const std::string& title : {plain.title, plain.title + " of " + kLongSetup}) {
                chart::Chart c = plain;
                c.title = title;
                const chart::Scene scene = chart::layOut(c);
                checkScene(scene);
                // scene.x is the scale of the x axis: from and to are its range, and calling it
                // turns a step into a picture coordinate.
                EXPECT_EQ(scene.x.from, 0);
                EXPECT_EQ(scene.x.to, w.steps);
                EXPECT_DOUBLE_EQ(scene.x(w.steps), scene.plot.right);
                // The x tick labels: whole steps from 0, none past the last.
                std::vector<std::string> xTicks;
                // Tick labels of the other axes stand beside the plot, so lying wholly below it
                // picks out those of the step axis.
                for (const chart::Text& text : scene.texts)
                    if (text.role == chart::TextRole::tickLabel && text.box.top > scene.plot.bottom)
                        xTicks.push_back(text.text);
                ASSERT_GE(xTicks.size(), 2u);
                EXPECT_EQ(xTicks.front(), "0");
                for (const std::string& tick : xTicks) {
                    // Digits alone: this refuses a fraction such as "0.5" and also a separator as
                    // in "1,000".
                    EXPECT_EQ(tick.find_first_not_of("0123456789"), std::string::npos) << tick;
                    EXPECT_LE(std::stoi(tick), w.steps);
                }
                if (w.steps <= 7) {
                    // Short runs label every step: 7 steps give the 8 labels 0 to 7.
                    EXPECT_EQ(xTicks.size(), static_cast<std::size_t>(w.steps + 1));
                }
                if (w.steps == 1000) {
                    EXPECT_EQ(xTicks.back(), "1000");
                }
                // A dot per row while they stay apart; none once they merge.
                EXPECT_EQ(scene.dots.size(), w.steps <= 13 ? 3 * rows.size() : 0u);
                EXPECT_EQ(checkSvgTexts(chart::renderSvg(c)), scene.texts.size());
                documents.push_back(chart::renderSvg(c));
            }
        }
    checkWellFormed(documents);
}

// Binary mode keeps the bytes as they are for an exact comparison. A file that cannot be opened
// reads as an empty string, which then fails against the drawn chart instead of throwing.
std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The extreme charts in docs/charts are what the library draws for them
// (veltrane-calc wrote them; see docs/charts/README.md).
TEST(CommittedCharts, AreWhatTheLibraryDraws)
{
    // The build has to define VELTRANE_SOURCE_DIR. The comparison is byte for byte, so any
    // deliberate change to the drawing means writing both files again.
    const fs::path dir = fs::path(VELTRANE_SOURCE_DIR) / "docs" / "charts";
    calc::StoredInputs s = presetInputs(3, 60000);
    // These are the values that kLongSetup spells out, which is also the description drawn in the
    // chart. Change one and the other must follow, along with the committed file.
    for (const auto& [input, value] : std::vector<std::pair<Input, std::int32_t>>{
             {Input::frontpulley, 80}, {Input::innercrossover, 5}, {Input::outercrossover, 80},
             {Input::side_pulley_rear, 5}, {Input::mid_pulley_rear, 80}, {Input::pulley_rear, 5},
             {Input::klokgear1, 25}, {Input::klokgear2, 10}, {Input::bakgear1, 35}, {Input::bakgear2, 60},
             {Input::reartiresize, 850}, {Input::fronttiresize, 300}, {Input::reardrive_button, -25}})
        set(s, input, value);
    EXPECT_EQ(chart::renderSvg(chart::shiftChart(calc::driveInputs(s), 10000, calc::SpeedUnit::mph, kLongSetup)),
              readFile(dir / "shift-extreme.svg"));

    calc::StoredInputs w = presetInputs(0, 60000);
    set(w, Input::reartiresize, 850), set(w, Input::fronttiresize, 850);
    // Front wear comes first: 30.0 mm at the front and 20.0 mm at the rear over 1000 steps.
    const calc::WearRequest request = calc::wearOverRun(300, 200, 1000);
    EXPECT_EQ(chart::renderSvg(chart::wearChart(calc::wearRun(calc::driveInputs(w), request), request,
                                                calc::SpeedUnit::mph)),
              readFile(dir / "wear-1000-steps.svg"));
}

// Any description at all: long texts everywhere, labels in the plot's
// corners, many legend entries, values far out of range.
TEST(Layout, HostileDescriptionsStayInside)
{
    // 300 letters without a space give a line breaker nowhere to break, while the sentence below,
    // 680 characters long, offers breaks throughout.
    const std::string word(300, 'W');
    std::string sentence;
    for (int i = 0; i < 40; ++i)
        sentence += "long words again ";
    for (const std::string& text : {sentence, word, std::string("\x01\x02\xc3"), std::string()}) {
        chart::Chart c;
        c.title = text;
        c.x = {text, -1e9, 1e9};
        c.left = {text, 0.001, 0.002};
        c.right = chart::ChartAxis{text, -123456789, 987654321};
        // The remainders by 2 and by 3 bring the first two flags together in each of their four
        // combinations; series 5 has both set.
        for (int i = 0; i < 6; ++i)
            c.series.push_back({text, "#123456", 2, i % 2 == 1, i % 3 == 2, true, {{-1e9, 0.001}, {1e9, 0.002}}});
        // Three places across, three up and two sides make 18 labels, on the corners, edges and
        // middle of the left axis's range.
        for (double x : {-1e9, 0.0, 1e9})
            for (double y : {0.001, 0.0015, 0.002})
                for (chart::Placement p : {chart::Placement::aboveLeft, chart::Placement::belowRight})
                    c.labels.push_back({x, y, text.substr(0, 40), false, p});
        SCOPED_TRACE(text.substr(0, 40));
        const chart::Scene s = chart::layOut(c);
        // Labels may cover each other when there are more than fit; the rest holds.
        chart::Scene withoutLabels = s;
        std::erase_if(withoutLabels.texts, [](const chart::Text& t) { return t.role == chart::TextRole::label; });
        checkScene(withoutLabels);
        for (const chart::Text& t : s.texts) {
            if (t.role == chart::TextRole::label) {
                EXPECT_TRUE(s.plot.contains(t.box)) << t.text;
            }
        }
        checkSvgTexts(chart::renderSvg(c));
        checkWellFormed({chart::renderSvg(c)});
    }
}

// Charts made at random from hostile pieces, the same ones each run: texts of
// any bytes and length, ranges empty, reversed, huge or not numbers, points
// anywhere. Up to three series and two labels, as the drive charts have.
TEST(Layout, RandomChartsKeepEveryRule)
{
    // The fixed seed gives the same engine output everywhere. The real distribution is left to the
    // standard library, so the charts repeat from run to run of one build but may differ between
    // toolchains.
    std::mt19937 random(20261215);
    // Gives 0 to n - 1; n must be above 0, as it is the divisor.
    const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    // Lone bytes such as \xc3 may land before any other piece, which makes broken UTF-8 in many
    // positions. The NUL is built by count because the literal "\0" would convert to an empty
    // string.
    const std::vector<std::string> pieces{"word", " ", "  ", "W", "i", "1234.5", "\u00e9", "\u2026", "\u8ECA",
                                          "\U0001F600", "\n", "\x1b", "\xff", "\xc3", "<", "&", "\"", "=",
                                          std::string(1, '\0')};
    const auto text = [&] {
        std::string t;
        // A quarter of the texts have up to 199 pieces, the others up to 11, and either may come
        // out empty.
        for (int n = pick(4) == 0 ? pick(200) : pick(12); n > 0; --n)
            t += pieces[static_cast<std::size_t>(pick(static_cast<int>(pieces.size())))];
        return t;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    // One draw in eight each for zero, not a number, an infinity and a signed power of two between
    // 2^-1000 and 2^999; the other half are ordinary figures. Each return must be a double, since
    // the lambda's type is deduced from all of them.
    const auto value = [&] {
        switch (pick(8)) {
        case 0: return 0.0;
        case 1: return nan;
        case 2: return pick(2) ? inf : -inf;
        case 3: return std::ldexp(1.0, pick(2000) - 1000) * (pick(2) ? 1 : -1);
        default: return std::uniform_real_distribution<double>(-1000, 60000)(random);
        }
    };
    const auto axis = [&] {
        chart::ChartAxis a{text(), value(), value(), pick(2) == 0, pick(2) == 0};
        return a;
    };
    std::vector<std::string> documents;
    for (int round = 0; round < 400; ++round) {
        chart::Chart c;
        c.title = text();
        c.x = axis(), c.left = axis();
        if (pick(2))
            c.right = axis();
        for (int n = pick(4); n > 0; --n) {
            chart::ChartSeries series{text(), "#1f77b4", 1.0 + pick(8), pick(2) == 0, pick(2) == 0, pick(2) == 0, {}};
            // 0 to 29 points, so series with no point or a single one, which make no line, occur
            // as well.
            for (int k = pick(30); k > 0; --k)
                series.points.push_back({value(), value()});
            c.series.push_back(series);
        }
        // At most two labels, few enough that checkScene can hold them to the rule against
        // overlaps, unlike the crowded chart in the test before. The cast needs the four
        // placements to be numbered 0 to 3.
        for (int n = pick(3); n > 0; --n)
            c.labels.push_back({value(), value(), text(), pick(2) == 0, static_cast<chart::Placement>(pick(4))});
        SCOPED_TRACE(testing::Message() << "round " << round);
        checkScene(chart::layOut(c));
        const std::string svg = chart::renderSvg(c);
        checkSvgTexts(svg);
        documents.push_back(svg);
        // The trace names the round. It cannot be run alone, because the generator's state comes
        // from all the rounds before it.
        if (HasFailure())
            return;
    }
    checkWellFormed(documents);
}

} // namespace
