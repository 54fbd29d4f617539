// The shift and tyre wear views on their own: given a setup, they show what
// veltrane-calc prints for it (rounded as its text tables, every digit of its
// CSV in tooltips and accessible descriptions), copy and export it, say a
// changed result once, and remember their choices.
#include "guitest.h"

#include <array>
#include <string_view>

#include "calc/decimaltext.h"
#include "calc/drive.h"
#include "calc_runner_qt.h"
#include "calc/inputs.h"
#include "calc/presets.h"
#include "calc/wear.h"
#include "chart/svg.h"
#include "ui/charts/chartview.h"
#include "ui/workbench/shiftview.h"
#include "ui/controls/statusline.h"
#include "ui/workbench/wearview.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QDoubleSpinBox>
#include <QImage>
#include <QLabel>
#include <QProcess>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QSettings>
#include <QSpinBox>
#include <QTableView>

#include <algorithm>
#include <cmath>

namespace {

using ui::workbench::ShiftView;
using ui::workbench::WearView;

// Builds a setup from one row of the preset table: kPresetColumns says which input each cell of
// the row belongs to, and inputs without a column stay zero from the value initialisation. The
// index must name an existing row, since the pointer from presetRow is dereferenced at once.
calc::StoredInputs preset(int index, std::int32_t rpm, std::int32_t want)
{
    calc::StoredInputs s{};
    const calc::PresetRow& row = *calc::presetRow(index);
    for (int k = 0; k < calc::kPresetColumnCount; ++k)
        s[calc::indexOf(calc::kPresetColumns[static_cast<std::size_t>(k)])] = row[static_cast<std::size_t>(k)];
    // Set after the preset's cells are copied, so the caller's engine speed and wanted drive win
    // over whatever the row held for them.
    s[calc::indexOf(calc::Input::enginerpm)] = rpm;
    s[calc::indexOf(calc::Input::reardrive_button)] = want;
    return s;
}

// The fourteen values of an input line.
QString lineOf(const calc::StoredInputs& s)
{
    // Values follow the order of calc::kInputs. Tyre sizes are stored in tenths and written as
    // decimals, so a stored 850 goes out as 85 and not as 850; the other inputs go out as plain
    // integers.
    QStringList values;
    for (const calc::InputInfo& info : calc::kInputs) {
        const std::int32_t v = s[calc::indexOf(info.input)];
        values << (info.kind == calc::InputKind::tyreTenths ? QString::fromStdString(calc::tenthsText(v))
                                                             : QString::number(v));
    }
    return values.join(QLatin1Char(' '));
}

// A finished command run with its output as QString, so the tests can split it and match it
// against widget texts without converting at each use.
struct Run {
    int exitCode;
    QString out, err;
};

Run calcRun(const QStringList& args)
{
    const Outcome run = calcOutcome(args);
    return {run.status, QString::fromStdString(run.out), QString::fromStdString(run.err)};
}

// RFC 4180 rows.
QList<QStringList> csvRows(const QString& text)
{
    // A small state machine over the characters. A row is added only at a line feed outside
    // quotes, so the final newline makes no extra empty row and text after the last newline is not
    // returned. Row counts in the tests are therefore the header plus the data lines.
    QList<QStringList> rows;
    QStringList row;
    QString cell;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            // A doubled quote inside a quoted cell stands for one quote: the first is kept and the
            // index skips the second. The cell "a""b" with its outer quotes is read as a"b.
            // Without the look ahead the first of the pair would end the cell.
            if (c == QLatin1Char('"') && i + 1 < text.size() && text[i + 1] == QLatin1Char('"'))
                cell += c, ++i;
            else if (c == QLatin1Char('"'))
                quoted = false;
            else
                cell += c;
        } else if (c == QLatin1Char('"')) {
            quoted = true;
        } else if (c == QLatin1Char(',')) {
            row << cell, cell.clear();
        } else if (c == QLatin1Char('\n')) {
            row << cell, cell.clear();
            // The row is cleared once added, or the next line's cells would be appended to this
            // one's. Carriage returns outside quotes are dropped in the branch below, so both
            // kinds of line ending give the same rows.
            rows << row, row.clear();
        } else if (c != QLatin1Char('\r')) {
            cell += c;
        }
    }
    return rows;
}

// Gives the form the views copy: the chosen rows in the order asked for, cells parted by tabs, a
// newline after each row and so after the last too. Index 0 is the CSV header, so data row n of a
// table is index n + 1. The indexes must lie within rows.
QString tabbed(const QList<QStringList>& rows, const QList<int>& which)
{
    QString s;
    for (int r : which)
        s += rows[r].join(QLatin1Char('\t')) + QLatin1Char('\n');
    return s;
}

} // namespace

