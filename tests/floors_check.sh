#!/usr/bin/env bash
# floors_check.sh NM ARCHIVE...: the archives are the SDK's floors, bottom
# first. Every symbol an object needs that one of these archives defines must
# be defined in the object's own archive or in one below it. Each call to a
# floor above is printed (archive, object, symbol, the floor that defines it)
# and the check fails.
set -euo pipefail
nm=$1
shift
(($#)) || { echo "usage: $0 NM ARCHIVE..." >&2; exit 2; }
floor=0
for archive in "$@"; do
    [[ -f "$archive" ]] || { echo "missing archive: $archive" >&2; exit 2; }
    # -A names the object of each line, -P keeps the fields plain: with -g,
    # "archive[object]: symbol type ..." for defined and undefined symbols.
    "$nm" -A -P -g "$archive" | sed "s|^|$floor $(basename "$archive") |"
    floor=$((floor + 1))
done | awk '
    {
        floor = $1; archive = $2; object = $3; symbol = $4; type = $5
        sub(/^.*\[/, "", object); sub(/\]:$/, "", object)
        if (type == "U") {
            n++; uf[n] = floor; ua[n] = archive; uo[n] = object; us[n] = symbol
        } else if (!(symbol in low) || floor < low[symbol]) {
            low[symbol] = floor; lowname[symbol] = archive
        }
    }
    END {
        bad = 0
        for (i = 1; i <= n; i++) {
            s = us[i]
            if ((s in low) && low[s] > uf[i]) {
                printf "%s: %s calls %s, defined in %s above it\n", ua[i], uo[i], s, lowname[s]
                bad++
            }
        }
        if (bad) { printf "%d calls to a floor above\n", bad; exit 1 }
    }'
