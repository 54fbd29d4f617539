#!/usr/bin/env bash
# Makes the garage fuzzer's seeds in tests/fuzz/garage-corpus: small garage
# files (pages of 512 bytes) of the current layout (setups and engines), of
# layouts 3, 2 and 1, one holding values another program wrote, and one
# whose header lies.
# Usage: tests/fuzz/make-garage-corpus.sh path/to/veltrane-calc
set -euo pipefail
calc=$1
cd "$(dirname "$0")"
out=garage-corpus
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

setup() { # NAME FRONTPULLEY
    printf '{"name": "%s", "car": "Korvell T2", "track": "Hall 4", "date": "2026-12-12", "surface": "carpet",
 "temperature": 19.5, "notes": "Rear a tooth up.", "frontpulley": %s, "innercrossover": 19,
 "outercrossover": 22, "side_pulley_rear": 21, "mid_pulley_rear": 24, "pulley_rear": 47, "klokgear1": 18,
 "klokgear2": 16, "bakgear1": 44, "bakgear2": 48, "reartiresize": 61.0, "fronttiresize": 60.0,
 "enginerpm": 40000, "reardrive_button": 5}' "$1" "$2"
}
g=$work/garage.sqlite
for s in "A 35" "B 36" "C 37"; do
    setup $s >"$work/one.json"
    "$calc" garage import "$work/one.json" --garage "$g" >/dev/null
done
setup A 38 >"$work/one.json"
"$calc" garage import "$work/one.json" --garage "$g" --as-revisions >/dev/null
"$calc" garage delete C --garage "$g" >/dev/null
printf 'rpm,torque\n10000,0.12\n20000,0.36\n31000,0.46\n38000,0.40\n42000,0.15\n' >"$work/engine.csv"
"$calc" engine import "$work/engine.csv" --name ".21 bench" --rev-limit 40000 --garage "$g" >/dev/null
printf 'rpm;power\n12000;150,5\n30000;640\n' >"$work/engine.csv"
"$calc" engine import "$work/engine.csv" --name "P" --unit W --garage "$g" >/dev/null
"$calc" engine import "$work/engine.csv" --name "P" --unit kW --as-revision --garage "$g" >/dev/null
"$calc" engine delete P --garage "$g" >/dev/null
"$calc" garage save D --preset 1 --engine ".21 bench" --garage "$g" >/dev/null

small() { # FILE: pages of 512 bytes, no journal beside it
    sqlite3 "$1" "PRAGMA journal_mode = DELETE; PRAGMA page_size = 512; VACUUM;" >/dev/null
}
keep='CREATE TRIGGER revisions_never_changed BEFORE UPDATE ON revisions
    BEGIN SELECT RAISE(ABORT, '"'"'revisions are kept as saved'"'"'); END;
CREATE TRIGGER revisions_never_dropped BEFORE DELETE ON revisions
    BEGIN SELECT RAISE(ABORT, '"'"'revisions are kept as saved'"'"'); END;'
keepEngines=${keep//revisions/engine_revisions}
keepEngines=${keepEngines//engine_revisions are kept/revisions are kept}

cp "$g" "$out/current.sqlite"
small "$out/current.sqlite"

cp "$out/current.sqlite" "$out/unsound.sqlite"
sqlite3 "$out/unsound.sqlite" "DROP TRIGGER revisions_never_changed;
UPDATE revisions SET enginerpm = 1 WHERE name = 'A';
UPDATE revisions SET car = 'K' || char(155), notes = CAST(X'72756EFF' AS TEXT) WHERE name = 'B';
${keep%%CREATE TRIGGER revisions_never_dropped*}
DROP TRIGGER engine_revisions_never_changed;
UPDATE engine_revisions SET points = '20000 0.2' || char(10) || '10000 0.3' WHERE name = '.21 bench';
UPDATE engine_revisions SET unit = 'N·m' WHERE name = 'P' AND revision = 1;
${keepEngines%%CREATE TRIGGER engine_revisions_never_dropped*}"
small "$out/unsound.sqlite"

cp "$out/current.sqlite" "$out/layout3.sqlite"
sqlite3 "$out/layout3.sqlite" "DROP TRIGGER revisions_never_changed; DROP TRIGGER revisions_never_dropped;
DROP TABLE engine_revisions; DROP TABLE engines; ALTER TABLE revisions DROP COLUMN engine;
$keep PRAGMA user_version = 3;"
small "$out/layout3.sqlite"

cp "$out/layout3.sqlite" "$out/layout2.sqlite"
sqlite3 "$out/layout2.sqlite" "DROP TRIGGER revisions_never_changed; DROP TRIGGER revisions_never_dropped;
ALTER TABLE revisions DROP COLUMN revision; $keep PRAGMA user_version = 2;"
small "$out/layout2.sqlite"

cp "$out/layout2.sqlite" "$out/layout1.sqlite"
sqlite3 "$out/layout1.sqlite" "DROP TRIGGER revisions_never_changed; DROP TRIGGER revisions_never_dropped;
DROP INDEX setups_live_name;
ALTER TABLE revisions DROP COLUMN surface; ALTER TABLE revisions DROP COLUMN temperature_tenths;
ALTER TABLE setups DROP COLUMN car; ALTER TABLE setups DROP COLUMN track; ALTER TABLE setups DROP COLUMN date;
CREATE UNIQUE INDEX setups_live_name ON setups(name) WHERE deleted = 0;
PRAGMA user_version = 1;"
small "$out/layout1.sqlite"

rm -f "$out/no-tables.sqlite"
sqlite3 "$out/no-tables.sqlite" "PRAGMA page_size = 512; PRAGMA application_id = 1447382100; PRAGMA user_version = 4; VACUUM;"
ls -l "$out"
