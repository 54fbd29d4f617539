// Sharing a garage of 10,000 setups: `veltrane-calc garage export` of all of
// them and `garage import` of that document into a new garage, each against
// the sqlite3 shell doing the same rows (a JSON query of every setup's latest
// revision; the inserts of every setup and its revision in one transaction).
// Prints the median of several runs of each, process start included, and the
// ratio to the shell; the goal is within 2x. Without a sqlite3 shell on PATH
// only the veltrane-calc figures are printed.


#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "garage/store.h"
#include "garagefixture.h"

namespace {

namespace fs = std::filesystem;

constexpr int kRuns = 7;

using bench::timedRun;

// The median of kRuns runs, each after prepare(); negative when a run failed.
template <class Prepare, class Run>
double median(Prepare prepare, Run run)
{
    std::vector<double> t;
    for (int i = 0; i < kRuns; ++i) {
        prepare();
        const double s = run();
        if (s < 0)
            return -1;
        t.push_back(s);
    }
    std::sort(t.begin(), t.end());
    return t[t.size() / 2];
}

std::string sqlText(const std::string& s)
{
    std::string out = "'";
    for (char ch : s)
        out += ch == '\'' ? std::string("''") : std::string(1, ch);
    return out + "'";
}

// What the shell runs to import: the rows the garage itself writes.
std::string importScript(int count)
{
    std::string inputs;
    for (const calc::InputInfo& info : calc::kInputs)
        inputs += ", " + std::string(info.name);
    std::string sql = "BEGIN IMMEDIATE;\n";
    for (int k = 0; k < count; ++k) {
        const garage::Setup s = bench::garageSetup(k, 1);
        const std::string id = std::to_string(k + 1);
        sql += "INSERT INTO setups(id, latest, deleted, name, car, track, date) VALUES(" + id + ", 1, 0, " +
               sqlText(s.name) + ", " + sqlText(s.car) + ", " + sqlText(s.track) + ", " + sqlText(s.date) + ");\n";
        sql += "INSERT INTO revisions(setup_id, number, saved_at, deleted, name, car, track, date, surface, "
               "temperature_tenths, notes" + inputs + ", revision) VALUES(" + id +
               ", 1, strftime('%Y-%m-%dT%H:%M:%fZ', 'now'), 0, " + sqlText(s.name) + ", " + sqlText(s.car) + ", " +
               sqlText(s.track) + ", " + sqlText(s.date) + ", " + sqlText(s.surface) + ", " +
               std::to_string(*s.temperatureTenths) + ", " + sqlText(s.notes);
        for (std::int32_t v : s.inputs)
            sql += ", " + std::to_string(v);
        sql += ", 1);\n";
    }
    return sql + "COMMIT;\n";
}

void print(const char* what, double calc, double shell, bool haveShell)
{
    if (calc < 0) {
        std::printf("%-8s veltrane-calc failed\n", what);
        return;
    }
    if (shell < 0) {
        std::printf("%-8s veltrane-calc %8.1f ms   (%s)\n", what, calc * 1e3,
                    haveShell ? "the sqlite3 shell failed" : "no sqlite3 shell");
        return;
    }
    std::printf("%-8s veltrane-calc %8.1f ms   sqlite3 shell %8.1f ms   ratio %.2f (goal 2)\n", what, calc * 1e3,
                shell * 1e3, calc / shell);
}

int measure(const fs::path& dir)
{
    const fs::path full = dir / "garage.sqlite", fresh = dir / "fresh.sqlite", document = dir / "setups.json",
                   script = dir / "import.sql";
    {
        garage::Garage g(full);
        std::vector<garage::Setup> setups;
        for (int k = 0; k < bench::kGarageSetups; ++k)
            setups.push_back(bench::garageSetup(k, 1));
        g.importSetups(setups);
    }
    std::ofstream(script) << importScript(bench::kGarageSetups);
    const bool shell = timedRun({"sqlite3", "-version"}) >= 0;
    const std::string calcBinary = VELTRANE_CALC_BINARY;
    if (timedRun({calcBinary, "garage", "export", "--garage", full.string(), "-o", document.string()}) < 0) {
        std::fprintf(stderr, "veltrane-calc garage export failed\n");
        return 1;
    }
    std::printf("%d setups, load average %s\n", bench::kGarageSetups, [] {
        std::string s;
        std::ifstream("/proc/loadavg") >> s;
        return s;
    }().c_str());

    const auto nothing = [] {};
    const double exportCalc =
        median(nothing, [&] { return timedRun({calcBinary, "garage", "export", "--garage", full.string()}); });
    const std::string query = "SELECT r.* FROM setups s JOIN revisions r ON r.setup_id = s.id AND r.number = "
                              "s.latest WHERE s.deleted = 0 ORDER BY s.name";
    const double exportShell =
        shell ? median(nothing, [&] { return timedRun({"sqlite3", "-readonly", "-json", full.string(), query}); }) : -1;
    print("export", exportCalc, exportShell, shell);

    // Each import into a new garage made by the library, so that both
    // write into the same empty layout.
    const auto newGarage = [&] {
        fs::remove(fresh);
        fs::remove(fs::path(fresh.string() + "-wal"));
        fs::remove(fs::path(fresh.string() + "-shm"));
        // Opening makes nothing: an empty import's write lays the file out.
        garage::Garage g(fresh);
        g.importSetups({});
    };
    const double importCalc = median(newGarage, [&] {
        return timedRun({calcBinary, "garage", "import", document.string(), "--garage", fresh.string()});
    });
    const double importShell =
        shell ? median(newGarage, [&] { return timedRun({"sqlite3", fresh.string(), ".read " + script.string()}); })
              : -1;
    print("import", importCalc, importShell, shell);
    return 0;
}

// The scratch folder goes however the run ends.
struct ScratchFolder {
    fs::path dir;
    ~ScratchFolder()
    {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

} // namespace

int main()
{
    std::string pattern = (fs::temp_directory_path() / "veltrane-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        return 1;
    const ScratchFolder scratch{pattern};
    try {
        return measure(scratch.dir);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