// Qt Test runs the private slots as separate tests, and a slot whose name ends in _data feeds the
// rows of the test it is named after. Each test makes its own views, so none depends on widget
// state left by another. The expected figures come from running the command on the same setup
// rather than from numbers kept here.
class ChartViewsTest : public QObject {
    Q_OBJECT

private slots:
    // The rows cover a shift below the engine speed, one exactly at it, and one at 10000 rpm, the
    // lowest the shift box takes, where the gears are set so that the engine speeds up at the
    // shift.
    void shiftFiguresAsTheCommandLine_data()
    {
        QTest::addColumn<calc::StoredInputs>("setup");
        QTest::addColumn<int>("shiftRpm");
        QTest::addColumn<bool>("mph");
        QTest::newRow("Korvell T1, 38000 of 40000 rpm") << preset(0, 40000, 0) << 38000 << false;
        QTest::newRow("Korvell T3 in mph, shift at the engine speed") << preset(2, 52500, 5) << 52500 << true;
        calc::StoredInputs odd = preset(4, 60000, -25);
        odd[calc::indexOf(calc::Input::klokgear2)] = 25; // a 1st gear taller than the 2nd
        odd[calc::indexOf(calc::Input::reartiresize)] = 850;
        odd[calc::indexOf(calc::Input::fronttiresize)] = 300;
        QTest::newRow("2nd gear shorter, extreme tyres") << odd << 10000 << false;
    }
    // Sets the view up once and runs the command with the same arguments in several forms: CSV for
    // the full digits, the text table for the rounded ones, and SVG for the chart. Figures,
    // status, copied text and chart are then each held against the form that shows them.
    void shiftFiguresAsTheCommandLine()
    {
        QFETCH(calc::StoredInputs, setup);
        QFETCH(int, shiftRpm);
        QFETCH(bool, mph);
        ShiftView view;
        view.unitBox()->setCurrentIndex(mph ? 1 : 0);
        view.setSetup(setup);
        // Chosen after the setup is given. In the row where the shift equals the engine speed the
        // box already stands at that value, so this call changes nothing and the followed value is
        // what gets compared.
        view.shiftBox()->setValue(shiftRpm);

        QStringList args{QStringLiteral("shift"), QStringLiteral("--line"), lineOf(setup), QStringLiteral("--shift-rpm"),
                         QString::number(shiftRpm)};
        if (mph)
            args << QStringLiteral("--mph");
        const Run csv = calcRun(args + QStringList{QStringLiteral("--format"), QStringLiteral("csv")});
        const Run text = calcRun(args);
        QCOMPARE(csv.exitCode, 0);
        QCOMPARE(text.exitCode, 0);
        const QList<QStringList> rows = csvRows(csv.out);
        QCOMPARE(rows.size(), 2);
        // The text table's row of rounded figures starts with the shift rpm.
        QStringList shown;
        // The space after the number keeps a longer number with the same first digits from
        // matching. Skipping empty parts swallows the padding between columns, which works because
        // no rounded figure has a space in it; the size check below would show one that did.
        for (const QString& line : text.out.split(QLatin1Char('\n')))
            if (line.startsWith(QString::number(shiftRpm) + QLatin1Char(' ')))
                shown = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        QCOMPARE(shown.size(), rows[0].size());
        // The first column is the shift rpm itself, which has no figure label and is compared with
        // the box. That is why the loop over the figures starts at 1.
        QCOMPARE(rows[1][0], QString::number(view.shiftBox()->value()));
        // A 1st gear taller than the 2nd: the drop is read as the rise it is,
        // in the text table as in the window.
        const bool rise = rows[1][5].startsWith(QLatin1Char('-'));
        // The test reads the sign of the drop from column 5 by position, while the loop below
        // finds the same column by name. Moving the columns of the CSV means changing this index
        // too.
        QCOMPARE(text.out.contains(QLatin1String(" rise ")), rise);
        for (int i = 1; i < rows[0].size(); ++i) {
            QLabel* figure = view.figure(rows[0][i].toStdString());
            QVERIFY2(figure, qPrintable(rows[0][i]));
            // Only the drop loses its sign, since its name already says rise: a CSV value of -12.5
            // is expected as 12.5 in the tooltip and description. A minus in another column is
            // left as it is.
            const bool magnitude = rise && rows[0][i] == QLatin1String("rpm_drop_percent");
            const QString full = magnitude ? rows[1][i].mid(1) : rows[1][i];
            QCOMPARE(figure->toolTip(), full);
            QCOMPARE(figure->accessibleDescription(), full);
            QCOMPARE(figure->text(), shown[i]);
            if (rows[0][i] == QLatin1String("rpm_drop_percent"))
                QCOMPARE(figure->accessibleName(), magnitude ? QStringLiteral("Rpm rise (%)") : QStringLiteral("Rpm drop (%)"));
            QVERIFY(!figure->accessibleName().isEmpty());
        }
        QVERIFY(view.status().contains(rise ? QLatin1String(": the engine rises to ") : QLatin1String(": the engine falls to ")));
        QCOMPARE(view.copyText(), tabbed(rows, {0, 1}));
        // copyText only builds the text; copy has to put that same text on the clipboard, so it is
        // read back from there.
        view.copy();
        QCOMPARE(QGuiApplication::clipboard()->text(), tabbed(rows, {0, 1}));
        // The note the command line gives goes into the status too.
        const qsizetype note = csv.err.indexOf(QLatin1String("note: "));
        // Not each setup gives a note. The 6 is the length of "note: ", and everything after it to
        // the end of the error output is taken, so this holds while the note is the last thing
        // written there. The view starts the sentence with a capital, hence the change to the
        // first letter.
        if (note >= 0) {
            QString message = csv.err.mid(note + 6).trimmed();
            message[0] = message[0].toUpper();
            QVERIFY2(view.status().contains(QStringLiteral("Note: ") + message), qPrintable(view.status()));
        }
        QVERIFY(view.status().startsWith(QStringLiteral("Shift at %1 rpm").arg(shiftRpm)));
        // The chart is the one the command line draws, but for the setup's
        // name in the title.
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString svgPath = dir.filePath(QStringLiteral("shift.svg"));
        const Run drawn = calcRun(args + QStringList{QStringLiteral("--svg"), svgPath});
        QCOMPARE(drawn.exitCode, 0);
        QFile svgFile(svgPath);
        QVERIFY(svgFile.open(QIODevice::ReadOnly));
        // Run serves here only to hold the text of the file; its exit code is not looked at.
        const Run svg{0, QString::fromUtf8(svgFile.readAll()), {}};
        const auto title = QRegularExpression(QStringLiteral("<title>(.*)</title>")).match(svg.out);
        QVERIFY(title.hasMatch());
        // A copy, so its title can be replaced below without touching the view. The titles must
        // agree up to the first ": "; after that the command's title is taken over, which leaves
        // the rest of the drawing to be compared character for character.
        chart::Chart c = view.chart();
        const QString name = QString::fromStdString(c.title);
        QCOMPARE(name.section(QLatin1String(": "), 0, 0), title.captured(1).section(QLatin1String(": "), 0, 0));
        c.title = title.captured(1).toStdString();
        // The file is cut just after its first closing svg tag, 7 characters with the newline, so
        // anything written behind the drawing does not count. If the tag were missing, indexOf
        // would give -1 and only 6 characters would be left, which cannot match.
        QCOMPARE(QString::fromStdString(chart::renderSvg(c)), svg.out.left(svg.out.indexOf(QLatin1String("</svg>\n")) + 7));
        QCOMPARE(view.chartView()->accessibleName(), name);
    }

