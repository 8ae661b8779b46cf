#!/usr/bin/env bash
# The README's fixtures by hand, command by command, with Debian's server: `source "$(up pg odbc)"`
# gives PostgreSQL and ODBC and no Wine; `pg reset` brings the database back to its state before a
# repair, whatever was done to it, the role's password included; `pg log-statements on` logs every
# statement into $TAVORA_PGLOG and `off` stops it; `down` stops the server and removes the folder.
#   fixtures_by_hand_test.sh
source "$(dirname "${BASH_SOURCE[0]}")/../fixtures/common.sh"
# As typed in a new shell: nothing of the caller's own fixtures (scripts/test runs this beside
# its Wine) may count as Wine that up started.
unset WINEPREFIX WINEARCH WINE WINESERVER

up_out=$("$FIXTURES/up" pg odbc 2>"$WORK/up.log") || { cat "$WORK/up.log" >&2; fail "up pg odbc failed"; finish; }
[[ -f $up_out ]] || { fail "up pg odbc printed '$up_out', not a file to source"; finish; }
# shellcheck disable=SC1090  # the file that up prints
source "$up_out"
dir=$TAVORA_FIXTURE_DIR
[[ $dir == "$TMPDIR"/tavora-fixture.* && -d $dir ]] || fail "no fixture folder in TMPDIR: '$dir'"
[[ -z $(find "$dir" -maxdepth 1 -name 'wine*') && -z ${WINEPREFIX:-} ]] ||
    fail "up pg odbc started Wine too: $(ls "$dir")"
[[ -f $ODBCSYSINI/odbc.ini ]] && grep -q '^\[tavoratosho\]' "$ODBCSYSINI/odbc.ini" ||
    fail "no ODBC data source tavoratosho in ${ODBCSYSINI:-?}/odbc.ini"

pg() { "$FIXTURES/pg" "$@"; }
# As the program logs in: tavora_user over TCP with the fixtures' password.
as_user() {
    PGPASSWORD=$(cat "$TAVORA_DB_PASSWORD_FILE") psql -X -q -At -h 127.0.0.1 -p "$PGPORT" \
        -U tavora_user -d tavora "$@"
}
# The database's state: every column of every table, each table's rows, and the owners.
state() {
    pg psql -At <<'SQL'
SELECT table_name || '.' || column_name || ' ' || data_type || ' ' || is_nullable
FROM information_schema.columns WHERE table_schema = 'public' ORDER BY 1;
SELECT c.relname || ' owned by ' || pg_get_userbyid(c.relowner) FROM pg_class c
JOIN pg_namespace n ON n.oid = c.relnamespace WHERE n.nspname = 'public' AND c.relkind = 'r' ORDER BY 1;
SELECT 'rows in tmp_user_file_select_out: ' || count(*) FROM tmp_user_file_select_out;
SQL
}

state >"$WORK/before"
grep -q 'tmp_user_file_select.select_43 ' "$WORK/before" && ! grep -q 'select_44' "$WORK/before" ||
    fail "the database after up is not one before the repair: $(grep -c . "$WORK/before") lines"

echo "== pg reset"
as_user -c 'ALTER TABLE tmp_user_file_select ADD COLUMN select_44 int2' \
    -c 'DELETE FROM tmp_user_file_select_out' -c 'CREATE TABLE stray (x int)' >/dev/null
pg psql -q -c "ALTER ROLE tavora_user PASSWORD 'Other5Pass'" >/dev/null
pg reset >"$WORK/reset.log" 2>&1 || fail "pg reset failed: $(tail -n 5 "$WORK/reset.log")"
state >"$WORK/after"
diff -u "$WORK/before" "$WORK/after" >&2 || fail "pg reset does not bring back the database before a repair"
[[ $(as_user -c 'SELECT 1' 2>&1) == 1 ]] || fail "after pg reset, tavora_user cannot log in with the fixtures' password"

echo "== pg log-statements on, then off"
pg log-statements on >/dev/null || fail "pg log-statements on failed"
as_user -c "SELECT 'logged-$$'" >/dev/null
pg log-statements off >/dev/null || fail "pg log-statements off failed"
as_user -c "SELECT 'not-logged-$$'" >/dev/null
grep -qF "statement: SELECT 'logged-$$'" "$TAVORA_PGLOG" ||
    fail "a statement while logging is on is not in \$TAVORA_PGLOG ($TAVORA_PGLOG)"
! grep -qF "not-logged-$$" "$TAVORA_PGLOG" || fail "a statement after log-statements off is logged"

echo "== down"
pid=$(head -n 1 "$TAVORA_PGDATA/postmaster.pid")
"$FIXTURES/down" >/dev/null 2>&1 || fail "down failed"
[[ ! -e $dir ]] || fail "down left $dir"
for _ in $(seq 20); do
    alive "$pid" || break
    sleep 0.25
done
! alive "$pid" || fail "down left the server $pid running"
[[ -z $(leftovers) ]] || fail "down left in TMPDIR: $(leftovers | tr '\n' ' ')"

finish
