#!/usr/bin/env bash
# Runs a command inside a private D-Bus session with an unlocked GNOME keyring as the
# Secret Service. Exits 77 (skipped) when the needed binaries are missing.
set -euo pipefail
for tool in dbus-run-session gnome-keyring-daemon; do
    command -v "$tool" >/dev/null || { echo "skip: $tool missing"; exit 77; }
done
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_DATA_HOME="$home/.local/share" XDG_RUNTIME_DIR="$home/run"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
# Not exec: the shell stays to run its EXIT trap once the session has ended.
status=0
dbus-run-session -- bash -c '
    printf "zandole-test" | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1
    exec "$@"' keyring "$@" || status=$?
exit "$status"