    // The box takes 45000 because its range ends at 60000 whatever the engine does; it is the
    // calculation that refuses a shift above the engine's 40000 rpm. The view must then hold no
    // rows, show a dash for a figure and give the command's own reason.
    void shiftAboveTheEngineRefused()
    {
        ShiftView view;
        const calc::StoredInputs setup = preset(0, 40000, 0);
        view.setSetup(setup);
        view.shiftBox()->setValue(45000);
        const Run csv = calcRun({QStringLiteral("shift"), QStringLiteral("--line"), lineOf(setup),
                                 QStringLiteral("--shift-rpm"), QStringLiteral("45000"), QStringLiteral("--format"),
                                 QStringLiteral("csv")});
        QVERIFY(csv.exitCode != 0);
        QVERIFY(view.sheet().rows.empty());
        // Drops what stands before the first ": " and keeps the rest, including any later ": " in
        // the message itself. The view adds its own opening word and full stop around it.
        QString message = csv.err.section(QLatin1String(": "), 1).trimmed();
        message[0] = message[0].toUpper();
        QCOMPARE(view.status(), QStringLiteral("Refused: ") + message + QLatin1Char('.'));
        QCOMPARE(view.figure("ratio_gap")->text(), QStringLiteral("\u2013"));
        // The chart still shows where the shift would be.
        QVERIFY(view.chart().title.find("45000") != std::string::npos);
    }

    // The shift follows the setup's engine speed until one is chosen.
    void shiftFollowsTheEngineUntilChosen()
    {
        ShiftView view;
        view.setSetup(preset(0, 40000, 0));
        QCOMPARE(view.shiftBox()->value(), 40000);
        view.setSetup(preset(0, 45500, 0));
        QCOMPARE(view.shiftBox()->value(), 45500);
        QCOMPARE(view.shiftBox()->singleStep(), 500);
        QCOMPARE(view.shiftBox()->minimum(), 10000);
        QCOMPARE(view.shiftBox()->maximum(), 60000);
        // Stepping the box counts as choosing: one step of 500 takes 45500 to 45000, and the next
        // setup, at 50000 rpm, must no longer move it.
        view.shiftBox()->stepDown();
        view.setSetup(preset(0, 50000, 0));
        QCOMPARE(view.shiftBox()->value(), 45000);
    }

