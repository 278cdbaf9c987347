#!/usr/bin/env bash
# Installs what is missing, builds, runs every test against SQLite under the
# Polish locale the users run under (decimal comma), then starts a private
# PostgreSQL server (Unix socket only, in a temporary folder), runs every test
# again against it under C.UTF-8, stops it, and exits non-zero on any failure.
# Each pass ends listing the tests it skipped, with their reasons; a test
# skipped for want of what this machine offers (ZQ_TEST_OFFERS: a tmpfs the
# tests may mount, the Polish locale made here, the tools installed here, on
# PostgreSQL the server started here) fails instead.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"

# pl_PL.UTF-8 compiled into a private folder, so the machine need not have it.
# Both passes see it (LOCPATH): the tests that switch to it themselves run in
# the C.UTF-8 pass too. localedef fails on a mere warning; the files decide.
localedir="$(mktemp -d /tmp/zq-locale.XXXXXX)"
chmod 755 "$localedir" # the server reads it too, as its own user
skips="$(mktemp /tmp/zq-skipped.XXXXXX)"
trap 'rm -rf "$localedir" "$skips"' EXIT
localedef -i pl_PL -f UTF-8 "$localedir/pl_PL.UTF-8" || [ -f "$localedir/pl_PL.UTF-8/LC_NUMERIC" ]

# What the tests may count on here.
offers=()
[ -f "$localedir/pl_PL.UTF-8/LC_NUMERIC" ] && offers+=(pl_PL.UTF-8)
probe="$(mktemp -d /tmp/zq-tmpfs.XXXXXX)"
if mount -t tmpfs -o size=64k tmpfs "$probe" 2>/dev/null; then
  umount "$probe" && offers+=(tmpfs)
fi
rmdir "$probe"
command -v xmllint >/dev/null && offers+=(xmllint)
/usr/bin/python3 -c 'import dbf' 2>/dev/null && offers+=(python3-dbf)
export ZQ_TEST_OFFERS="${offers[*]}"
echo "== This machine offers the tests: ${ZQ_TEST_OFFERS:-nothing more}"

# One pass of every test; its skipped tests listed with their reasons.
run_pass() {
  : >"$skips"
  (cd "$build" && ZQ_TEST_SKIPS="$skips" ctest --output-on-failure -j "$(nproc)") || status=1
  echo "== Skipped in this pass: $(wc -l <"$skips")"
  sort "$skips" | sed 's/^/   /'
}

status=0
echo "== Tests on SQLite, under pl_PL.UTF-8"
LOCPATH="$localedir" LC_ALL=pl_PL.UTF-8 LANG=pl_PL.UTF-8 run_pass

echo "== Tests on PostgreSQL, under C.UTF-8"
pgbin="$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -n 1)"
pgdir="$(mktemp -d /tmp/zq-pg.XXXXXX)"
chmod 755 "$pgdir"
as_postgres() {
  if [ "$(id -un)" = postgres ]; then "$@"; elif [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else sudo -u postgres "$@"; fi
}
chown postgres "$pgdir" 2>/dev/null || sudo chown postgres "$pgdir"
cleanup() {
  as_postgres "$pgbin/pg_ctl" -D "$pgdir/data" -m immediate stop >/dev/null 2>&1 || true
  rm -rf "$pgdir" 2>/dev/null || sudo rm -rf "$pgdir"
  rm -rf "$localedir" "$skips"
}
trap cleanup EXIT
# The server sees the Polish locale too, for the tests' collations of it.
as_postgres env LOCPATH="$localedir" "$pgbin/initdb" -D "$pgdir/data" -U postgres --auth=trust -E UTF8 --locale=C.UTF-8 >/dev/null
as_postgres env LOCPATH="$localedir" "$pgbin/pg_ctl" -D "$pgdir/data" -l "$pgdir/server.log" -w \
  -o "-c listen_addresses='' -k $pgdir -c fsync=off -c synchronous_commit=off -c full_page_writes=off -c max_connections=200" \
  start >/dev/null
export ZQ_TEST_PG="postgresql://postgres@/postgres?host=$pgdir"
ZQ_TEST_OFFERS="$ZQ_TEST_OFFERS own-server" LOCPATH="$localedir" LC_ALL=C.UTF-8 LANG=C.UTF-8 run_pass

[ $status -eq 0 ] && echo "== All tests passed" || echo "== Some tests FAILED"
exit $status
