// The setup sheet as a PDF: one page whatever the notes, every text of the
// setup on it as pdftotext reads it back, and a file that cannot be written
// named in the error.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "calc/drive.h"
#include "run/engineadapter.h"
#include "run/sheets.h"
#include "engine/bestshift.h"
#include "engine/examples.h"
#include "fixture.h"
#include "calc/decimaltext.h"
#include "calc/wear.h"
#include "garage/compare.h"
#include "ui/garage/setupsheet.h"

namespace comparetest {
namespace {

// A tool's standard output; fails the test when it does not run cleanly.
QString run(const QString& program, const QStringList& arguments)
{
    QProcess p;
    p.start(program, arguments);
    EXPECT_TRUE(p.waitForFinished(60000)) << program.toStdString();
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Runs of blanks and line ends as one space, so that a text is found
// whatever columns pdftotext keeps.
QString flat(const QString& text)
{
    return text.simplified();
}

class SetupSheetTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString pdftotext, pdfinfo;

    void SetUp() override
    {
        pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
        pdfinfo = QStandardPaths::findExecutable(QStringLiteral("pdfinfo"));
        if (pdftotext.isEmpty() || pdfinfo.isEmpty())
            GTEST_SKIP() << "pdftotext and pdfinfo (Debian's poppler-utils, installed by scripts/deps.sh) are missing";
        ASSERT_TRUE(dir.isValid());
    }

    int pages(const QString& pdf)
    {
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("^Pages:\\s+(\\d+)$"), QRegularExpression::MultilineOption)
                .match(run(pdfinfo, {pdf}));
        EXPECT_TRUE(m.hasMatch());
        return m.captured(1).toInt();
    }

