#include "store.h"

#include <cerrno>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <system_error>
#include <sys/resource.h>
#include <sys/statvfs.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sqlite3.h>

#include "calc/quote.h"
#include "casefold.h"
#include "db.h"

namespace garage {
namespace fs = std::filesystem;
using db::Connection;
using db::SqliteFailure;
using db::Statement;

namespace {

// An entry of a history (a setup's or an engine's) as it is written.
template <class Record>
struct Entry {
    std::int64_t ownerId;
    int number;   // its place in the history
    int revision; // the save it holds
    bool deleted;
    const Record& record;
};

// A row of revisions read into a revision, column by column. Nothing read
// is trusted: a value of another type, or too wide for its field, is a
// problem of that field rather than a value cut to fit.
class RowReader {
public:
    RowReader(const Statement& st, std::optional<FieldProblem>& problem) : st_(st), problem_(problem) {}
    int column = 0;

    std::int64_t integer() const { return st_.integer(column); }
    bool isNull() const { return st_.isNull(column); }
    void note(std::string_view field, std::string message)
    {
        if (!problem_)
            problem_ = FieldProblem{std::string(field), std::move(message)};
    }
    std::string text(std::string_view field)
    {
        if (st_.type(column) != SQLITE_TEXT)
            note(field, "is not a text");
        return st_.text(column);
    }
    // A text or NULL, read as empty.
    std::string optionalText(std::string_view field) { return isNull() ? std::string() : text(field); }
    // A whole number held to 32 bits: a wider one is out of any range.
    std::int32_t whole(std::string_view field)
    {
        switch (st_.type(column)) {
        case SQLITE_INTEGER:
            return static_cast<std::int32_t>(std::clamp<std::int64_t>(integer(), INT32_MIN, INT32_MAX));
        case SQLITE_FLOAT: note(field, "is not a whole number"); break;
        case SQLITE_NULL: note(field, "is missing"); break;
        default: note(field, "is not a number"); break;
        }
        return 0;
    }

private:
    const Statement& st_;
    std::optional<FieldProblem>& problem_;
};

// A column of a table of revisions: its name, type and checks, how an
// entry's value is bound to the insert (a column without a binder takes
// `value`, SQL the insert computes), and how the value read goes into a
// revision.
template <class Record, class Rev>
struct RevisionColumn {
    std::string name;
    std::string type;
    std::function<void(Statement&, int, const Entry<Record>&)> bind;
    std::function<void(RowReader&, Rev&)> read;
    std::string value = {};
    bool sameLine = false; // written beside the one before it in CREATE TABLE
};

// A kind of thing the garage keeps with a history (setups, engines): the
// table of its current rows (owners: id, latest entry, deleted, name and
// the list's other columns) and the table of every entry, and how an
// entry's record is bound, read and checked. Everything that keeps a
// history is written once for every kind.
template <class Record, class Rev>
struct History {
    using Column = RevisionColumn<Record, Rev>;
    std::string owners;  // "setups"
    std::string entries; // "revisions"
    std::string owner;   // the column of entries naming the owner: "setup_id"
    std::string noun;    // "setup", as messages say it
    std::vector<Column> columns;
    // The owners' columns after the name, each with its value.
    std::vector<std::pair<std::string, std::string Record::*>> listed;
    Record Rev::*record;
    std::int64_t Rev::*ownerId;
    std::optional<FieldProblem> (*check)(const Record&);
    GarageError::Kind unsound;

    // The columns of entries, by name, each after prefix.
    std::string columnList(std::string_view prefix = {}) const
    {
        std::string list;
        for (const Column& column : columns)
            list += (list.empty() ? "" : ", ") + std::string(prefix) + column.name;
        return list;
    }
    // What a read takes: the columns, then whether the entry is a restore
    // (it is not a deletion and repeats a number already in the history).
    std::string readColumns(const std::string& table) const
    {
        return columnList(table.empty() ? "" : table + ".") + ", " + (table.empty() ? entries : table) +
               ".deleted = 0 AND EXISTS(SELECT 1 FROM " + entries + " e WHERE e." + owner + " = " +
               (table.empty() ? entries : table) + "." + owner + " AND e.revision = " +
               (table.empty() ? entries : table) + ".revision AND e.number < " + (table.empty() ? entries : table) +
               ".number)";
    }
    std::string capitalNoun() const { return std::string(1, static_cast<char>(noun[0] - 'a' + 'A')) + noun.substr(1); }

