#!/usr/bin/env bash
# cases.sh CHECK: the floor check on small trees (fake archives read by
# fake_nm.sh, a public header folder): each wrong tree fails with its break
# named, the right one passes.
set -uo pipefail
check=$1
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fails=0

# tree NAME: the floors core < network < shares of one tree; lines on stdin
# are "floor object symbol type".
tree() {
    rm -rf "${work:?}/$1"; mkdir -p "$work/$1/include"
    for f in core network shares; do : > "$work/$1/libvemo_$f.a"; done
    while read -r f o s t; do echo "$o $s $t" >> "$work/$1/libvemo_$f.a"; done
    printf '/* the share calls */\nint share_add(const char *name);\nint share_list(void); /* lists() */\n' \
        > "$work/$1/include/vemo_share.h"
    printf 'int net_get(void);\n' > "$work/$1/include/vemo_net.h"
    : > "$work/$1/split.txt"
}

# expect NAME STATUS TEXT ARGS...: the check's status and a line of its output.
expect() {
    local name=$1 status=$2 text=$3 out rc
    shift 3
    out=$("$check" "$@" "$here/fake_nm.sh" "$work/$name/libvemo_core.a" \
        "$work/$name/libvemo_network.a" "$work/$name/libvemo_shares.a" 2>&1)
    rc=$?
    if [[ $rc -ne $status ]] || ! grep -qF -- "$text" <<<"$out"; then
        echo "FAIL $name: status $rc (want $status), output:"; echo "$out"; fails=$((fails + 1))
    else
        echo "ok   $name"
    fi
}
headers() { echo --headers "$work/$1/include" --split "$work/$1/split.txt"; }

good() {
    cat <<'T'
core str.o str_copy T
network net_get.o net_get T
network net_get.o str_copy U
shares share_add.o share_add T
shares share_add.o net_get U
shares share_list.o share_list T
shares share_list.o share_add U
T
}
good | tree right
expect right 0 "" $(headers right) --uses network=core --uses shares=core,network

# An object that calls a floor above its own.
{ good; echo "network net_get.o share_list U"; } | tree up
expect up 1 "network: net_get.o calls share_list, defined in shares above it" $(headers up)

# A call to a floor below that the caller does not declare.
good | tree undeclared
expect undeclared 1 "shares: share_add.o calls net_get of network, a floor shares does not declare" \
    $(headers undeclared) --uses network=core --uses shares=core
# Without a declaration a floor may call every floor below it.
expect undeclared 0 "" $(headers undeclared) --uses network=core

# One header's functions in two floors.
good | sed 's/^shares share_list.o/network share_list.o/; /share_list.o share_add U/d' | tree split
expect split 1 "vemo_share.h: its functions are defined in network shares" $(headers split)
# ... passes when listed with its reason, and a listed header in one floor is named.
echo "vemo_share.h: the listing is called from network" > "$work/split/split.txt"
expect split 0 "" $(headers split)
good | tree stale
echo "vemo_share.h: the listing is called from network" > "$work/stale/split.txt"
expect stale 1 "vemo_share.h: listed as split but defined in shares alone" $(headers stale)
# A name in a comment is no declaration: lists() is defined on another floor.
{ good; echo "core lists.o lists T"; } | tree comment
expect comment 0 "" $(headers comment)

((fails == 0)) || { echo "$fails cases failed"; exit 1; }
