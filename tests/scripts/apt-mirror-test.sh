#!/usr/bin/env bash
# scripts/apt-mirror against fixture apt folders: the one-line and the deb822 forms, with
# options, comments, disabled stanzas and entries for other suites and archives.
set -euo pipefail
MIRROR_SCRIPT=$1
FIXTURE=$(mktemp -d)
trap 'rm -rf "$FIXTURE"' EXIT
failures=0
expect() { # name, expected output ("FAIL" for exit 1)
    local got
    got=$(APT_ETC="$FIXTURE" "$MIRROR_SCRIPT" bookworm 2>/dev/null) || got=FAIL
    if [ "$got" = "$2" ]; then echo "ok      $1"; else echo "FAILED  $1: got '$got', expected '$2'"; failures=$((failures + 1)); fi
}
reset() { rm -rf "$FIXTURE"/*; mkdir -p "$FIXTURE/sources.list.d"; }

reset
cat >"$FIXTURE/sources.list" <<'LIST'
# deb http://commented.example/debian bookworm main
deb [arch=amd64 signed-by=/k.gpg] http://mirror.example/debian/ bookworm main contrib
deb http://security.example/debian-security bookworm-security main
LIST
expect "one-line form, options, trailing slash" "http://mirror.example/debian http://security.example/debian-security"

reset
cat >"$FIXTURE/sources.list.d/debian.sources" <<'SOURCES'
Types: deb-src
URIs: http://sources-only.example/debian
Suites: bookworm

Types: deb
Enabled: no
URIs: http://disabled.example/debian
Suites: bookworm

Types: deb
# a comment inside the stanza
URIs: http://deb822.example/debian
Suites: bookworm bookworm-updates
Components: main
SOURCES
cat >"$FIXTURE/sources.list.d/other.list" <<'LIST'
deb https://other.example/apt stable main
LIST
expect "deb822 form, no security archive" "http://deb822.example/debian -"

reset
echo "deb http://mirror.example/debian bullseye main" >"$FIXTURE/sources.list"
expect "no archive serves the suite" "FAIL"

[ "$failures" -eq 0 ]