    // The statements a save runs, written once: an import of thousands
    // runs them for each.
    struct Sql {
        std::string latest, numbered, liveId, lastSave, insert, update, create;
    } sql;
    History&& withSql() &&
    {
        sql.latest = "SELECT " + readColumns("") + " FROM " + entries + " WHERE " + owner +
                     " = ?1 AND number = (SELECT latest FROM " + owners + " WHERE id = ?1)";
        sql.numbered = "SELECT " + readColumns("") + " FROM " + entries + " WHERE " + owner +
                       " = ?1 AND revision = ?2 AND deleted = 0 ORDER BY number LIMIT 1";
        sql.liveId = "SELECT id FROM " + owners + " WHERE name = ?1 AND deleted = 0";
        sql.lastSave = "SELECT coalesce(max(revision), 0) FROM " + entries + " WHERE " + owner + " = ?1";
        // Parameters numbered in the order of the columns that take one.
        std::string values;
        int parameter = 0;
        for (const Column& column : columns)
            values += (values.empty() ? "" : ", ") + (column.bind ? "?" + std::to_string(++parameter) : column.value);
        sql.insert = "INSERT INTO " + entries + "(" + columnList() + ") VALUES(" + values + ")";
        std::string set = "latest = ?2, deleted = ?3, name = ?4", names = "latest, deleted, name", given = "1, 0, ?1";
        for (std::size_t i = 0; i < listed.size(); ++i) {
            set += ", " + listed[i].first + " = ?" + std::to_string(5 + i);
            names += ", " + listed[i].first;
            given += ", ?" + std::to_string(2 + i);
        }
        sql.update = "UPDATE " + owners + " SET " + set + " WHERE id = ?1";
        sql.create = "INSERT INTO " + owners + "(" + names + ") VALUES(" + given + ")";
        return std::move(*this);
    }
};

// What a text field holds: bound from and read into the record's member.
template <class Record, class Rev>
RevisionColumn<Record, Rev> textColumn(std::string_view name, std::string Record::*member, Record Rev::*record,
                                       bool sameLine = false, bool nullable = false)
{
    return {std::string(name), nullable ? "TEXT" : "TEXT NOT NULL",
            [member, nullable](Statement& st, int i, const Entry<Record>& e) {
                if (nullable && (e.record.*member).empty())
                    st.bindNull(i);
                else
                    st.bind(i, e.record.*member);
            },
            [name, member, record, nullable](RowReader& row, Rev& r) {
                r.*record.*member = nullable ? row.optionalText(name) : row.text(name);
            },
            {}, sameLine};
}

// The columns every history begins and ends with: number orders the
// history; revision is the number of the save the entry holds, which a
// deletion or a restore repeats.
template <class Record, class Rev>
std::vector<RevisionColumn<Record, Rev>> historyColumns(const std::string& owner, const std::string& owners,
                                                        std::int64_t Rev::*ownerId,
                                                        std::vector<RevisionColumn<Record, Rev>> fields)
{
    std::vector<RevisionColumn<Record, Rev>> c{
        {owner, "INTEGER NOT NULL REFERENCES " + owners + "(id)",
         [](Statement& st, int i, const Entry<Record>& e) { st.bind(i, e.ownerId); },
         [ownerId](RowReader& row, Rev& r) { r.*ownerId = row.integer(); }},
        {"number", "INTEGER NOT NULL CHECK(number >= 1)",
         [](Statement& st, int i, const Entry<Record>& e) { st.bind(i, std::int64_t{e.number}); },
         [](RowReader& row, Rev& r) { r.event = static_cast<int>(row.integer()); }},
        {"saved_at", "TEXT NOT NULL", {}, [](RowReader& row, Rev& r) { r.savedAt = row.text("saved_at"); },
         "strftime('%Y-%m-%dT%H:%M:%fZ', 'now')"},
        {"deleted", "INTEGER NOT NULL CHECK(deleted IN (0, 1))",
         [](Statement& st, int i, const Entry<Record>& e) { st.bind(i, std::int64_t{e.deleted}); },
         [](RowReader& row, Rev& r) { r.deleted = row.integer() != 0; }},
    };
    for (auto& f : fields)
        c.push_back(std::move(f));
    c.push_back({"revision", "INTEGER NOT NULL CHECK(revision >= 1)",
                 [](Statement& st, int i, const Entry<Record>& e) { st.bind(i, std::int64_t{e.revision}); },
                 [](RowReader& row, Rev& r) { r.number = static_cast<int>(row.integer()); }});
    return c;
}

using SetupHistory = History<Setup, Revision>;
using EngineHistory = History<Engine, EngineRevision>;
using CarHistory = History<Car, CarRevision>;

// The texts, the temperature, the engine, then the fourteen inputs by their
// control names.
const SetupHistory& keptSetups()
{
    static const SetupHistory h = [] {
        using C = SetupHistory::Column;
        constexpr auto R = &Revision::setup;
        std::vector<C> f{
            textColumn(field::name, &Setup::name, R),
            textColumn(field::car, &Setup::car, R, true),
            textColumn(field::track, &Setup::track, R, true),
            textColumn(field::date, &Setup::date, R, true),
            textColumn(field::surface, &Setup::surface, R),
            {"temperature_tenths", "INTEGER",
             [](Statement& st, int i, const Entry<Setup>& e) { st.bind(i, e.record.temperatureTenths); },
             [](RowReader& row, Revision& r) {
                 if (!row.isNull())
                     r.setup.temperatureTenths = row.whole(field::temperature);
             },
             {}, true},
            textColumn(field::notes, &Setup::notes, R, true),
            textColumn(field::engine, &Setup::engine, R, true, true),
        };
        for (std::size_t i = 0; i < calc::kInputs.size(); ++i)
            f.push_back({std::string(calc::kInputs[i].name), "INTEGER NOT NULL",
                         [i](Statement& st, int at, const Entry<Setup>& e) { st.bind(at, std::int64_t{e.record.inputs[i]}); },
                         [i](RowReader& row, Revision& r) { r.setup.inputs[i] = row.whole(calc::kInputs[i].name); }});
        return SetupHistory{"setups",
                            "revisions",
                            "setup_id",
                            "setup",
                            historyColumns<Setup, Revision>("setup_id", "setups", &Revision::setupId, std::move(f)),
                            {{"car", &Setup::car}, {"track", &Setup::track}, {"date", &Setup::date}},
                            R,
                            &Revision::setupId,
                            &checkSetup,
                            GarageError::Kind::unsoundSetup,
                            {}}
            .withSql();
    }();
    return h;
}

// The name and notes, the unit of the table (its key: torque or power), the
// table (a line a point, the numbers' texts as saved) and the rev limit.
const EngineHistory& keptEngines()
{
    static const EngineHistory h = [] {
        using C = EngineHistory::Column;
        constexpr auto R = &EngineRevision::engine;
        std::vector<C> f{
            textColumn(enginefield::name, &Engine::name, R),
            textColumn(enginefield::notes, &Engine::notes, R, true),
            textColumn(enginefield::unit, &Engine::unit, R),
            {"points", "TEXT NOT NULL",
             [](Statement& st, int i, const Entry<Engine>& e) { st.bind(i, pointsText(e.record.points)); },
             [](RowReader& row, EngineRevision& r) {
                 const std::string text = row.text(enginefield::points);
                 if (auto points = pointsOfText(text))
                     r.engine.points = std::move(*points);
                 else
                     row.note(enginefield::points, "is not a table of rpm and values");
             }},
            textColumn(enginefield::revLimit, &Engine::revLimit, R, true, true),
        };
        return EngineHistory{"engines",
                             "engine_revisions",
                             "engine_id",
                             "engine",
                             historyColumns<Engine, EngineRevision>("engine_id", "engines", &EngineRevision::engineId,
                                                                    std::move(f)),
                             {},
                             R,
                             &EngineRevision::engineId,
                             &checkKeptEngine,
                             GarageError::Kind::unsoundEngine,
                             {}}
            .withSql();
    }();
    return h;
}

// The name, then each parameter of the car's physics under its key, in its
// 10^-decimals units.
const CarHistory& keptCars()
{
    static const CarHistory h = [] {
        using C = CarHistory::Column;
        std::vector<C> f{textColumn("name", &Car::name, &CarRevision::car)};
        for (std::size_t i = 0; i < run::kParameterCount; ++i) {
            const std::string key(run::kParameters[i].key);
            f.push_back({key, "INTEGER NOT NULL",
                         [i](Statement& st, int at, const Entry<Car>& e) { st.bind(at, std::int64_t{e.record.values[i]}); },
                         [i, key](RowReader& row, CarRevision& r) { r.car.values[i] = row.whole(key); }});
        }
        return CarHistory{"cars",
                          "car_revisions",
                          "car_id",
                          "car",
                          historyColumns<Car, CarRevision>("car_id", "cars", &CarRevision::carId, std::move(f)),
                          {},
                          &CarRevision::car,
                          &CarRevision::carId,
                          &checkCar,
                          GarageError::Kind::unsoundCar,
                          {}}
            .withSql();
    }();
    return h;
}

// A table of the layout: its CREATE statement as the file keeps it (no ";"),
// the indexes made on it, the first layout that has it, and whether it is
// history the file itself keeps from change. A table a newer layout adds
// needs only this: bringing a file up to date makes it, and a file of an
// older layout is not expected to hold it.
struct TableLayout {
    std::string name;
    std::string create;
    std::string indexes;
    int since = 1;
    bool history = false;
};

// The table of owners: each one's latest entry and what the list shows and
// filters by, so that listing never walks the entries.
template <class H>
TableLayout ownerLayout(const H& h, int since)
{
    std::string create = "CREATE TABLE " + h.owners +
                         "(\n"
                         "    id INTEGER PRIMARY KEY,\n"
                         "    latest INTEGER NOT NULL,\n"
                         "    deleted INTEGER NOT NULL,\n"
                         "    name TEXT NOT NULL";
    for (const auto& [column, member] : h.listed)
        create += ", " + column + " TEXT NOT NULL";
    return {h.owners, create + ")",
            "CREATE UNIQUE INDEX " + h.owners + "_live_name ON " + h.owners + "(name) WHERE deleted = 0;\n", since};
}

template <class H>
TableLayout entryLayout(const H& h, int since)
{
    std::string create = "CREATE TABLE " + h.entries + "(";
    for (const auto& column : h.columns)
        create += (column.sameLine ? " " : "\n    ") + column.name + " " + column.type + ",";
    return {h.entries, create + "\n    PRIMARY KEY(" + h.owner + ", number)) WITHOUT ROWID", {}, since, true};
}

// Every table of the layout, each before those that refer to it.
const std::vector<TableLayout>& tableLayouts()
{
    static const std::vector<TableLayout> tables{ownerLayout(keptSetups(), 1), entryLayout(keptSetups(), 1),
                                                 ownerLayout(keptEngines(), 4), entryLayout(keptEngines(), 4),
                                                 ownerLayout(keptCars(), 5), entryLayout(keptCars(), 5)};
    return tables;
}

// History: the file itself refuses to change or drop an entry.
std::string keepHistory()
{
    std::string sql;
    for (const TableLayout& t : tableLayouts())
        if (t.history)
            for (const char* what : {"changed BEFORE UPDATE", "dropped BEFORE DELETE"})
                sql += "CREATE TRIGGER " + t.name + "_never_" + std::string(what) + " ON " + t.name +
                       "\n    BEGIN SELECT RAISE(ABORT, 'revisions are kept as saved'); END;\n";
    return sql;
}
// Taken off while a file is brought up to date, and made again after.
std::string forgetKeepHistory()
{
    std::string sql;
    for (const TableLayout& t : tableLayouts())
        if (t.history)
            sql += "DROP TRIGGER IF EXISTS " + t.name + "_never_changed;\nDROP TRIGGER IF EXISTS " + t.name +
                   "_never_dropped;\n";
    return sql;
}

std::string currentSchema()
{
    std::string sql;
    for (const TableLayout& t : tableLayouts())
        sql += t.create + ";\n" + t.indexes;
    return sql + keepHistory();
}

// Steps from each older layout to the next: the columns a layout adds to a
// table it had, with what they hold for the entries already there (the
// tables are then remade in the order and with the checks the layout
// gives; tables it adds are made from their description). Layout 1 had
// neither the conditions nor the list's car, track and date beside the name.
struct Migration {
    // The layout this step starts from; its SQL must lead to from + 1, since migrate goes up one
    // version at a time.
    int from;
    std::string_view sql;
};
constexpr Migration kMigrations[] = {
    {1, "ALTER TABLE revisions ADD COLUMN surface TEXT NOT NULL DEFAULT '';\n"
        "ALTER TABLE revisions ADD COLUMN temperature_tenths INTEGER;\n"
        "ALTER TABLE setups ADD COLUMN car TEXT NOT NULL DEFAULT '';\n"
        "ALTER TABLE setups ADD COLUMN track TEXT NOT NULL DEFAULT '';\n"
        "ALTER TABLE setups ADD COLUMN date TEXT NOT NULL DEFAULT '';\n"
        "UPDATE setups SET (car, track, date) = (SELECT car, track, date FROM revisions\n"
        "    WHERE setup_id = setups.id AND number = setups.latest);\n"
        "DROP INDEX IF EXISTS setups_live_name;\n"
        "CREATE UNIQUE INDEX setups_live_name ON setups(name) WHERE deleted = 0;\n"},
    // Layout 2 numbered every entry; layout 3 numbers only saves. Files of
    // layout 2 only ever restored the revision before a deletion, so an
    // entry right after a deletion is a restore and each other one that is
    // not a deletion a save.
    {2, "ALTER TABLE revisions ADD COLUMN revision INTEGER NOT NULL DEFAULT 0;\n"
        "UPDATE revisions SET revision = (SELECT count(*) FROM revisions s\n"
        "    WHERE s.setup_id = revisions.setup_id AND s.number <= revisions.number AND s.deleted = 0\n"
        "    AND NOT EXISTS(SELECT 1 FROM revisions p\n"
        "        WHERE p.setup_id = s.setup_id AND p.number = s.number - 1 AND p.deleted = 1));\n"},
    // Layout 4 keeps engines (tables of their own) and the engine a setup
    // names, which no setup of an older file does.
    {3, "ALTER TABLE revisions ADD COLUMN engine TEXT;\n"},
};

// "2026-12-15T19:30:00.000Z", as the garage writes saved_at.
bool isSavedAt(std::string_view t)
{
    auto within = [&](std::size_t at, int most) {
        return t[at] >= '0' && t[at] <= '9' && t[at + 1] >= '0' && t[at + 1] <= '9' &&
               (t[at] - '0') * 10 + (t[at + 1] - '0') <= most;
    };
    return t.size() == 24 && isDate(t.substr(0, 10)) && t[10] == 'T' && within(11, 23) && t[13] == ':' &&
           within(14, 59) && t[16] == ':' && within(17, 59) && t[19] == '.' && within(20, 99) && t[22] >= '0' &&
           t[22] <= '9' && t[23] == 'Z';
}

// The columns of each table of a file, by table.
using Tables = std::map<std::string, std::set<std::string>>;

Tables tablesOf(Connection& c)
{
    Tables tables;
    Statement st(c, "SELECT m.name, p.name FROM sqlite_schema m, pragma_table_info(m.name) p WHERE m.type = 'table'");
    while (st.step())
        tables[st.text(0)].insert(st.text(1));
    return tables;
}

// The tables of a garage of that layout (1 to kSchemaVersion): those this
// library makes, less the columns the steps from that layout on add.
Tables layoutTables(int layout)
{
    static const Tables current = [] {
        Connection scratch(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_MEMORY | SQLITE_OPEN_NOMUTEX);
        scratch.exec(currentSchema());
        return tablesOf(scratch);
    }();
    Tables tables = current;
    for (const TableLayout& t : tableLayouts())
        if (t.since > layout)
            tables.erase(t.name);
    for (const Migration& m : kMigrations) {
        if (m.from < layout)
            continue;
        constexpr std::string_view kAlter = "ALTER TABLE ", kAdd = " ADD COLUMN ";
        for (std::size_t at = m.sql.find(kAlter); at != std::string_view::npos; at = m.sql.find(kAlter, at + 1)) {
            const std::size_t table = at + kAlter.size(), add = m.sql.find(kAdd, table);
            const std::size_t column = add + kAdd.size(), end = m.sql.find(' ', column);
            if (const auto it = tables.find(std::string(m.sql.substr(table, add - table))); it != tables.end())
                it->second.erase(std::string(m.sql.substr(column, end - column)));
        }
    }
    return tables;
}

// The first way a file's garage tables differ from those of the layout, or "".
std::string tablesDiffer(const Tables& file, const Tables& layout)
{
    for (const auto& [table, columns] : layout) {
        const auto it = file.find(table);
        if (it == file.end())
            return "it has no table \"" + table + "\"";
        for (const std::string& column : columns)
            if (!it->second.contains(column))
                return "its table \"" + table + "\" has no column \"" + column + "\"";
        for (const std::string& column : it->second)
            if (!columns.contains(column))
                return "its table \"" + table + "\" has a column " + calc::quoted(column) +
                       " that this layout does not have";
    }
    // A table only a later layout has.
    for (const auto& [table, columns] : layoutTables(kSchemaVersion))
        if (!layout.contains(table) && file.contains(table))
            return "it has a table \"" + table + "\" that this layout does not have";
    return {};
}

// Extended result codes keep the primary code in their low byte, so SQLITE_BUSY_SNAPSHOT (517)
// masks to 5, SQLITE_BUSY, and counts as busy as well.
bool isBusy(int code)
{
    return (code & 0xFF) == SQLITE_BUSY || (code & 0xFF) == SQLITE_LOCKED;
}

std::string quoted(const fs::path& p)
{
    return "\"" + p.string() + "\"";
}

std::string secondsText(std::chrono::milliseconds ms)
{
    // Rounds to the nearest tenth and leaves out a zero tenth: 2500 ms gives 25 tenths and "2.5
    // s", 5000 ms gives "5 s".
    const auto tenths = (ms.count() + 50) / 100;
    return std::to_string(tenths / 10) + (tenths % 10 ? "." + std::to_string(tenths % 10) : "") + " s";
}

// "like" pattern holding text anywhere, with % _ and \ taken literally.
std::string containing(std::string_view text)
{
    // The text 50% becomes %50\%%, where only the outer signs are wildcards. The query must say
    // ESCAPE '\' for the backslash to count.
    std::string p = "%";
    for (char c : text) {
        if (c == '%' || c == '_' || c == '\\')
            p += '\\';
        p += c;
    }
    return p + "%";
}

// SQLite does not keep the errno of a failed write; ask the system whether
// the disk or this process's file size limit has room for much more.
bool littleRoom(const fs::path& file)
{
    // A margin of 4 MiB: less free space than this, or less distance to the size limit, is taken
    // as the reason for the failed write.
    constexpr std::uint64_t kSome = 4 * 1024 * 1024;
    struct statvfs disk{};
    // f_bavail counts blocks open to ordinary users, in units of f_frsize, so space reserved for
    // root is not taken as free.
    if (::statvfs(file.parent_path().c_str(), &disk) == 0 &&
        std::uint64_t{disk.f_bavail} * disk.f_frsize < kSome)
        return true;
    rlimit limit{};
    if (::getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return false;
    std::error_code ec;
    std::uint64_t largest = 0;
    // The limit applies to each file by itself, so the largest of the database, its WAL and its
    // journal decides. One that does not exist sets ec and is passed over.
    for (const char* suffix : {"", "-wal", "-journal"}) {
        const auto size = fs::file_size(file.string() + suffix, ec);
        if (!ec)
            largest = std::max<std::uint64_t>(largest, size);
    }
    return largest + kSome > limit.rlim_cur;
}

} // namespace

struct Garage::Impl {
    fs::path file;
    Options options;
    // The open connection: none while there is no file yet (no setups);
    // else one that reads, or once a write came, one that writes.
    std::unique_ptr<Connection> c;
    bool writing = false;
    // Connections opened so far.
    std::int64_t connections = 0;
    // Whether the file passed its quick check this session; a file this
    // session made or just brought up to date needs none.
    bool checked = false;
    // Why this garage is not written, when that is known.
    std::optional<GarageError> refusal;
    // The setups not deleted, by name, as last read, and the file's
    // data_version then: filtering as the user types reads memory, and
    // only a change by this or another program reads the file again.
    std::optional<std::vector<Summary>> live;
    std::int64_t liveVersion = 0;
    // Each of live's setups as the filter matches it: name, car and track
    // case-folded, NUL between them (a filter holding NUL goes to the file).
    std::vector<std::string> liveFolded;
    // Statements prepared once and kept for the connection's life (after c,
    // so that they go first): an import or export of thousands of setups
    // runs the same few, and preparing each again cost more than its rows.
    std::map<std::string, std::unique_ptr<Statement>, std::less<>> prepared;