    QString text(const QString& pdf) { return flat(run(pdftotext, {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")})); }
};

TEST_F(SetupSheetTest, OnePageWithEveryTextOfTheSetup)
{
    const QString pdf = dir.filePath(QStringLiteral("sheet.pdf"));
    for (const garage::Setup& s : {hallSetup(), outdoorSetup()}) {
        SCOPED_TRACE(s.name);
        ui::garage::writeSetupSheet(pdf, s, 3);
        EXPECT_EQ(pages(pdf), 1);
        const QString t = text(pdf);
        auto expectText = [&](const std::string& want) {
            EXPECT_TRUE(t.contains(flat(QString::fromStdString(want)))) << "missing: " << want << "\nin: " << t.toStdString();
        };
        expectText("Setup sheet: " + s.name + ", revision 3");
        expectText("Car: " + s.car);
        expectText("Track: " + s.track);
        expectText("Date: " + s.date);
        expectText(s.surface + ", " + calc::tenthsText(*s.temperatureTenths) + " \u00b0C");
        const garage::Comparison c = garage::compare(s.inputs, s.inputs);
        for (const auto* rows : {&c.inputs, &c.results, &c.figures})
            for (const garage::CompareRow& r : *rows) {
                expectText(r.label);
                expectText(r.unit.empty() ? r.left : r.left + " " + r.unit);
            }
        // The charts' titles, at the setup's engine speed and the default wear.
        expectText("Shift at " + std::to_string(s.inputs[calc::indexOf(calc::Input::enginerpm)]) + " rpm");
        expectText("Tyre wear: rear 3.0 mm, front 2.0 mm");
        // Short notes whole, no mark.
        expectText("Rear a touch loose out of the hairpin.");
        expectText("Try one tooth less on the front pulley next time.");
        EXPECT_FALSE(t.contains(QStringLiteral("notes cut here")));
    }
}

// A setup that names an engine: the engine under the conditions, and the
// best shift with it at the setup's engine speed, still on one page.
TEST_F(SetupSheetTest, TheEngineAndItsBestShift)
{
    const QString pdf = dir.filePath(QStringLiteral("engine.pdf"));
    garage::Setup s = hallSetup();
    s.engine = ".21 example";
    const engine::Engine& e = *engine::exampleEngine(".21 example");
    ui::garage::writeSetupSheet(pdf, s, 2, e);
    EXPECT_EQ(pages(pdf), 1);
    const QString t = text(pdf);
    const engine::BestShiftAnswer a =
        engine::bestShift(e, calc::driveInputs(s.inputs), s.inputs[calc::indexOf(calc::Input::enginerpm)]);
    ASSERT_TRUE(a.shift);
    EXPECT_TRUE(t.contains(QStringLiteral("Engine: .21 example"))) << t.toStdString();
    EXPECT_TRUE(t.contains(flat(QStringLiteral("Best shift: %1 rpm at ")
                                    .arg(QString::fromStdString(calc::roundedText(a.shift->rpm, 0))))))
        << t.toStdString();
    // The run's time to each distance from standstill, rounded as the Run
    // tab's table, with the starting set or the car's own physics.
    for (const auto& [car, said] : {std::pair{std::optional<run::PhysicsValues>{}, QString::fromUtf8(run::kPhysicsPresets[0].name.data())},
                                    std::pair{std::optional<run::PhysicsValues>{run::kPhysicsPresets[1].values},
                                              QStringLiteral("the car's physics as kept")}}) {
        ui::garage::writeSetupSheet(pdf, s, 2, e, car);
        EXPECT_EQ(pages(pdf), 1);
        const QString sheetText = text(pdf);
        EXPECT_TRUE(sheetText.contains(flat(QStringLiteral("Time to distance from standstill, %1, shift at %2 rpm")
                                                .arg(said)
                                                .arg(s.inputs[calc::indexOf(calc::Input::enginerpm)]))))
            << sheetText.toStdString();
        const calc::DriveInputs in = calc::driveInputs(s.inputs);
        const run::RunSetup rs{run::carPhysics(car.value_or(run::defaultPhysicsValues())), run::torqueCurveOf(e),
                               run::drivetrainOf(in),
                               run::layshaftRpm(calc::firstGear(in), s.inputs[calc::indexOf(calc::Input::enginerpm)])};
        const calc::Sheet arrivals = run::arrivalSheet(run::simulate(rs, {}), calc::SpeedUnit::kmh);
        ASSERT_EQ(arrivals.rows.size(), 5u);
        for (const auto& row : arrivals.rows)
            EXPECT_TRUE(sheetText.contains(flat(QStringLiteral("%1 s, %2 km/h, %3 rpm in gear")
                                                    .arg(QString::fromStdString(calc::shownText(arrivals.columns[1], row[1])),
                                                         QString::fromStdString(calc::shownText(arrivals.columns[2], row[2])),
                                                         QString::fromStdString(calc::shownText(arrivals.columns[3], row[3]))))))
                << sheetText.toStdString();
    }
    // An engine the garage no longer has is said so.
    ui::garage::writeSetupSheet(pdf, s, 2);
    EXPECT_TRUE(text(pdf).contains(flat(QStringLiteral("The garage has no engine \u201c.21 example\u201d."))));
    // No engine named, no engine line and no run.
    ui::garage::writeSetupSheet(pdf, hallSetup(), 2);
    EXPECT_FALSE(text(pdf).contains(QStringLiteral("Engine:")));
    EXPECT_FALSE(text(pdf).contains(QStringLiteral("Time to distance")));
}

// The shift chart's label on the sheet rounds its figures as the texts do:
// an exact half away from zero.
TEST_F(SetupSheetTest, ChartLabelsRoundHalvesAwayFromZero)
{
    garage::Setup s = hallSetup();
    // 1st 10/40, 2nd 16/38 at 10000 rpm: after the shift 10000 * 10 * 38 / (40 * 16)
    // rpm, a drop of 100 * (40 * 16 - 10 * 38) / (40 * 16) %; both binary halves.
    for (const auto& [input, value] : {std::pair{calc::Input::klokgear2, 10}, {calc::Input::bakgear2, 40},
                                        {calc::Input::klokgear1, 16}, {calc::Input::bakgear1, 38},
                                        {calc::Input::enginerpm, 10000}})
        s.inputs[calc::indexOf(input)] = value;
    const QString pdf = dir.filePath(QStringLiteral("halves.pdf"));
    ui::garage::writeSetupSheet(pdf, s, 1);
    const std::string label = "rpm drop " + halfAwayFromZero(100 * (40 * 16 - 10 * 38), 40 * 16, 2, false) +
                              " % (to " + halfAwayFromZero(10000 * 10 * 38, 40 * 16, 0, false) + " rpm)";
    const QString t = text(pdf);
    EXPECT_TRUE(t.contains(QString::fromStdString(label))) << label << "\nin: " << t.toStdString();
}

TEST_F(SetupSheetTest, LongNotesAreCutWithAMarkAndStayOnOnePage)
{
    garage::Setup s = hallSetup();
    s.notes.clear();
    // 20000 bytes of numbered words, a line break now and then, and one word
    // longer than a line.
    for (int k = 0; s.notes.size() < garage::kMaxNotesChars - 40; ++k)
        s.notes += "word" + std::to_string(k) + (k % 17 == 16 ? "\n" : " ");
    s.notes += std::string(garage::kMaxNotesChars - s.notes.size(), 'x');
    ASSERT_EQ(s.notes.size(), garage::kMaxNotesChars);
    const QString pdf = dir.filePath(QStringLiteral("long.pdf"));
    ui::garage::writeSetupSheet(pdf, s, 1);
    EXPECT_EQ(pages(pdf), 1);
    const QString t = text(pdf);
    EXPECT_TRUE(t.contains(QStringLiteral("word0 word1 word2"))) << "the notes begin as written";
    const QRegularExpressionMatch mark =
        QRegularExpression(QStringLiteral("notes cut here: (\\d+) more characters not printed")).match(t);
    ASSERT_TRUE(mark.hasMatch()) << t.toStdString();
    // The words before the mark and the count after it add up to the notes.
    // In reading order the mark is the page's last line, under the last
    // notes line kept.
    QStringList lines = run(pdftotext, {QStringLiteral("-layout"), QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf,
                                        QStringLiteral("-")})
                            .split(QLatin1Char('\n'));
    lines.removeIf([](const QString& l) { return l.trimmed().isEmpty(); });
    ASSERT_GE(lines.size(), 2);
    EXPECT_TRUE(lines.last().contains(QStringLiteral("notes cut here"))) << lines.last().toStdString();
    const QRegularExpressionMatch lastWord =
        QRegularExpression(QStringLiteral("word(\\d+)\\s*$")).match(lines[lines.size() - 2]);
    ASSERT_TRUE(lastWord.hasMatch()) << lines[lines.size() - 2].toStdString();
    const std::string lastShown = "word" + lastWord.captured(1).toStdString();
    const std::size_t end = s.notes.find(lastShown + ' ');
    const std::size_t endLine = s.notes.find(lastShown + '\n');
    const std::size_t shownEnd = std::min(end, endLine) + lastShown.size() + 1;
    ASSERT_NE(std::min(end, endLine), std::string::npos);
    EXPECT_EQ(mark.captured(1).toULongLong(), s.notes.size() - shownEnd);
    EXPECT_FALSE(t.contains(QStringLiteral("xxxxxxxxxx"))) << "the end of the notes is not printed";
}

TEST_F(SetupSheetTest, AFileThatCannotBeWrittenIsNamedInTheError)
{
    // A plain file where a folder should be: no one can write under it, root included.
    const QString blocker = dir.filePath(QStringLiteral("not-a-folder"));
    QFile f(blocker);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    for (const QString& path : {blocker + QStringLiteral("/sheet.pdf"), dir.filePath(QStringLiteral("missing/sheet.pdf"))}) {
        try {
            ui::garage::writeSetupSheet(path, hallSetup(), 1);
            ADD_FAILURE() << "no error for " << path.toStdString();
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(QDir::toNativeSeparators(path).toStdString()), std::string::npos)
                << e.what();
        }
        EXPECT_FALSE(QFile::exists(path));
    }
}

} // namespace
} // namespace comparetest