    // The front and rear numbers change their unit with byRace. A 10 without it is 1.0 mm over the
    // whole run; a 300 with it is 0.300 mm a minute.
    void wearRowsAsTheCommandLine_data()
    {
        QTest::addColumn<calc::StoredInputs>("setup");
        QTest::addColumn<bool>("byRace");
        QTest::addColumn<int>("front"); // tenths over the run, or thousandths per minute
        QTest::addColumn<int>("rear");
        QTest::addColumn<int>("steps"); // or minutes
        QTest::addColumn<bool>("mph");
        QTest::newRow("Korvell T1 at 5 %, 2 steps") << preset(0, 40000, 5) << false << 10 << 20 << 2 << false;
        QTest::newRow("Korvell T2 in mph, 7 minutes") << preset(1, 42500, -3) << true << 300 << 400 << 7 << true;
        // 44 thousandths a minute over 45 minutes makes 1980 thousandths, the 2 mm of the name, at
        // the rear, and 30 a minute makes 1350 at the front. Neither rate could be written in
        // tenths.
        QTest::newRow("45-minute final, 2 mm") << preset(0, 40000, 5) << true << 30 << 44 << 45 << false;
        QTest::newRow("no wear, one step") << preset(4, 60000, 25) << false << 0 << 0 << 1 << false;
        // 1.7 mm and 0.3 mm do not divide evenly into 13 steps, so the full digits and the rounded
        // ones differ.
        QTest::newRow("odd wear, 13 steps") << preset(2, 10000, 0) << false << 17 << 3 << 13 << false;
    }
    // Enters the run in the view in one of its two ways, checks the request made of it, then
    // compares the table cell by cell with the command: CSV for tooltips and descriptions, text
    // for the rounded cells, JSON for the tyre to fit.
    void wearRowsAsTheCommandLine()
    {
        QFETCH(calc::StoredInputs, setup);
        QFETCH(bool, byRace);
        QFETCH(int, front);
        QFETCH(int, rear);
        QFETCH(int, steps);
        QFETCH(bool, mph);
        WearView view;
        view.unitBox()->setCurrentIndex(mph ? 1 : 0);
        view.byRaceButton()->setChecked(byRace);
        if (byRace) {
            view.minutesBox()->setValue(steps);
            view.frontPerMinuteBox()->setValue(front / 1000.0);
            view.rearPerMinuteBox()->setValue(rear / 1000.0);
        } else {
            view.stepsBox()->setValue(steps);
            view.frontWearBox()->setValue(front / 10.0);
            view.rearWearBox()->setValue(rear / 10.0);
        }
        view.setSetup(setup);
        // A race: one step a minute, the wear of all the minutes.
        QCOMPARE(view.request().steps, steps);
        QCOMPARE(view.request().byMinute, byRace);
        // Both ways end in thousandths for the whole run: 300 a minute for 7 minutes is 2100, and
        // 10 tenths is 1000. The products are whole numbers, so a box value that was cut off
        // instead of rounded would show here.
        QCOMPARE(view.request().frontWearThousandths, byRace ? front * steps : front * 100);
        QCOMPARE(view.request().rearWearThousandths, byRace ? rear * steps : rear * 100);

        // The command line takes the run the same two ways.
        QStringList args{QStringLiteral("wear"), QStringLiteral("--line"), lineOf(setup)};
        // The rate a minute is passed with three decimals and the whole wear with one, matching
        // the units of the test data, so the command and the view start from the same figures.
        if (byRace)
            args << QStringLiteral("--minutes") << QString::number(steps) << QStringLiteral("--front-wear-per-minute")
                 << QString::fromStdString(calc::thousandthsText(front)) << QStringLiteral("--rear-wear-per-minute")
                 << QString::fromStdString(calc::thousandthsText(rear));
        else
            args << QStringLiteral("--front-wear") << QString::fromStdString(calc::tenthsText(front))
                 << QStringLiteral("--rear-wear") << QString::fromStdString(calc::tenthsText(rear))
                 << QStringLiteral("--steps") << QString::number(steps);
        if (mph)
            args << QStringLiteral("--mph");
        const Run csv = calcRun(args + QStringList{QStringLiteral("--format"), QStringLiteral("csv")});
        const Run text = calcRun(args);
        const Run json = calcRun(args + QStringList{QStringLiteral("--format"), QStringLiteral("json")});
        QCOMPARE(csv.exitCode, 0);
        const QList<QStringList> rows = csvRows(csv.out);
        // One header, then one row more than there are steps: the tyres as they are before the
        // first step make a row of their own. The table has no header row, hence steps + 1 there.
        QCOMPARE(rows.size(), steps + 2);

        const QAbstractItemModel* model = view.table()->model();
        QCOMPARE(model->rowCount(), steps + 1);
        QCOMPARE(model->columnCount(), rows[0].size());
        // The text form: a block per step of "Label: value" fields, and
        // the fields that are the same in every step once above them.
        const QString header = text.out.left(text.out.indexOf(QLatin1String("\nStep")));
        // The split removes the "Step: " that opens each block, and mid(1) drops the part before
        // the first one. The prefix is put back further down so the step number can be matched
        // like any other field.
        const QStringList blocks = text.out.split(QStringLiteral("\nStep: ")).mid(1);
        QVERIFY(blocks.isEmpty() || blocks.size() == steps + 1);
        int roundedChecked = 0;
        for (int c = 0; c < rows[0].size(); ++c) {
            QCOMPARE(QString::fromStdString(view.sheet().columns[static_cast<std::size_t>(c)].name), rows[0][c]);
            const QString label = model->headerData(c, Qt::Horizontal).toString();
            QVERIFY(!label.isEmpty());
            // A label counts only at the start of a line or after two spaces, so one that ends
            // another, longer label is not taken for it. The value runs to the next two spaces or
            // the line's end and may hold single spaces. Labels are escaped because they can
            // contain characters with a meaning in a pattern.
            const QRegularExpression field(QStringLiteral("(?:^|  |\\n)") + QRegularExpression::escape(label) +
                                           QStringLiteral(": (.*?)(?:  |\\n|$)"));
            for (int r = 0; r <= steps; ++r) {
                const QModelIndex i = model->index(r, c);
                QCOMPARE(i.data(Qt::ToolTipRole).toString(), rows[r + 1][c]);
                QCOMPARE(i.data(Qt::AccessibleDescriptionRole).toString(), rows[r + 1][c]);
                const QString block = QStringLiteral("Step: ") + blocks.value(r);
                // value(r) gives an empty string where there is no such block, so the lookup then
                // simply falls through to the header. Column 0 takes only the digits straight
                // after the prefix.
                auto m = c == 0 ? QRegularExpression(QStringLiteral("^Step: (\\d+)")).match(block) : field.match(block);
                // A field that stays the same through the run is printed once above the steps, so
                // it is looked up there and compared with each row of the table.
                if (!m.hasMatch() && c > 0)
                    m = field.match(header);
                if (m.hasMatch()) {
                    QCOMPARE(i.data().toString(), m.captured(1).trimmed());
                    ++roundedChecked;
                }
            }
        }
        // What every step shares (the teeth, 1st gear before 2nd, and the
        // wanted drive) is no column: the text form says it once above the
        // rows; the window's table leaves it to the main window.
        std::array<std::string, calc::kResultCount> texts;
        // Keeps each text of the recalculation under the number of its result. The out pointer has
        // no initial value and must be set before recalculate, which writes through it.
        struct Texts final : calc::TextSink {
            std::array<std::string, calc::kResultCount>* out;
            void setText(calc::Result r, std::string_view t) override { (*out)[static_cast<std::size_t>(r)] = t; }
        } sink;
        sink.out = &texts;
        calc::recalculate(calc::driveInputs(setup), sink, ".");
        qsizetype at = 0;
        for (const calc::Result r : {calc::Result::frontpulley_screen, calc::Result::pulley_rear_screen,
                                     calc::Result::klokgear2screen, calc::Result::bakgear2screen,
                                     calc::Result::klokgear1screen, calc::Result::bakgear1screen, calc::Result::Label6}) {
            const QString said = QString::fromUtf8(calc::resultLabel(r).data(), static_cast<qsizetype>(calc::resultLabel(r).size())) +
                                 QStringLiteral(": ") + QString::fromStdString(texts[static_cast<std::size_t>(r)]);
            const qsizetype found = header.indexOf(said);
            // One comparison checks presence and order together: indexOf gives -1 for a missing
            // text, which is below any value of at, and a text found earlier than the one before
            // it is below it too.
            QVERIFY2(found >= at, qPrintable(said + " in " + header));
            at = found;
            QVERIFY(view.sheet().column(calc::resultKey(r)) < 0);
        }
        // Every field but the step, which a table shows where nothing else changes.
        QVERIFY2(roundedChecked >= (rows[0].size() - 1) * (steps + 1), qPrintable(QString::number(roundedChecked)));
        // The front tyre to fit new, as JSON gives it.
        const auto fit = QRegularExpression(QStringLiteral("\"front_tyre_to_fit_new\": ([-0-9.]+)")).match(json.out);
        QVERIFY(fit.hasMatch());
        // Compared as text and not as a number, so a digit lost or added at the end is noticed.
        QCOMPARE(view.frontTyreToFit(), fit.captured(1));
        QCOMPARE(view.fitLabel()->toolTip(), fit.captured(1));
        QVERIFY(text.out.contains(view.fitLabel()->text() + QLatin1Char('\n')));
        // Copy: the selected rows, nothing but the header without a selection.
        QCOMPARE(view.copyText(), tabbed(rows, {0}));
        view.table()->selectRow(steps);
        // Select without clearing keeps the row chosen just before. The last row was selected
        // first, yet the copy must come out in table order.
        view.table()->selectionModel()->select(model->index(0, 0),
                                               QItemSelectionModel::Select | QItemSelectionModel::Rows);
        QCOMPARE(view.copyText(), tabbed(rows, {0, 1, steps + 1}));
        // Notes of the command line are in the status.
        const qsizetype note = csv.err.indexOf(QLatin1String("note: "));
        if (note >= 0) {
            QString message = csv.err.mid(note + 6).trimmed();
            message[0] = message[0].toUpper();
            QVERIFY2(view.status().contains(QStringLiteral("Note: ") + message), qPrintable(view.status()));
        }
        // The chart and its words.
        const QString title = view.chartView()->accessibleName();
        QVERIFY2(title.startsWith(QStringLiteral("Tyre wear: rear ")), qPrintable(title));
        QVERIFY(view.chartView()->accessibleDescription().contains(QStringLiteral("1st gear top speed: from ")));
    }