    // A kept statement, reset when done with, so that no read stays open
    // between calls and another program's changes are seen.
    class Kept {
    public:
        explicit Kept(Statement& st) : st_(st) {}
        ~Kept() { st_.reset(); }
        Kept(const Kept&) = delete;
        Kept& operator=(const Kept&) = delete;
        Statement* operator->() const { return &st_; }
        Statement& operator*() const { return st_; }

    private:
        Statement& st_;
    };

    Kept statement(std::string_view sql)
    {
        auto it = prepared.find(sql);
        if (it == prepared.end())
            it = prepared.emplace(std::string(sql), std::make_unique<Statement>(*c, sql)).first;
        return Kept(*it->second);
    }

    GarageError error(const SqliteFailure& f) const
    {
        using K = GarageError::Kind;
        const int primary = f.code & 0xFF;
        const std::string name = quoted(file);
        // SQLite's message may quote names from a hostile file.
        const std::string detail = " (" + escapedLine(f.message) +
                                   (f.systemErrno ? ": " + std::string(std::strerror(f.systemErrno)) : "") + ")";
        if (primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB)
            return {K::corrupt, file,
                    "The garage file " + name + " is damaged or is not a garage" + detail +
                        ". Veltrane leaves it as it is: move it aside to start a new garage, or put back a copy."};
        if (isBusy(f.code))
            return {K::locked, file,
                    "The garage file " + name + " was kept busy by another program for longer than " +
                        secondsText(options.busyTimeout) +
                        ". Nothing was saved; try again once the other program has finished."};
        const bool noRoom =
            primary == SQLITE_FULL ||
            (primary == SQLITE_IOERR && (f.systemErrno == ENOSPC || f.systemErrno == EFBIG || f.systemErrno == EDQUOT ||
                                         (f.code == SQLITE_IOERR_WRITE && littleRoom(file))));
        if (noRoom)
            return {K::full, file,
                    "There is no room to write the garage file " + name + detail +
                        ". Nothing was saved; make room on the disk and save again."};
        if (primary == SQLITE_READONLY || (primary == SQLITE_CANTOPEN &&
                                           (f.systemErrno == EACCES || f.systemErrno == EROFS || f.systemErrno == EPERM)))
            return {K::readOnly, file,
                    "The garage file " + name + " cannot be written" + detail +
                        ". Make the file and its folder writable to save setups."};
        return {K::io, file, "The garage file " + name + " cannot be used" + detail + "."};
    }

