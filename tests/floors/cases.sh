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

# The layers of a floor's sub-folders: network's root helper, then links/
# below names/ and dns/; dns/ and names/ of one layer may call each other.
{
    good
    echo "network text.cpp.o net_text T"
    echo "network link_up.cpp.o link_up T"
    echo "network link_up.cpp.o net_text U"
    echo "network host_set.cpp.o host_set T"
    echo "network host_set.cpp.o link_up U"
    echo "network host_set.cpp.o dns_set U"
    echo "network dns_set.cpp.o dns_set T"
    echo "network dns_set.cpp.o host_set U"
} | tree layers
layered() {
    rm -rf "${work:?}/$1/network"
    mkdir -p "$work/$1/network/links" "$work/$1/network/names" "$work/$1/network/dns"
    touch "$work/$1/network/text.cpp" "$work/$1/network/links/link_up.cpp" \
        "$work/$1/network/names/host_set.cpp" "$work/$1/network/dns/dns_set.cpp"
}
layered layers
expect layers 0 "" --layers "$work/layers/network=links,names+dns"
# A call to a sub-folder of a layer above, a sub-folder in two layers or in
# none, and a layer without sources are named.
expect layers 1 "network/names: host_set.cpp calls dns_set, defined in dns above it" \
    --layers "$work/layers/network=links,names,dns"
expect layers 1 "network/links: a sub-folder in two levels" --layers "$work/layers/network=links,names+dns,links"
expect layers 1 "network/dns: a sub-folder in no level" --layers "$work/layers/network=links,names"
expect layers 1 "network/hosts: a level names a sub-folder without sources" \
    --layers "$work/layers/network=links,names+dns,hosts"
# A call from a lower sub-folder up, and from the root helpers into a sub-folder.
{ good; echo "network link_up.cpp.o link_up T"; echo "network link_up.cpp.o host_set U"
  echo "network host_set.cpp.o host_set T"; echo "network dns_set.cpp.o dns_set T"
  echo "network text.cpp.o link_up U"; } | tree up_layer
layered up_layer
expect up_layer 1 "network/links: link_up.cpp calls host_set, defined in names above it" \
    --layers "$work/up_layer/network=links,names+dns"
expect up_layer 1 "network: text.cpp calls link_up, defined in links above it" \
    --layers "$work/up_layer/network=links,names+dns"

((fails == 0)) || { echo "$fails cases failed"; exit 1; }