    // The wear is entered before there is a setup, so the refusal comes when the setup arrives:
    // 40.0 mm off this preset's 60.0 mm front tyre leaves 20.0 mm. A refused run must empty the
    // table, the tyre to fit and the chart's description, so no earlier figures stay on show.
    void wearBeyondTheTyreRefused()
    {
        WearView view;
        view.frontWearBox()->setValue(40.0);
        view.setSetup(preset(0, 40000, 0));
        QVERIFY(view.sheet().rows.empty());
        QVERIFY2(view.status().startsWith(QStringLiteral("Refused: Front wear of 40.0 mm leaves a 20.0 mm front tyre")),
                 qPrintable(view.status()));
        QVERIFY(view.frontTyreToFit().isEmpty());
        QCOMPARE(view.table()->model()->rowCount(), 0);
        QCOMPARE(view.chartView()->accessibleDescription(), QStringLiteral("No data."));
        // Back within the tyre: rows again.
        view.frontWearBox()->setValue(4.0);
        // The 10 steps and the rear wear of 3.0 mm are what the view starts with, as only the
        // front wear was set here; 10 steps give 11 rows.
        QCOMPARE(view.table()->model()->rowCount(), 11);
        QVERIFY2(view.status().contains(QStringLiteral(". Rear 3.0 mm, front 4.0 mm worn over 10 steps;")),
                 qPrintable(view.status()));
    }