    // Runs f as one write transaction, taken at once (BEGIN IMMEDIATE), and
    // begun again while another program holds the file, up to the timeout.
    // The first write of a session opens the file for writing and checks it.
    template <class F>
    auto write(F f)
    {
        if (refusal)
            throw *refusal;
        // Whatever the outcome, the list is read again.
        live.reset();
        if (!writing)
            openForWriting();
        if (!checked)
            quickCheck();
        return transaction(f);
    }

    template <class F>
    auto transaction(F f)
    {
        const auto start = std::chrono::steady_clock::now();
        for (;;) {
            try {
                db::Transaction t(*c, db::Transaction::Lock::immediate);
                if constexpr (std::is_void_v<decltype(f())>) {
                    f();
                    t.commit();
                    return;
                } else {
                    auto result = f();
                    t.commit();
                    return result;
                }
            } catch (const SqliteFailure& failure) {
                if (isBusy(failure.code) && std::chrono::steady_clock::now() - start < options.busyTimeout)
                    continue;
                throw error(failure);
            }
        }
    }

    // A read, tried again while the file is busy, up to the timeout.
    template <class F>
    auto read(F f)
    {
        // f starts from the beginning on each try, so the lambdas build their result inside
        // themselves; rows gathered before a failure are dropped with it.
        const auto start = std::chrono::steady_clock::now();
        for (;;) {
            try {
                return f();
            } catch (const SqliteFailure& failure) {
                if (isBusy(failure.code) && std::chrono::steady_clock::now() - start < options.busyTimeout)
                    continue;
                throw error(failure);
            }
        }
    }

    struct Header {
        std::int64_t application, version, objects;
        Tables tables;
    };
    Header readHeader();
    void open();
    void openForReading();
    // A file another program made since opening is read from now on.
    void openIfMade()
    {
        std::error_code ec;
        if (!c && !writing && fs::exists(file, ec))
            openForReading();
    }
    void openReadingConnection();
    void readUpToDateCopy();
    void openForWriting();
    void makeFolder();
    void refuseIrregular(bool exists) const;
    void checkWhole();
    std::string verdictOf(const char* checkPragma);
    void makeLayout();
    void openConnection(const std::string& name, int flags);
    void quickCheck();
    std::optional<GarageError> whyNotWritable(bool exists) const;
    static void upgrade(Connection& to);
    static void rebuildTables(Connection& to);
    static void stampLayout(Connection& to);
    void migrate();
    void migrateKeeping(fs::path& copy);
    // Copies the file to "<file>.v<version>.bak"; returns the copy's name.
    fs::path backUp(int version);

    // A revision as the file holds it, its columns read as the history
    // says, then the checks of an import.
    template <class R, class V>
    V revisionAt(const History<R, V>& h, Statement& st) const
    {
        V r{};
        RowReader row(st, r.problem);
        for (const auto& column : h.columns) {
            column.read(row, r);
            ++row.column;
        }
        const bool restored = st.integer(row.column) != 0;
        r.change = r.deleted ? Change::deleted : restored ? Change::restored : Change::saved;
        if (!r.problem)
            r.problem = h.check(r.*h.record);
        if (!r.problem && !isSavedAt(r.savedAt))
            row.note("saved_at", "is not a time written YYYY-MM-DDTHH:MM:SS.sssZ");
        return r;
    }
    Revision revisionAt(Statement& st) const { return revisionAt(keptSetups(), st); }

    // What load says of a revision that fails the checks.
    template <class R, class V>
    GarageError unsound(const History<R, V>& h, const V& r) const
    {
        return {h.unsound, file,
                "The " + h.noun + " " + calc::quoted((r.*h.record).name) + ", revision " + std::to_string(r.number) +
                    ", in the garage file " + quoted(file) + " cannot be used: field \"" + r.problem->field + "\" " +
                    r.problem->message + ". It was changed outside Veltrane: save a new revision of it, or delete " +
                    "it; the other " + h.noun + "s are not affected."};
    }
    GarageError unsound(const Revision& r) const { return unsound(keptSetups(), r); }

    // The latest entry, or the save numbered.
    template <class R, class V>
    std::optional<V> fetch(const History<R, V>& h, std::int64_t id, std::optional<int> number)
    {
        if (!c)
            return std::nullopt;
        const Kept st = statement(number ? h.sql.numbered : h.sql.latest);
        st->bind(1, id);
        if (number)
            st->bind(2, std::int64_t{*number});
        if (!st->step())
            return std::nullopt;
        return revisionAt(h, *st);
    }

    template <class R, class V>
    V mustFetch(const History<R, V>& h, std::int64_t id, std::optional<int> number)
    {
        if (auto r = fetch(h, id, number))
            return *r;
        throw GarageError(GarageError::Kind::notFound, file,
                          number ? "The garage has no revision " + std::to_string(*number) + " of that " + h.noun + "."
                                 : "The garage has no such " + h.noun + ".");
    }
    Revision mustFetch(std::int64_t id, std::optional<int> number) { return mustFetch(keptSetups(), id, number); }

    template <class R, class V>
    std::optional<std::int64_t> liveId(const History<R, V>& h, std::string_view name)
    {
        if (!c)
            return std::nullopt;
        const Kept st = statement(h.sql.liveId);
        st->bind(1, name);
        if (!st->step())
            return std::nullopt;
        return st->integer(0);
    }
    std::optional<std::int64_t> liveId(std::string_view name) { return liveId(keptSetups(), name); }

    template <class R, class V>
    void check(const History<R, V>& h, const R& s)
    {
        if (auto p = h.check(s))
            throw GarageError(GarageError::Kind::invalid, file,
                              h.capitalNoun() + " " + calc::quoted(s.name) + ": " + p->field + " " + p->message + ".");
    }
    void check(const Setup& s) { check(keptSetups(), s); }

    template <class R, class V>
    void nameFree(const History<R, V>& h, const R& s, std::optional<std::int64_t> self)
    {
        const auto other = liveId(h, s.name);
        if (other && other != self)
            throw GarageError(GarageError::Kind::duplicateName, file,
                              h.capitalNoun() + " " + calc::quoted(s.name) + ": name is taken by another " + h.noun +
                                  " in the garage; choose another.");
    }

    template <class R, class V>
    int lastSave(const History<R, V>& h, std::int64_t id)
    {
        const Kept st = statement(h.sql.lastSave);
        st->bind(1, id);
        st->step();
        return static_cast<int>(st->integer(0));
    }
    int lastSave(std::int64_t id) { return lastSave(keptSetups(), id); }

    // Appends entry `number` of owner id, holding save `revision`, and points
    // the owner at it.
    template <class R, class V>
    void append(const History<R, V>& h, std::int64_t id, int number, int revision, bool deleted, const R& s)
    {
        const Kept ins = statement(h.sql.insert);
        const Entry<R> entry{id, number, revision, deleted, s};
        int parameter = 0;
        for (const auto& column : h.columns)
            if (column.bind)
                column.bind(*ins, ++parameter, entry);
        ins->run();
        const Kept up = statement(h.sql.update);
        up->bind(1, id).bind(2, std::int64_t{number}).bind(3, std::int64_t{deleted}).bind(4, s.name);
        for (std::size_t i = 0; i < h.listed.size(); ++i)
            up->bind(static_cast<int>(5 + i), s.*h.listed[i].second);
        up->run();
    }

    template <class R, class V>
    std::int64_t createRow(const History<R, V>& h, const R& s)
    {
        nameFree(h, s, std::nullopt);
        const Kept st = statement(h.sql.create);
        st->bind(1, s.name);
        for (std::size_t i = 0; i < h.listed.size(); ++i)
            st->bind(static_cast<int>(2 + i), s.*h.listed[i].second);
        st->run();
        const std::int64_t id = c->lastInsertId();
        append(h, id, 1, 1, false, s);
        return id;
    }
    std::int64_t createRow(const Setup& s) { return createRow(keptSetups(), s); }

    // A save: the next revision number.
    template <class R, class V>
    int appendSave(const History<R, V>& h, std::int64_t id, const R& s)
    {
        const V latest = mustFetch(h, id, std::nullopt);
        nameFree(h, s, id);
        const int revision = lastSave(h, id) + 1;
        append(h, id, latest.event + 1, revision, false, s);
        return revision;
    }
    int appendSave(std::int64_t id, const Setup& s) { return appendSave(keptSetups(), id, s); }

    // A deletion or a restore of save `revision`: an entry, no new number.
    template <class R, class V>
    int appendEvent(const History<R, V>& h, std::int64_t id, bool deleted, int revision, const R& s)
    {
        const V latest = mustFetch(h, id, std::nullopt);
        if (!deleted)
            nameFree(h, s, id);
        append(h, id, latest.event + 1, revision, deleted, s);
        return revision;
    }

    // Marks an owner deleted with an entry; the number of the save it held.
    template <class R, class V>
    int removeRow(const History<R, V>& h, std::int64_t id)
    {
        const V latest = mustFetch(h, id, std::nullopt);
        if (latest.deleted)
            return latest.number;
        return appendEvent(h, id, true, latest.number, latest.*h.record);
    }

