#!/usr/bin/env bash
# floors_check.sh [--headers DIR --split FILE] [--uses FLOOR=FLOOR,...]...
#                 [--layers DIR=LEVEL,...]... NM ARCHIVE...
# The archives are the SDK's floors, bottom first (libvemo_<floor>.a or
# libvemo<floor>.a). Four rules, each break printed and the check failing:
# - an object calls no floor above its own: every symbol it needs that one of
#   the archives defines is defined in its own archive or one below;
# - with --uses, a floor calls only the floors it declares: FLOOR=A,B names
#   every floor FLOOR's objects may call (a floor without one may call every
#   floor below it);
# - with --headers, every function a public header of DIR declares is defined
#   in one floor; the headers FILE names ("header: why" lines) are the known
#   exceptions, and one of them found in one floor is named too (drop it);
# - with --layers, a floor's sub-folders stand in layers: DIR is the floor's
#   source folder (named after it), the LEVELs its sub-folders bottom first,
#   "a+b" two of one level (subfolders_check.sh).
set -euo pipefail
headers="" split="" uses=() layers=()
while (($#)) && [[ $1 == --* ]]; do
    case $1 in
    --headers) headers=$2; shift 2 ;;
    --split) split=$2; shift 2 ;;
    --uses) uses+=("$2"); shift 2 ;;
    --layers) layers+=("$2"); shift 2 ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
    esac
done
nm=${1:-}
(($# >= 2)) || { echo "usage: $0 [--headers DIR --split FILE] [--uses FLOOR=FLOOR,...]... [--layers DIR=LEVEL,...]... NM ARCHIVE..." >&2; exit 2; }
shift
floor_name() { local n; n=$(basename "$1" .a); n=${n#lib}; n=${n#vemo}; echo "${n#_}"; }
{
    for u in "${uses[@]}"; do echo "uses ${u%%=*} ${u#*=}"; done
    if [[ -n $headers ]]; then
        for h in "$headers"/*.h; do
            # the names before a parenthesis, outside comments
            sed -e 's|//.*||' "$h" | awk -v h="$(basename "$h")" '
                { text = text " " $0 }
                END {
                    gsub(/\/\*([^*]|\*+[^*\/])*\*+\//, " ", text)
                    while (match(text, /[A-Za-z_][A-Za-z0-9_]*[ \t]*\(/)) {
                        name = substr(text, RSTART, RLENGTH); sub(/[ \t]*\($/, "", name)
                        print "decl " h " " name
                        text = substr(text, RSTART + RLENGTH)
                    }
                }'
        done
        [[ -z $split ]] || sed -n 's/^\([^#: ][^: ]*\):.*/split \1/p' "$split"
    fi
    floor=0
    for archive in "$@"; do
        [[ -f "$archive" ]] || { echo "missing archive: $archive" >&2; exit 2; }
        # -A names the object of each line, -P keeps the fields plain: with -g,
        # "archive[object]: symbol type ..." for defined and undefined symbols.
        "$nm" -A -P -g "$archive" | sed "s|^|sym $floor $(floor_name "$archive") |"
        floor=$((floor + 1))
    done
} | awk '
    $1 == "uses" { declared[$2] = 1; n = split($3, d, ","); for (i = 1; i <= n; i++) may[$2, d[i]] = 1; next }
    $1 == "decl" { decl[$3] = decl[$3] " " $2; next }
    $1 == "split" { known[$2] = 1; next }
    {
        floor = $2; name = $3; object = $4; symbol = $5; type = $6
        floorname[floor] = name; if (floor > top) top = floor
        sub(/^.*\[/, "", object); sub(/\]:$/, "", object)
        if (type == "U") {
            n++; uf[n] = floor; un[n] = name; uo[n] = object; us[n] = symbol
        } else {
            if (!(symbol in low) || floor < low[symbol]) { low[symbol] = floor; lowname[symbol] = name }
            if (type != "W" && type != "V" && !((symbol, name) in seen)) {
                seen[symbol, name] = 1; where[symbol] = where[symbol] " " name
            }
        }
    }
    END {
        bad = 0
        for (i = 1; i <= n; i++) {
            s = us[i]
            if (!(s in low) || lowname[s] == un[i]) continue
            if (low[s] > uf[i]) {
                printf "%s: %s calls %s, defined in %s above it\n", un[i], uo[i], s, lowname[s]
                bad++
            } else if ((un[i] in declared) && !((un[i], lowname[s]) in may)) {
                printf "%s: %s calls %s of %s, a floor %s does not declare\n", un[i], uo[i], s, lowname[s], un[i]
                bad++
            }
        }
        for (s in decl) {
            if (!(s in where)) continue
            nh = split(decl[s], hs, " ")
            for (j = 1; j <= nh; j++) {
                h = hs[j]
                if (!((h, where[s]) in hfloor)) { hfloor[h, where[s]] = 1; hn[h]++; hlist[h] = hlist[h] where[s] }
            }
        }
        for (h in hn) {
            m = split(hlist[h], fl, " "); delete uniq; k = 0; names = ""
            for (j = 1; j <= m; j++) uniq[fl[j]] = 1
            for (j = 0; j <= top; j++) if (floorname[j] in uniq) { k++; names = names " " floorname[j] }
            if (k > 1 && !(h in known)) { printf "%s: its functions are defined in%s\n", h, names; bad++ }
            if (k == 1 && (h in known)) { printf "%s: listed as split but defined in%s alone\n", h, names; bad++ }
        }
        if (bad) { printf "%d breaks of the floor plan\n", bad; exit 1 }
    }' || status=$?
for l in "${layers[@]}"; do
    dir=${l%%=*} archive=""
    for a in "$@"; do [[ $(floor_name "$a") == "$(basename "$dir")" ]] && archive=$a; done
    [[ -n $archive ]] || { echo "no archive of the floor $dir" >&2; exit 2; }
    IFS=, read -r -a levels <<<"${l#*=}"
    "$(dirname "$0")/subfolders_check.sh" "$nm" "$archive" "$dir" "${levels[@]}" || status=${status:-1}
done
exit "${status:-0}"