    // A changed result is said once; the same setup again says nothing.
    void resultSaidOncePerChange()
    {
        ShiftView shift;
        WearView wear;
        const calc::StoredInputs t1 = preset(0, 40000, 0);
        shift.setSetup(t1);
        wear.setSetup(t1);
        // Counted after the first setup, whose own announcement is therefore not part of the
        // comparisons that follow.
        const int shiftSaid = shift.statusLine()->changes(), wearSaid = wear.statusLine()->changes();
        shift.setSetup(t1);
        wear.setSetup(t1);
        QCOMPARE(shift.statusLine()->changes(), shiftSaid);
        QCOMPARE(wear.statusLine()->changes(), wearSaid);

        calc::StoredInputs other = t1;
        other[calc::indexOf(calc::Input::reartiresize)] = 640;
        shift.setSetup(other);
        wear.setSetup(other);
        // Exactly one more: a change of setup touches several parts of a view, but must reach the
        // status line as a single message.
        QCOMPARE(shift.statusLine()->changes(), shiftSaid + 1);
        QCOMPARE(wear.statusLine()->changes(), wearSaid + 1);
        QCOMPARE(shift.statusLine()->accessibleName(), shift.status());
        QCOMPARE(wear.statusLine()->accessibleName(), wear.status());
        // The chart's name and description change only with the chart.
        const QString description = shift.chartView()->accessibleDescription();
        shift.setSetup(other);
        QCOMPARE(shift.statusLine()->changes(), shiftSaid + 1);
        QCOMPARE(shift.chartView()->accessibleDescription(), description);
    }

