#!/bin/sh
# host_guard.sh record|check FILE: a fingerprint of the machine's own system
# files that the product writes on a box. The test run records it first and
# checks it last; any difference means a test escaped its sandbox.
set -u
mode=$1 out=$2
fingerprint() {
    for p in /etc /etc.defaults /usr/vemo /usr/libexec /usr/local/libexec /tmp/lock /volume1 \
             /var/log/vemoupdate.log /var/run/vemo_install_flag /tmp/update.progress /tmp/update.message; do
        [ -e "$p" ] || { echo "absent $p"; continue; }
        find "$p" -xdev \( -type f -o -type l -o -type d \) -printf '%y %m %u %p\n' 2>/dev/null | sort
        find "$p" -xdev -type f -size -4M -readable -print0 2>/dev/null | sort -z | xargs -0r sha256sum 2>/dev/null
    done
}
case "$mode" in
record) fingerprint > "$out" ;;
check)
    fingerprint > "$out.after"
    if ! diff -u "$out" "$out.after"; then
        echo "host_guard: the machine's own files changed during the test run" >&2
        exit 1
    fi
    echo "host_guard: the machine's own files are unchanged" ;;
*) echo "usage: $0 record|check FILE" >&2; exit 2 ;;
esac
