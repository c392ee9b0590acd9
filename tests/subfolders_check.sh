#!/usr/bin/env bash
# subfolders_check.sh NM ARCHIVE DIR LEVEL...: a floor's sub-folders stand in
# the layers declared, bottom first. ARCHIVE is the floor's archive, DIR its
# source folder; each LEVEL names a sub-folder of DIR, or several joined by
# "+" that may call each other. The sources at DIR's root are the helpers of
# the whole floor, below every level. Each break is printed and the check
# fails:
# - an object calls a symbol defined in a sub-folder of a level above its
#   own (the sub-folders of one "+" level may call each other);
# - a sub-folder of DIR with sources is in no level or in two, or a level
#   names one without sources.
set -euo pipefail
(($# >= 4)) || { echo "usage: $0 NM ARCHIVE DIR LEVEL..." >&2; exit 2; }
nm=$1 archive=$2 dir=$3
shift 3
[[ -f $archive ]] || { echo "missing archive: $archive" >&2; exit 2; }
[[ -d $dir ]] || { echo "missing folder: $dir" >&2; exit 2; }
{
    rank=0
    for level in "$@"; do
        rank=$((rank + 1))
        for sub in ${level//+/ }; do echo "level $sub $rank"; done
    done
    # each source's sub-folder ("." for the floor's root)
    (cd "$dir" && find . -name '*.cpp' -type f) | sed 's|^\./||' | awk -F/ '
        { print "source " $NF " " (NF > 1 ? $1 : ".") }'
    "$nm" -A -P -g "$archive" | sed 's/^/sym /'
} | awk -v floor="$(basename "$dir")" '
    $1 == "level" { if ($2 in rank) twice[$2] = 1; rank[$2] = $3; next }
    $1 == "source" { folder[$2] = $3; has[$3] = 1; next }
    {
        object = $2; symbol = $3; type = $4
        sub(/^.*\[/, "", object); sub(/\]:$/, "", object); sub(/\.o$/, "", object)
        if (!(object in folder)) next
        if (type == "U") { n++; uo[n] = object; us[n] = symbol }
        else if (!(symbol in where) || (type != "W" && type != "V")) where[symbol] = folder[object]
    }
    END {
        bad = 0
        rank["."] = 0
        for (f in has) if (!(f in rank)) { printf "%s/%s: a sub-folder in no level\n", floor, f; bad++ }
        for (f in rank) if (f != "." && !(f in has)) { printf "%s/%s: a level names a sub-folder without sources\n", floor, f; bad++ }
        for (f in twice) { printf "%s/%s: a sub-folder in two levels\n", floor, f; bad++ }
        for (i = 1; i <= n; i++) {
            if (!(us[i] in where)) continue
            from = folder[uo[i]]; to = where[us[i]]
            if (from == to || !(from in rank) || !(to in rank)) continue
            if (rank[to] > rank[from]) {
                printf "%s%s: %s calls %s, defined in %s above it\n", floor, from == "." ? "" : "/" from, uo[i], us[i], to
                bad++
            }
        }
        if (bad) { printf "%d breaks of the layers of %s\n", bad, floor; exit 1 }
    }'