    // The first pair of views is gone before the second is made, so what the second shows can only
    // have come through the settings. The two groups keep the keys of the views apart.
    void choicesRemembered()
    {
        guitest::ScratchDir dir;
        QSettings settings(dir.filePath(QStringLiteral("views.conf")), QSettings::IniFormat);
        {
            ShiftView shift;
            shift.setSetup(preset(0, 40000, 0));
            shift.unitBox()->setCurrentIndex(1);
            shift.shiftBox()->setValue(36500);
            WearView wear;
            wear.byRaceButton()->setChecked(true);
            wear.minutesBox()->setValue(8);
            wear.frontPerMinuteBox()->setValue(0.3);
            // Wear over the whole run is not in use while the run is given by race, but it must be
            // remembered as well, so that switching back finds it.
            wear.rearWearBox()->setValue(1.7);
            wear.unitBox()->setCurrentIndex(1);
            settings.beginGroup(QStringLiteral("shift"));
            shift.saveState(settings);
            settings.endGroup();
            settings.beginGroup(QStringLiteral("wear"));
            wear.saveState(settings);
            settings.endGroup();
        }
        // Writes the pending values out before a second settings object reads the same file.
        settings.sync();
        QSettings again(dir.filePath(QStringLiteral("views.conf")), QSettings::IniFormat);
        ShiftView shift;
        again.beginGroup(QStringLiteral("shift"));
        // Restored before the setup arrives. The remembered 36500 has to count as a chosen shift,
        // or the setup's 40000 rpm would replace it.
        shift.restoreState(again);
        again.endGroup();
        shift.setSetup(preset(0, 40000, 0));
        QCOMPARE(shift.shiftBox()->value(), 36500);
        QCOMPARE(shift.unitBox()->currentText(), QStringLiteral("mph"));
        // The unit must have reached the calculated columns and not just the box.
        QVERIFY(shift.sheet().columns.back().name.ends_with("_mph"));
        WearView wear;
        again.beginGroup(QStringLiteral("wear"));
        wear.restoreState(again);
        again.endGroup();
        QVERIFY(wear.byRaceButton()->isChecked());
        QCOMPARE(wear.request().steps, 8);
        // 0.3 mm a minute for 8 minutes is 2.4 mm, or 2400 thousandths.
        QCOMPARE(wear.request().frontWearThousandths, 2400);
        QCOMPARE(wear.frontPerMinuteBox()->value(), 0.3);
        QCOMPARE(wear.rearWearBox()->value(), 1.7);
        QCOMPARE(wear.unitBox()->currentText(), QStringLiteral("mph"));
        // Wear a minute was kept in tenths before it took thousandths: such
        // a file still gives its wear, and a thousandth is kept as typed.
        {
            QSettings older(dir.filePath(QStringLiteral("older.conf")), QSettings::IniFormat);
            older.setValue(QStringLiteral("byRace"), true);
            older.setValue(QStringLiteral("frontWearPerMinuteTenths"), 4);
            older.setValue(QStringLiteral("rearWearPerMinuteTenths"), 1);
            WearView fromOlder;
            fromOlder.restoreState(older);
            QCOMPARE(fromOlder.frontPerMinuteBox()->value(), 0.4);
            QCOMPARE(fromOlder.rearPerMinuteBox()->value(), 0.1);
            fromOlder.rearPerMinuteBox()->setValue(0.044);
            QSettings newer(dir.filePath(QStringLiteral("newer.conf")), QSettings::IniFormat);
            fromOlder.saveState(newer);
            WearView reopened;
            reopened.restoreState(newer);
            // Multiplied by whatever minutes the view holds, so the check rests on the stored
            // 0.044 and not on the starting length of a race.
            QCOMPARE(reopened.request().rearWearThousandths, 44 * reopened.minutesBox()->value());
        }
        // A fresh view without stored choices follows the setup.
        QSettings empty(dir.filePath(QStringLiteral("none.conf")), QSettings::IniFormat);
        ShiftView fresh;
        // With none of the keys present, restoring must leave the shift unchosen, so that it still
        // takes the 42000 rpm of the setup.
        fresh.restoreState(empty);
        fresh.setSetup(preset(0, 42000, 0));
        QCOMPARE(fresh.shiftBox()->value(), 42000);
    }

