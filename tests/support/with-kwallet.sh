#!/usr/bin/env bash
# Runs a command in a KDE Plasma 5 session on a private D-Bus bus whose only store is the
# real kwalletd5, with its wallet opened the way its PAM module opens it at login. The
# bus has a configuration of its own: its service folder holds kwalletd5 alone, so no
# other Secret Service can be reached or started.
#
#   with-kwallet.sh MODE command [arguments...]
#     no-secret-service  kwalletd5 runs, its Secret Service switched off in kwalletrc
#     on-demand          kwalletd5 is not running; the bus starts it at the first call
#     as-installed       kwalletd5 runs with its own defaults
#
# Exits 77 (skipped) when kwalletd5 or dbus-run-session is missing.
set -euo pipefail
mode=$1
shift
for tool in dbus-run-session kwalletd5 gdbus python3; do
    command -v "$tool" >/dev/null || { echo "skip: $tool missing"; exit 77; }
done
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_DATA_HOME="$home/.local/share" XDG_CONFIG_HOME="$home/.config"
export XDG_RUNTIME_DIR="$home/run" XDG_CURRENT_DESKTOP=KDE KDE_SESSION_VERSION=5 KDE_FULL_SESSION=true
# kwalletd5 is a widget application; it runs headless.
export QT_QPA_PLATFORM=offscreen
mkdir -p "$XDG_RUNTIME_DIR" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME/kwalletd" "$home/services"
chmod 700 "$XDG_RUNTIME_DIR"

cat >"$XDG_CONFIG_HOME/kwalletrc" <<CONF
[Wallet]
Enabled=true
First Use=false
Default Wallet=kdewallet
Use One Wallet=true
CONF
if [ "$mode" = no-secret-service ]; then
    printf '\n[org.freedesktop.secrets]\napiEnabled=false\n' >>"$XDG_CONFIG_HOME/kwalletrc"
fi

# The wallet's password hash as the PAM module makes it: PBKDF2-SHA512 over the
# wallet's 56-byte salt file, 50,000 rounds, 56 bytes.
head -c 56 /dev/urandom >"$XDG_DATA_HOME/kwalletd/kdewallet.salt"
hash=$(python3 -c '
import hashlib, sys
salt = open(sys.argv[1], "rb").read()
key = hashlib.pbkdf2_hmac("sha512", b"zandole-kwallet", salt, 50000, 56)
print("[" + ", ".join("byte 0x%02x" % b for b in key) + "]")' "$XDG_DATA_HOME/kwalletd/kdewallet.salt")
open_wallet="gdbus call --session --dest org.kde.kwalletd5 --object-path /modules/kwalletd5 \
    --method org.kde.KWallet.pamOpen kdewallet '$hash' 0"

if [ "$mode" = on-demand ]; then
    # Started by the bus at the first call. The wallet's open is asked before the
    # daemon runs, so the bus queues it right behind the call that started it and it
    # comes before anything the application asks next, as the PAM module's open does.
    cat >"$home/kwalletd5-on-demand" <<SH
#!/usr/bin/env bash
$open_wallet >/dev/null &
sleep 0.05
exec /usr/bin/kwalletd5
SH
    chmod +x "$home/kwalletd5-on-demand"
    exec_line="$home/kwalletd5-on-demand"
else
    exec_line=/usr/bin/kwalletd5
fi
printf '[D-BUS Service]\nName=org.kde.kwalletd5\nExec=%s\n' "$exec_line" >"$home/services/org.kde.kwalletd5.service"

cat >"$home/bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=$home/run</listen>
  <auth>EXTERNAL</auth>
  <servicedir>$home/services</servicedir>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
CONF

status=0
dbus-run-session --config-file="$home/bus.conf" -- bash -c '
    mode=$1; open_wallet=$2; shift 2
    if [ "$mode" != on-demand ]; then
        eval "$open_wallet" >/dev/null
        # The daemon is up and the wallet open before the command starts.
        gdbus call --session --dest org.kde.kwalletd5 --object-path /modules/kwalletd5 \
            --method org.kde.KWallet.isOpen kdewallet >/dev/null
    fi
    "$@"
    status=$?
    pid=$(gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
        --method org.freedesktop.DBus.GetConnectionUnixProcessID org.kde.kwalletd5 2>/dev/null \
        | sed -n "s/^(uint32 \([0-9]*\),)$/\1/p")
    [ -n "$pid" ] && kill "$pid" 2>/dev/null
    exit $status' kwallet "$mode" "$open_wallet" "$@" || status=$?
exit "$status"
