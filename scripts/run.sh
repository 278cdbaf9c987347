#!/usr/bin/env bash
# Installs what is missing, builds, and starts ZQ-Telvo on the embedded SQLite
# database (created with the demonstration firm on first start). Further
# arguments go to the program, e.g. --db other.sqlite.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"
exec "${BUILD_DIR:-$root/build}/bin/zq-telvo" "$@"
