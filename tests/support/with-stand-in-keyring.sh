#!/usr/bin/env bash
# Runs the stand-in Secret Service (first argument, then its options, "--" and the
# command it runs) inside a private D-Bus session. Exits 77 (skipped) when
# dbus-run-session is missing.
set -euo pipefail
command -v dbus-run-session >/dev/null || { echo "skip: dbus-run-session missing"; exit 77; }
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_RUNTIME_DIR="$home/run"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
status=0
dbus-run-session -- "$@" || status=$?
exit "$status"