    // Brings an owner back as it was in a save (by default the latest entry
    // that was not a deletion).
    template <class R, class V>
    int restoreRow(const History<R, V>& h, std::int64_t id, std::optional<int> revision)
    {
        std::optional<V> from;
        if (revision) {
            from = mustFetch(h, id, revision);
        } else {
            const Kept st = statement("SELECT " + h.readColumns("") + " FROM " + h.entries + " WHERE " + h.owner +
                                      " = ?1 AND deleted = 0 ORDER BY number DESC LIMIT 1");
            st->bind(1, id);
            if (st->step())
                from = revisionAt(h, *st);
            else
                from = mustFetch(h, id, std::nullopt);
        }
        if (from->problem)
            throw unsound(h, *from);
        return appendEvent(h, id, false, from->number, *from.*h.record);
    }

    // Every owner not deleted at its latest entry, by name, in one read;
    // the first that fails the checks refused.
    template <class R, class V>
    std::vector<V> latestOf(const History<R, V>& h)
    {
        openIfMade();
        if (!c)
            return {};
        return read([&] {
            std::vector<V> out;
            Statement st(*c, "SELECT " + h.readColumns("r") + " FROM " + h.owners + " s JOIN " + h.entries +
                                 " r ON r." + h.owner + " = s.id AND r.number = s.latest WHERE s.deleted = 0 "
                                 "ORDER BY s.name");
            while (st.step()) {
                out.push_back(revisionAt(h, st));
                if (out.back().problem)
                    throw unsound(h, out.back());
            }
            return out;
        });
    }

    // Owners by name, or the deleted ones, most recently deleted first.
    template <class R, class V>
    std::vector<EngineSummary> summariesOf(const History<R, V>& h, bool wasDeleted)
    {
        openIfMade();
        if (!c)
            return {};
        return read([&] {
            std::vector<EngineSummary> out;
            const Kept st = statement("SELECT s.id, s.name, r.revision FROM " + h.owners + " s JOIN " + h.entries +
                                      " r ON r." + h.owner + " = s.id AND r.number = s.latest WHERE s.deleted = " +
                                      (wasDeleted ? "1 ORDER BY r.saved_at DESC, s.id DESC" : "0 ORDER BY s.name"));
            while (st->step())
                out.push_back({st->integer(0), st->text(1), static_cast<int>(st->integer(2))});
            return out;
        });
    }