    void chartsExported()
    {
        guitest::ScratchDir dir;
        ShiftView shift;
        WearView wear;
        shift.setSetup(preset(1, 40000, 0));
        wear.setSetup(preset(1, 40000, 0));
        // The four exports run while this list is being built, before the first pass of the loop.
        // Each returns an error text that is empty on success.
        for (const auto& [name, svgError, pngError] :
             {std::tuple{QStringLiteral("shift"), shift.exportSvg(dir.filePath(QStringLiteral("shift.svg"))),
                         shift.exportPng(dir.filePath(QStringLiteral("shift.png")))},
              std::tuple{QStringLiteral("wear"), wear.exportSvg(dir.filePath(QStringLiteral("wear.svg"))),
                         wear.exportPng(dir.filePath(QStringLiteral("wear.png")))}}) {
            QCOMPARE(svgError, QString());
            QCOMPARE(pngError, QString());
            QProcess xmllint;
            xmllint.start(QStringLiteral("xmllint"), {QStringLiteral("--noout"), dir.filePath(name + QStringLiteral(".svg"))});
            // False also when xmllint cannot be started, so the test needs it installed. With
            // --noout it only reports whether the file parses as XML.
            QVERIFY(xmllint.waitForFinished(60000));
            QCOMPARE(xmllint.exitCode(), 0);
            QImage image;
            QVERIFY(image.load(dir.filePath(name + QStringLiteral(".png"))));
            // The picture has a fixed size of its own; the views here were never shown or resized.
            QCOMPARE(image.size(), QSize(1600, 1000));
        }
    }

    // Each view drawn whole, at the size a tab might have; saved when
    // VELTRANE_SCREENSHOTS names a folder.
    void viewsDrawn()
    {
        ShiftView shift;
        WearView wear;
        const calc::StoredInputs t1 = preset(0, 40000, 5);
        shift.setSetup(t1);
        shift.shiftBox()->setValue(38000);
        wear.setSetup(t1);
        const QString folder = qEnvironmentVariable("VELTRANE_SCREENSHOTS");
        for (auto [view, name] : {std::pair<QWidget*, QString>{&shift, QStringLiteral("shift")},
                                  std::pair<QWidget*, QString>{&wear, QStringLiteral("wear")}}) {
            view->resize(960, 720);
            // Lets show() lay the widgets out at the given size without putting a window on the
            // screen.
            view->setAttribute(Qt::WA_DontShowOnScreen);
            view->show();
            const QPixmap p = view->grab();
            // A grabbed pixmap counts device pixels: at a ratio of 2 the 960 by 720 view gives
            // 1920 by 1440.
            QCOMPARE(p.size(), QSize(960, 720) * p.devicePixelRatio());
            if (!folder.isEmpty())
                QVERIFY(p.save(folder + QLatin1Char('/') + name + QStringLiteral("-view-%1x.png").arg(p.devicePixelRatio())));
        }
        // The chart in the view keeps its frame on whole device pixels at
        // the screen's ratio: white, then full black as wide as one pixel
        // rounded to whole device pixels, in rows where nothing else is.
        for (ui::charts::ChartView* chartView : {shift.chartView(), wear.chartView()}) {
            const QImage image = chartView->grab().toImage();
            const double ratio = image.devicePixelRatio();
            const chart::Scene& scene = chartView->scene();
            const QRectF at = chartView->sceneRect();
            // Scene units to the widget's logical pixels; times the ratio it gives device pixels,
            // in which the image is read.
            const double scale = at.width() / scene.width;
            // A line one scene unit wide at scale 1.2 and ratio 2 would be 2.4 device pixels and
            // is expected as 2. At least one is kept, so that the frame cannot vanish in a small
            // view.
            const int wide = std::max(1, int(std::lround(scale * ratio)));
            int rows = 0;
            for (double y = scene.plot.top + 4; y < scene.plot.bottom - 4; y += 5) {
                // Rows within 3 units of the start of a grid line are left out, as are rows
                // crossing a backdrop that reaches the frame's left edge, because something
                // besides the frame may be drawn there.
                const bool clear = std::none_of(scene.grid.begin(), scene.grid.end(), [&](const chart::Line& g) {
                    return std::abs(g.from.y - y) < 3;
                }) && std::none_of(scene.backdrops.begin(), scene.backdrops.end(), [&](const chart::Box& b) {
                    return b.top - 2 <= y && y <= b.bottom + 2 && b.left <= scene.plot.left + 3;
                });
                if (!clear)
                    continue;
                const int row = int((at.top() + y * scale) * ratio);
                // Starts 4 device pixels left of where the frame should be and walks right over
                // pure white. The first other pixel must already be full black: a frame lying
                // between two pixels would be smoothed to grey there and fail.
                int x = int((at.left() + scene.plot.left * scale) * ratio) - 4;
                while (image.pixel(x, row) == qRgb(255, 255, 255))
                    ++x;
                for (int k = 0; k < wide; ++k)
                    QCOMPARE(image.pixel(x + k, row), qRgb(0, 0, 0));
                QVERIFY(image.pixel(x + wide, row) != qRgb(0, 0, 0));
                ++rows;
            }
            // Enough rows must have passed the filter above, or the frame would count as checked
            // when hardly a row was looked at.
            QVERIFY(rows > 20);
        }
    }
};

// The class with Q_OBJECT is defined in a source file and not in a header, so the moc output has
// to be included below, after the class.
VELTRANE_GUITEST_MAIN(ChartViewsTest)
#include "tst_chartviews.moc"