    // Every entry of an owner's history, oldest first.
    template <class R, class V>
    std::vector<V> historyOf(const History<R, V>& h, std::int64_t id)
    {
        if (!c)
            throw GarageError(GarageError::Kind::notFound, file, "The garage has no such " + h.noun + ".");
        std::vector<V> out;
        const Kept st = statement("SELECT " + h.readColumns("") + " FROM " + h.entries + " WHERE " + h.owner +
                                  " = ?1 ORDER BY number");
        st->bind(1, id);
        while (st->step())
            out.push_back(revisionAt(h, *st));
        if (out.empty())
            throw GarageError(GarageError::Kind::notFound, file, "The garage has no such " + h.noun + ".");
        return out;
    }
};

fs::path Garage::defaultPath()
{
    const char* data = std::getenv("XDG_DATA_HOME");
    fs::path base;
    // An unset, empty or relative XDG_DATA_HOME is passed over, as the XDG convention asks, and
    // HOME is used: /h gives /h/.local/share/veltrane/garage.sqlite. Nothing is created here.
    if (data && *data && fs::path(data).is_absolute()) {
        base = data;
    } else {
        const char* home = std::getenv("HOME");
        if (!home || !*home)
            throw GarageError(GarageError::Kind::folder, {},
                              "Neither XDG_DATA_HOME nor HOME says where the garage is kept; set one of them.");
        base = fs::path(home) / ".local" / "share";
    }
    return base / "veltrane" / "garage.sqlite";
}

namespace {

// "file:" URI of a path, for the query parameters only a URI can give.
std::string uriOf(const fs::path& p, std::string_view query)
{
    std::string uri = "file://";
    for (const char ch : fs::absolute(p).string()) {
        if (ch == '%' || ch == '?' || ch == '#') {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", static_cast<unsigned char>(ch));
            uri += hex;
        } else {
            uri += ch;
        }
    }
    return uri + "?" + std::string(query);
}

// Whether this process may write p, by its effective ids.
bool writable(const fs::path& p)
{
    return ::faccessat(AT_FDCWD, p.c_str(), W_OK, AT_EACCESS) == 0;
}

bool onReadOnlySystem(const fs::path& p)
{
    struct statvfs v{};
    return ::statvfs(p.c_str(), &v) == 0 && (v.f_flag & ST_RDONLY) != 0;
}

std::string modeText(mode_t mode)
{
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

} // namespace

namespace {

// Like SSH with a key file: a folder, file, -wal or -shm that another user
// owns or may write, or a link another user made in their place, could hand
// this user's setups to someone else or read theirs in; none is used.
void refuseUntrusted(const fs::path& p, const std::string& what, const fs::path& garageFile, bool beside = false)
{
    using K = GarageError::Kind;
    struct stat link{}, st{};
    if (::lstat(p.c_str(), &link) != 0)
        return; // not there: nothing to trust yet
    const uid_t me = ::geteuid();
    const auto user = [](uid_t uid) {
        const passwd* pw = ::getpwuid(uid);
        return pw ? std::string(pw->pw_name) : "uid " + std::to_string(uid);
    };
    const std::string name = quoted(p);
    const std::string elsewhere =
        beside ? " Once no Veltrane has the garage open, remove it (rm " + name + ")."
               : " Veltrane keeps setups only where no one else can change them: set XDG_DATA_HOME to a folder of "
                 "your own, or use --garage with a file of your own.";
    if (S_ISLNK(link.st_mode) && link.st_uid != me)
        throw GarageError(K::untrusted, garageFile,
                          "The " + what + " " + name + " is a link made by another user (" + user(link.st_uid) +
                              "); it is not followed." + elsewhere);
    if (::stat(p.c_str(), &st) != 0)
        return; // a link of this user's to nothing yet: what it makes is this user's
    if (st.st_uid != me)
        throw GarageError(K::untrusted, garageFile,
                          "The " + what + " " + name + " belongs to another user (" + user(st.st_uid) +
                              "), so the garage is not used." + elsewhere);
    // A shared sticky folder such as /tmp is no one's to chmod: say to move.
    if (S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX) != 0 && (st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        throw GarageError(K::untrusted, garageFile,
                          "The " + what + " " + name + " is a shared folder other users can add files to (mode " +
                              modeText(st.st_mode) + "), so the garage is not kept there." + elsewhere);
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        throw GarageError(K::untrusted, garageFile,
                          "The " + what + " " + name + " can be written by other users (mode " + modeText(st.st_mode) +
                              "), so the garage is not used. Make it writable by you alone (chmod go-w " + name +
                              "), or set XDG_DATA_HOME to a folder of your own.");
}

// The garage folder and file themselves, then what SQLite keeps beside it.
void refuseUntrustedGarage(const fs::path& file)
{
    std::error_code ec;
    const fs::path absolute = fs::absolute(file, ec);
    refuseUntrusted(ec ? fs::path(".") : absolute.parent_path(), "garage folder", file);
    refuseUntrusted(file, "garage file", file);
    for (const char* suffix : {"-wal", "-shm"})
        refuseUntrusted(file.string() + suffix, "file", file, true);
}

} // namespace

void Garage::Impl::open()
{
    using K = GarageError::Kind;
    refuseUntrustedGarage(file);
    std::error_code ec;
    const bool exists = fs::exists(file, ec);
    refuseIrregular(exists);
    if (options.readOnly)
        refusal = GarageError(K::readOnly, file, "The garage file " + quoted(file) + " was opened only for reading.");
    else
        refusal = whyNotWritable(exists);
    if (!exists)
        return; // no setups yet; the first save makes the file
    openForReading();
}

// What stands in the way of writing, named, with what to do.
std::optional<GarageError> Garage::Impl::whyNotWritable(bool exists) const
{
    using K = GarageError::Kind;
    const fs::path folder = file.parent_path().empty() ? fs::path(".") : file.parent_path();
    const std::string name = quoted(file);
    if (exists && onReadOnlySystem(file))
        return GarageError(K::readOnly, file,
                           "The garage file " + name +
                               " is on a read-only file system. Its setups can be read; to save setups, copy it to "
                               "a folder you can write and use that copy.");
    if (exists && !writable(file))
        return GarageError(K::readOnly, file,
                           "The garage file " + name + " is read-only. Make it writable (chmod u+w " + name +
                               ") to save setups.");
    std::error_code ec;
    if (!exists && !fs::is_directory(folder, ec)) {
        // The folder is made with the first save, in the nearest folder there is.
        fs::path parent = folder;
        while (parent.has_relative_path() && !fs::exists(parent, ec))
            parent = parent.parent_path();
        if (fs::is_directory(parent, ec) && !writable(parent))
            return GarageError(K::folder, file,
                               "The folder " + quoted(folder) + " for the garage file cannot be made (" +
                                   quoted(parent) + " cannot be written). Make " + quoted(parent) +
                                   " writable, or set XDG_DATA_HOME to a folder you can write.");
        return std::nullopt;
    }
    if (fs::is_directory(folder, ec) && !writable(folder))
        return GarageError(exists ? K::readOnly : K::folder, file,
                           "The folder " + quoted(folder) + " of the garage file cannot be written (" +
                               std::strerror(errno) + "). Make it writable (chmod u+w " + quoted(folder) +
                               ") to save setups, or set XDG_DATA_HOME to a folder you can write.");
    for (const char* suffix : {"-wal", "-shm"}) {
        const fs::path beside = file.string() + suffix;
        if (fs::exists(beside, ec) && !writable(beside))
            return GarageError(K::readOnly, file,
                               "The file " + quoted(beside) + " beside the garage file cannot be written (" +
                                   std::strerror(errno) + "), so nothing can be saved. Make it writable (chmod u+w " +
                                   quoted(beside) + "), or remove it once no Veltrane has the garage open.");
    }
    return std::nullopt;
}

void Garage::Impl::openConnection(const std::string& name, int flags)
{
    prepared.clear();
    live.reset();
    c.reset();
    try {
        c = std::make_unique<Connection>(name, flags | SQLITE_OPEN_NOMUTEX);
    } catch (const SqliteFailure& f) {
        throw error(f);
    }
    ++connections;
    c->busyTimeout(options.busyTimeout);
    if (options.stepHook)
        c->onEveryStep(options.stepHook);
}

// Reading creates, changes and removes nothing beside the file. A file this
// user can write in a folder this user can write, without -wal or -shm, is
// read through a connection that could write but never does: the -wal and
// -shm it makes go again when it closes. Otherwise the file is opened
// read-only, and as immutable where the -wal and -shm are not there to be
// shared and could not usefully be made (a read-only file, folder or file
// system), so that none is left behind at the file's mode.
void Garage::Impl::openForReading()
{
    openReadingConnection();
    writing = false;
    const Header h = readHeader();
    if (h.version == 0) {
        // Made but not yet set up, by this program or another: no setups.
        prepared.clear();
        c.reset();
        return;
    }
    if (h.version == kSchemaVersion)
        return;
    // An older layout: brought up to date when this garage may be written
    // (its first write would do it anyway, and the window reads on
    // meanwhile); else read from an up-to-date copy in memory.
    if (!refusal)
        openForWriting();
    else
        readUpToDateCopy();
}

void Garage::Impl::openReadingConnection()
{
    std::error_code ec;
    const fs::path folder = file.parent_path().empty() ? fs::path(".") : file.parent_path();
    const bool wal = fs::exists(file.string() + "-wal", ec), shm = fs::exists(file.string() + "-shm", ec);
    const bool readOnlySystem = onReadOnlySystem(file);
    const bool canMake = !readOnlySystem && writable(file) && writable(folder);
    if (canMake && !wal && !shm) {
        openConnection(file.string(), SQLITE_OPEN_READWRITE);
        read([&] {
            c->exec("PRAGMA query_only = ON");
            return 0;
        });
    } else if (!readOnlySystem && (canMake || (wal && shm))) {
        openConnection(uriOf(file, "mode=ro"), SQLITE_OPEN_READONLY | SQLITE_OPEN_URI);
    } else {
        openConnection(uriOf(file, "mode=ro&immutable=1"), SQLITE_OPEN_READONLY | SQLITE_OPEN_URI);
    }
}

// An older file that is not to be written, read from a copy in memory
// brought up to date.
void Garage::Impl::readUpToDateCopy()
{
    auto memory = read([&] {
        auto copy = std::make_unique<Connection>(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX);
        c->copyTo(*copy, *c);
        // A damaged file may fail a step of bringing the copy up to date.
        upgrade(*copy);
        return copy;
    });
    prepared.clear();
    c = std::move(memory);
}

void Garage::Impl::openForWriting()
{
    refuseUntrustedGarage(file);
    makeFolder();
    std::error_code ec;
    const bool exists = fs::exists(file, ec);
    refuseIrregular(exists);
    if (auto why = whyNotWritable(exists))
        throw *why;
    // The reading connection stays until this one is open and checked, so
    // that a refusal here leaves the setups readable.
    std::unique_ptr<Connection> reading = std::move(c);
    const bool wasWriting = writing;
    try {
        openConnection(file.string(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        writing = true;
        const Header h = readHeader();
        // An older file is checked whole before anything is written to it,
        // even the switch to WAL: a damaged one is left exactly as it is.
        if (h.version != 0 && h.version < kSchemaVersion)
            checkWhole();
        read([&] {
            c->exec("PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL");
            return 0;
        });
        if (h.version == 0) {
            makeLayout();
            checked = true;
        } else if (h.version < kSchemaVersion) {
            migrate();
            checked = true;
        }
    } catch (...) {
        prepared.clear();
        live.reset();
        c = std::move(reading);
        writing = wasWriting;
        throw;
    }
}

// The garage's folder, made for the first save, for this user alone.
void Garage::Impl::makeFolder()
{
    using K = GarageError::Kind;
    const fs::path folder = file.parent_path().empty() ? fs::path(".") : file.parent_path();
    std::error_code ec;
    if (fs::is_directory(folder, ec))
        return;
    fs::create_directories(folder, ec);
    if (!ec)
        fs::permissions(folder, fs::perms::owner_all, ec);
    if (ec) {
        const bool noRoom = ec.value() == ENOSPC || ec.value() == EDQUOT;
        throw GarageError(noRoom ? K::full : K::folder, file,
                          "The folder " + quoted(folder) + " for the garage file cannot be made (" + ec.message() +
                              "). " + (noRoom ? "Make room on the disk" : "Make its parent writable") +
                              ", or set XDG_DATA_HOME to a folder you can write.");
    }
    // Another user may have made it first.
    refuseUntrustedGarage(file);
}

// A FIFO or a device would block or be written over; a folder cannot be opened.
void Garage::Impl::refuseIrregular(bool exists) const
{
    std::error_code ec;
    if (exists && !fs::is_regular_file(file, ec))
        throw GarageError(GarageError::Kind::corrupt, file,
                          "The garage file " + quoted(file) +
                              " is not a regular file. It is left as it is: move it aside to start a new garage.");
}

// What one of SQLite's checks says of the file: "ok", or what it found.
std::string Garage::Impl::verdictOf(const char* checkPragma)
{
    return read([&] {
        Statement check(*c, checkPragma);
        return check.step() ? check.text(0) : std::string();
    });
}

// The whole file checked, indexes against their tables too.
void Garage::Impl::checkWhole()
{
    const std::string verdict = verdictOf("PRAGMA integrity_check(1)");
    if (verdict != "ok") {
        refusal = error(SqliteFailure{SQLITE_CORRUPT, 0, "integrity check: " + verdict});
        throw *refusal;
    }
}

// An empty file given the layout.
void Garage::Impl::makeLayout()
{
    transaction([&] {
        // Another program may have made it meanwhile.
        if (c->integer("PRAGMA user_version") != 0)
            return;
        c->exec(currentSchema());
        stampLayout(*c);
    });
}

// Before the first write of a session: a damaged file is never written.
// quick_check reads every page but skips matching the indexes to their
// tables, a small part of a full check's time.
void Garage::Impl::quickCheck()
{
    std::string verdict;
    try {
        verdict = verdictOf("PRAGMA quick_check(1)");
    } catch (const GarageError& e) {
        if (e.kind() != GarageError::Kind::corrupt)
            throw;
        verdict = e.what();
    }
    if (verdict == "ok") {
        checked = true;
        return;
    }
    // The check's own lines, as one.
    constexpr std::string_view kHeading = "*** in database main ***\n";
    if (verdict.starts_with(kHeading))
        verdict.erase(0, kHeading.size());
    std::replace(verdict.begin(), verdict.end(), '\n', ';');
    refusal = GarageError(GarageError::Kind::corrupt, file,
                          "The garage file " + quoted(file) + " is damaged (" + verdict +
                              "), so Veltrane does not write to it; what it still holds can be read. Export the "
                              "setups (veltrane-calc garage export), then move the file aside to start a new garage "
                              "and import them, or put back a copy.");
    throw *refusal;
}

Garage::Impl::Header Garage::Impl::readHeader()
{
    using K = GarageError::Kind;
    Impl& g = *this;
    const Header h = g.read([&] {
        g.c->exec("PRAGMA foreign_keys = ON");
        // One read transaction: another program making the file meanwhile
        // must not be seen half way (its tables without its id).
        db::Transaction t(*g.c);
        const Header header{g.c->integer("PRAGMA application_id"), g.c->integer("PRAGMA user_version"),
                            g.c->integer("SELECT count(*) FROM sqlite_schema"), tablesOf(*g.c)};
        t.commit();
        return header;
    });
    if (h.version > kSchemaVersion)
        throw GarageError(K::newerSchema, g.file,
                          "The garage file " + quoted(g.file) + " was written by a newer Veltrane (layout " +
                              std::to_string(h.version) + ", this one knows up to " + std::to_string(kSchemaVersion) +
                              "). It is left as it is: use the newer Veltrane, or set XDG_DATA_HOME to keep a "
                              "separate garage.");
    if ((h.application != 0 && h.application != kApplicationId) || (h.application == 0 && h.objects != 0))
        throw GarageError(K::corrupt, g.file,
                          "The file " + quoted(g.file) +
                              " is not a Veltrane garage. It is left as it is: move it aside to start a new garage.");
    // A header that lies (edited, or written by another program) is found
    // before anything is written or copied: the tables must be those of
    // the layout it gives.
    const auto lies = [&](const std::string& why) {
        return GarageError(K::corrupt, g.file,
                           "The file " + quoted(g.file) + " says it is a Veltrane garage " + why +
                               ". It is left as it is: move it aside to start a new garage, or put back a copy.");
    };
    if (h.version < 0)
        throw lies("of layout " + std::to_string(h.version) + ", which no Veltrane writes");
    if (h.version == 0 && h.objects != 0)
        throw lies("without a layout, yet it holds tables");
    if (h.version > 0) {
        const std::string differ = tablesDiffer(h.tables, layoutTables(static_cast<int>(h.version)));
        if (!differ.empty())
            throw lies("of layout " + std::to_string(h.version) + ", but " + differ);
    }
    return h;
}

fs::path Garage::Impl::backUp(int version)
{
    using K = GarageError::Kind;
    const fs::path copy = file.string() + ".v" + std::to_string(version) + ".bak";
    const fs::path partial = copy.string() + ".partial";
    const auto cannot = [&](const fs::path& what, const std::error_code& ec) {
        return GarageError(K::folder, file,
                           "The copy " + quoted(what) + " of the garage file " + quoted(file) +
                               " kept before bringing it up to date cannot be made (" + ec.message() +
                               "). The garage file is left as it is: move " + quoted(what) +
                               " aside or make its folder writable, then open the garage again.");
    };
    std::error_code ec;
    fs::remove(partial, ec);
    if (ec)
        throw cannot(partial, ec);
    try {
        // A second connection reads what was last committed, which nobody
        // can change while this one holds the write lock.
        Connection source(file, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX);
        source.busyTimeout(options.busyTimeout);
        Connection target(partial, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX);
        source.copyTo(target, target);
        target.exec("PRAGMA journal_mode = DELETE");
    } catch (...) {
        fs::remove(partial, ec);
        throw;
    }
    fs::rename(partial, copy, ec);
    if (ec) {
        const std::error_code renameError = ec;
        fs::remove(partial, ec);
        throw cannot(copy, renameError);
    }
    return copy;
}

// The steps leave each table with the columns of the layout, but in another
// order, without its checks, with the defaults ALTER TABLE needs: a table
// whose CREATE statement is not the layout's is made again as the layout
// says (its rows copied, all of them), and a table the file lacks is made,
// so that a file brought up to date is one a fresh garage would be. Foreign
// keys must be off, as SQLite's own way to remake a table has them.
void Garage::Impl::rebuildTables(Connection& to)
{
    for (const TableLayout& t : tableLayouts()) {
        Statement stored(to, "SELECT sql FROM sqlite_schema WHERE type = 'table' AND name = ?1");
        stored.bind(1, t.name);
        const bool there = stored.step();
        if (there && stored.text(0) == t.create)
            continue;
        stored.reset();
        if (!there) {
            to.exec(t.create + ";\n" + t.indexes);
            continue;
        }
        to.exec("DROP TABLE IF EXISTS temp.garage_rebuilt; CREATE TEMP TABLE garage_rebuilt AS SELECT * FROM main." +
                t.name + "; DROP TABLE main." + t.name + "; " + t.create + ";\n" + t.indexes);
        std::string columns;
        Statement names(to, "SELECT name FROM pragma_table_info(?1)");
        names.bind(1, t.name);
        while (names.step())
            columns += (columns.empty() ? "" : ", ") + names.text(0);
        to.exec("INSERT INTO main." + t.name + "(" + columns + ") SELECT " + columns +
                " FROM temp.garage_rebuilt; DROP TABLE temp.garage_rebuilt");
    }
}

// Brings the layout of `to` up to date, from the user_version it has.
void Garage::Impl::upgrade(Connection& to)
{
    const int version = static_cast<int>(to.integer("PRAGMA user_version"));
    to.exec(forgetKeepHistory());
    for (int v = version; v < kSchemaVersion; ++v) {
        for (const Migration& m : kMigrations)
            if (m.from == v)
                to.exec(m.sql);
    }
    rebuildTables(to);
    to.exec(keepHistory());
    stampLayout(to);
}

// The header that says a file is a garage of this layout.
void Garage::Impl::stampLayout(Connection& to)
{
    to.exec("PRAGMA application_id = " + std::to_string(kApplicationId) +
            "; PRAGMA user_version = " + std::to_string(kSchemaVersion));
}

void Garage::Impl::migrate()
{
    // A copy made for a step that then fails is not left behind.
    fs::path copy;
    try {
        migrateKeeping(copy);
    } catch (...) {
        std::error_code ec;
        if (!copy.empty())
            fs::remove(copy, ec);
        throw;
    }
}

void Garage::Impl::migrateKeeping(fs::path& copy)
{
    // Tables are remade with foreign keys off, which holds only outside a
    // transaction.
    const auto foreignKeys = [&](bool on) {
        read([&] {
            c->exec(on ? "PRAGMA foreign_keys = ON" : "PRAGMA foreign_keys = OFF");
            return 0;
        });
    };
    foreignKeys(false);
    try {
        transaction([&] {
            const int version = static_cast<int>(c->integer("PRAGMA user_version"));
            if (version == kSchemaVersion)
                return; // another program brought it up to date meanwhile
            copy = backUp(version);
            upgrade(*c);
        });
    } catch (...) {
        foreignKeys(true);
        throw;
    }
    foreignKeys(true);
}

Garage::Garage(fs::path file, Options options) : impl_(std::make_unique<Impl>())
{
    // file and options must be in place before open, which reads both and hands SQLite a pointer
    // into options.
    impl_->file = std::move(file);
    impl_->options = std::move(options);
    impl_->open();
}

// Defined here because destroying impl_ needs the full Impl, which only this file knows.
Garage::~Garage() = default;

const fs::path& Garage::file() const noexcept
{
    return impl_->file;
}

bool Garage::readOnly() const noexcept
{
    return impl_->refusal.has_value();
}

std::string Garage::whyReadOnly() const
{
    return impl_->refusal ? impl_->refusal->what() : std::string();
}

std::vector<Summary> Garage::list(std::string_view filter)
{
    impl_->openIfMade();
    if (!impl_->c)
        return {};
    return impl_->read([&] {
        const auto query = [&](std::string_view like) {
            std::vector<Summary> out;
            std::string sql = "SELECT s.id, s.name, s.car, s.track, s.date, r.revision FROM setups s JOIN revisions r "
                              "ON r.setup_id = s.id AND r.number = s.latest WHERE s.deleted = 0";
            if (!like.empty())
                sql += " AND (s.name LIKE ?1 ESCAPE '\\' OR s.car LIKE ?1 ESCAPE '\\' OR s.track LIKE ?1 ESCAPE '\\')";
            Statement st(*impl_->c, sql + " ORDER BY s.name");
            if (!like.empty())
                st.bind(1, containing(like));
            while (st.step())
                out.push_back({st.integer(0), st.text(1), st.text(2), st.text(3), st.text(4),
                               static_cast<int>(st.integer(5))});
            return out;
        };
        // A filter the memory match might read otherwise goes to the file.
        if (!isUtf8(filter) || filter.find('\0') != std::string_view::npos)
            return query(filter);
        const std::int64_t version = impl_->c->integer("PRAGMA data_version");
        if (!impl_->live || impl_->liveVersion != version || impl_->liveFolded.size() != impl_->live->size()) {
            impl_->live.reset();
            impl_->liveFolded.clear();
            impl_->live = query({});
            impl_->liveVersion = version;
            for (const Summary& s : *impl_->live)
                impl_->liveFolded.push_back(foldCase(s.name) + '\0' + foldCase(s.car) + '\0' + foldCase(s.track));
        }
        if (filter.empty())
            return *impl_->live;
        // In any case as Unicode folds it, the window's filter and the
        // command line's alike.
        const std::string needle = foldCase(filter);
        std::vector<Summary> out;
        for (std::size_t i = 0; i < impl_->live->size(); ++i)
            if (impl_->liveFolded[i].find(needle) != std::string::npos)
                out.push_back((*impl_->live)[i]);
        return out;
    });
}

std::vector<Revision> Garage::latestRevisions()
{
    return impl_->latestOf(keptSetups());
}

std::vector<Summary> Garage::deleted()
{
    impl_->openIfMade();
    if (!impl_->c)
        return {};
    return impl_->read([&] {
        std::vector<Summary> out;
        Statement st(*impl_->c, "SELECT s.id, s.name, s.car, s.track, s.date, r.revision FROM setups s JOIN revisions r "
                                "ON r.setup_id = s.id AND r.number = s.latest WHERE s.deleted = 1 "
                                "ORDER BY r.saved_at DESC, s.id DESC");
        while (st.step())
            out.push_back({st.integer(0), st.text(1), st.text(2), st.text(3), st.text(4),
                           static_cast<int>(st.integer(5))});
        return out;
    });
}

std::optional<std::int64_t> Garage::find(std::string_view name)
{
    impl_->openIfMade();
    return impl_->read([&] { return impl_->liveId(name); });
}

Revision Garage::load(std::int64_t id, std::optional<int> revision)
{
    Revision r = loadAsStored(id, revision);
    if (r.problem)
        throw impl_->unsound(r);
    return r;
}

Revision Garage::loadAsStored(std::int64_t id, std::optional<int> revision)
{
    return impl_->read([&] { return impl_->mustFetch(id, revision); });
}

std::int64_t Garage::dataVersion()
{
    impl_->openIfMade();
    if (!impl_->c)
        return 0;
    // Each connection counts on its own: a new one is a change as well.
    return impl_->read([&] { return (impl_->connections << 40) + impl_->c->integer("PRAGMA data_version"); });
}

int Garage::lastRevision(std::int64_t id)
{
    impl_->openIfMade();
    if (!impl_->c)
        return 0;
    return impl_->read([&] { return impl_->lastSave(id); });
}

std::vector<Revision> Garage::history(std::int64_t id)
{
    impl_->openIfMade();
    return impl_->read([&] { return impl_->historyOf(keptSetups(), id); });
}

std::int64_t Garage::create(const Setup& setup)
{
    impl_->check(setup);
    return impl_->write([&] { return impl_->createRow(setup); });
}

int Garage::save(std::int64_t id, const Setup& setup)
{
    impl_->check(setup);
    return impl_->write([&] { return impl_->appendSave(id, setup); });
}

std::int64_t Garage::saveByName(const Setup& setup)
{
    impl_->check(setup);
    return impl_->write([&] {
        if (const auto id = impl_->liveId(setup.name)) {
            impl_->appendSave(*id, setup);
            return *id;
        }
        return impl_->createRow(setup);
    });
}

int Garage::remove(std::int64_t id)
{
    return impl_->write([&] { return impl_->removeRow(keptSetups(), id); });
}

int Garage::restore(std::int64_t id, std::optional<int> revision)
{
    return impl_->write([&] { return impl_->restoreRow(keptSetups(), id, revision); });
}

void Garage::importSetups(const std::vector<Setup>& setups, ImportMode mode)
{
    importShared(setups, {}, mode);
}

void Garage::importShared(const std::vector<Setup>& setups, const std::vector<Engine>& given, ImportMode mode)
{
    std::vector<Engine> engines;
    for (const Engine& e : given)
        engines.push_back(keptForm(e));
    std::set<std::string_view> names;
    for (const Setup& s : setups) {
        impl_->check(s);
        if (!names.insert(s.name).second)
            throw GarageError(GarageError::Kind::duplicateName, impl_->file,
                              "Setup " + calc::quoted(s.name) + ": name is given to more than one setup of the import.");
    }
    std::set<std::string_view> engineNames;
    for (const Engine& e : engines) {
        impl_->check(keptEngines(), e);
        if (!engineNames.insert(e.name).second)
            throw GarageError(GarageError::Kind::duplicateName, impl_->file,
                              "Engine " + calc::quoted(e.name) +
                                  ": name is given to more than one engine of the import.");
    }
    impl_->write([&] {
        for (const Engine& e : engines) {
            const auto id = impl_->liveId(keptEngines(), e.name);
            if (!id) {
                impl_->createRow(keptEngines(), e);
                continue;
            }
            // The same engine is already there: nothing to keep. Another
            // table under the name is never taken over it unasked.
            const EngineRevision there = impl_->mustFetch(keptEngines(), *id, std::nullopt);
            if (!there.problem && sameEngine(there.engine, e))
                continue;
            if (mode != ImportMode::addRevision)
                throw GarageError(GarageError::Kind::duplicateName, impl_->file,
                                  "Engine " + calc::quoted(e.name, kMaxLineChars) +
                                      ": an engine of that name is in the garage with another table or notes; "
                                      "nothing was imported.");
            impl_->appendSave(keptEngines(), *id, e);
        }
        for (const Setup& s : setups) {
            const auto id = impl_->liveId(s.name);
            if (id && mode == ImportMode::addRevision)
                impl_->appendSave(*id, s);
            else
                impl_->createRow(s); // a name taken fails the whole import
        }
    });
}

// ---- engines: kept as setups are, with the same history.

std::vector<EngineSummary> Garage::engines()
{
    return impl_->summariesOf(keptEngines(), false);
}

std::vector<EngineSummary> Garage::deletedEngines()
{
    return impl_->summariesOf(keptEngines(), true);
}

std::vector<EngineRevision> Garage::latestEngines()
{
    return impl_->latestOf(keptEngines());
}

std::optional<std::int64_t> Garage::findEngine(std::string_view name)
{
    impl_->openIfMade();
    return impl_->read([&] { return impl_->liveId(keptEngines(), name); });
}

EngineRevision Garage::loadEngine(std::int64_t id, std::optional<int> revision)
{
    EngineRevision r = loadEngineAsStored(id, revision);
    if (r.problem)
        throw impl_->unsound(keptEngines(), r);
    return r;
}

EngineRevision Garage::loadEngineAsStored(std::int64_t id, std::optional<int> revision)
{
    impl_->openIfMade();
    return impl_->read([&] { return impl_->mustFetch(keptEngines(), id, revision); });
}

std::optional<EngineRevision> Garage::engineNamed(std::string_view name)
{
    impl_->openIfMade();
    const std::optional<EngineRevision> r = impl_->read([&]() -> std::optional<EngineRevision> {
        const auto id = impl_->liveId(keptEngines(), name);
        if (!id)
            return std::nullopt;
        return impl_->mustFetch(keptEngines(), *id, std::nullopt);
    });
    if (r && r->problem)
        throw impl_->unsound(keptEngines(), *r);
    return r;
}

int Garage::lastEngineRevision(std::int64_t id)
{
    impl_->openIfMade();
    if (!impl_->c)
        return 0;
    return impl_->read([&] { return impl_->lastSave(keptEngines(), id); });
}

std::vector<EngineRevision> Garage::engineHistory(std::int64_t id)
{
    impl_->openIfMade();
    return impl_->read([&] { return impl_->historyOf(keptEngines(), id); });
}

std::int64_t Garage::createEngine(const Engine& given)
{
    const Engine engine = keptForm(given);
    impl_->check(keptEngines(), engine);
    return impl_->write([&] { return impl_->createRow(keptEngines(), engine); });
}

int Garage::saveEngine(std::int64_t id, const Engine& given)
{
    const Engine engine = keptForm(given);
    impl_->check(keptEngines(), engine);
    return impl_->write([&] { return impl_->appendSave(keptEngines(), id, engine); });
}

std::int64_t Garage::saveEngineByName(const Engine& given)
{
    const Engine engine = keptForm(given);
    impl_->check(keptEngines(), engine);
    return impl_->write([&] {
        if (const auto id = impl_->liveId(keptEngines(), engine.name)) {
            impl_->appendSave(keptEngines(), *id, engine);
            return *id;
        }
        return impl_->createRow(keptEngines(), engine);
    });
}

int Garage::removeEngine(std::int64_t id)
{
    return impl_->write([&] { return impl_->removeRow(keptEngines(), id); });
}

int Garage::restoreEngine(std::int64_t id, std::optional<int> revision)
{
    return impl_->write([&] { return impl_->restoreRow(keptEngines(), id, revision); });
}

std::vector<std::string> Garage::setupsNamingEngine(std::string_view name)
{
    impl_->openIfMade();
    if (!impl_->c)
        return {};
    return impl_->read([&] {
        std::vector<std::string> out;
        const Impl::Kept st = impl_->statement("SELECT s.name FROM setups s JOIN revisions r ON r.setup_id = s.id AND "
                                               "r.number = s.latest WHERE s.deleted = 0 AND r.engine = ?1 "
                                               "ORDER BY s.name");
        st->bind(1, name);
        while (st->step())
            out.push_back(st->text(0));
        return out;
    });
}

std::vector<EngineSummary> Garage::cars()
{
    return impl_->summariesOf(keptCars(), false);
}

std::optional<std::int64_t> Garage::findCar(std::string_view name)
{
    impl_->openIfMade();
    return impl_->read([&] { return impl_->liveId(keptCars(), name); });
}

CarRevision Garage::loadCar(std::int64_t id, std::optional<int> revision)
{
    impl_->openIfMade();
    CarRevision r = impl_->read([&] { return impl_->mustFetch(keptCars(), id, revision); });
    if (r.problem)
        throw impl_->unsound(keptCars(), r);
    return r;
}

std::optional<CarRevision> Garage::carNamed(std::string_view name)
{
    impl_->openIfMade();
    const std::optional<CarRevision> r = impl_->read([&]() -> std::optional<CarRevision> {
        const auto id = impl_->liveId(keptCars(), name);
        if (!id)
            return std::nullopt;
        return impl_->mustFetch(keptCars(), *id, std::nullopt);
    });
    if (r && r->problem)
        throw impl_->unsound(keptCars(), *r);
    return r;
}

int Garage::lastCarRevision(std::int64_t id)
{
    impl_->openIfMade();
    if (!impl_->c)
        return 0;
    return impl_->read([&] { return impl_->lastSave(keptCars(), id); });
}

std::vector<CarRevision> Garage::carHistory(std::int64_t id)
{
    impl_->openIfMade();
    return impl_->read([&] { return impl_->historyOf(keptCars(), id); });
}

std::int64_t Garage::saveCarByName(const Car& car)
{
    impl_->check(keptCars(), car);
    return impl_->write([&] {
        if (const auto id = impl_->liveId(keptCars(), car.name)) {
            impl_->appendSave(keptCars(), *id, car);
            return *id;
        }
        return impl_->createRow(keptCars(), car);
    });
}

int Garage::removeCar(std::int64_t id)
{
    return impl_->write([&] { return impl_->removeRow(keptCars(), id); });
}

int Garage::restoreCar(std::int64_t id, std::optional<int> revision)
{
    return impl_->write([&] { return impl_->restoreRow(keptCars(), id, revision); });
}

} // namespace garage
