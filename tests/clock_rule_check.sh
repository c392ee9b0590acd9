#!/usr/bin/env bash
# clock_rule_check.sh HEADER HONEST ALLOWED... -- RULE... -- COMPILER...
# The build's refusal of the C library's clock in product code.
#   HEADER   the refusing header every product source has forced in
#   HONEST   a source that reads the clock through vemo_clock.h and keeps
#            time_t and struct tm in records (compiled with -I include/)
#   ALLOWED  the sources (relative to the tree) that implement vemo_clock.h
#   RULE     folder=its target's compile flags ('|' between them), for every
#            product folder
# With each compiler: HONEST compiles; a call of every name the header
# refuses fails on its own line. Every product folder is compiled with the
# header forced in, and no source there undoes it or reads the wall clock
# in a way a macro cannot refuse (CLOCK_REALTIME, gettimeofday). One row per
# check; the bad rows must be zero.
set -uo pipefail
header=$1 honest=$2
shift 2
allowed=()
while (($#)) && [[ $1 != -- ]]; do allowed+=("$1"); shift; done
shift
rules=()
while (($#)) && [[ $1 != -- ]]; do rules+=("$1"); shift; done
shift
(($#)) || { echo "usage: $0 HEADER HONEST ALLOWED... -- RULE... -- COMPILER..." >&2; exit 2; }
src_dir=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

bad=0 rows=0
row() {  # row OK|BAD WHAT...
    rows=$((rows + 1))
    [[ $1 == OK ]] || bad=$((bad + 1))
    printf '%-4s %s\n' "$1" "${*:2}"
}

mapfile -t names < <(sed -n 's/^#define \([a-z_0-9]*\)(\.\.\.) vemo_bare_clock_refused_.*/\1/p' "$header")
((${#names[@]} >= 8)) || { echo "too few refused names read from $header" >&2; exit 2; }
# One call a line, then the qualified forms.
calls=()
for n in "${names[@]}"; do calls+=("$n(0)"); done
calls+=("std::time(nullptr)" "::mktime(nullptr)")
{
    echo '#include <time.h>'
    echo 'void Every()'
    echo '{'
    for c in "${calls[@]}"; do echo "    (void)$c;"; done
    echo '}'
} >"$work/every.cpp"

for cxx in "$@"; do
    cc=$(basename "$cxx")
    limit=()
    "$cxx" --version 2>/dev/null | grep -q clang && limit=(-ferror-limit=0)
    base=(-std=gnu++20 -fsyntax-only -w "${limit[@]}" -I "$src_dir/include" -include "$header")
    if "$cxx" "${base[@]}" "$honest" >"$work/honest.log" 2>&1; then
        row OK "$cc: $(basename "$honest") compiles"
    else
        row BAD "$cc: $(basename "$honest") does not compile:"
        head -n 20 "$work/honest.log"
    fi
    "$cxx" "${base[@]}" "$work/every.cpp" >"$work/every.log" 2>&1
    line=3
    for c in "${calls[@]}"; do
        line=$((line + 1))
        if grep -q "every.cpp:$line:[0-9]*: " "$work/every.log"; then
            row OK "$cc: refused  $c"
        else
            row BAD "$cc: compiles $c"
        fi
    done
done

is_allowed() {
    local a
    for a in "${allowed[@]}"; do [[ $1 == "$src_dir/$a" ]] && return 0; done
    return 1
}
names_re=$(IFS='|'; echo "${names[*]}")
for r in "${rules[@]}"; do
    folder=${r%%=*} opts=${r#*=}
    if [[ "|$opts|" == *"|-include$header|"* || "|$opts|" == *"|-include|$header|"* ]]; then
        row OK "$folder: compiled with $(basename "$header") forced in"
    else
        row BAD "$folder: not compiled with $(basename "$header") forced in"
    fi
    found=
    while IFS= read -r f; do
        is_allowed "$f" || found+="${f#"$src_dir/"} "
    done < <(grep -rlE "^\s*#\s*(undef\s+($names_re)\b|define\s+VEMO_CLOCK_ALLOWED)|\bCLOCK_REALTIME|\bgettimeofday\b" \
        --include='*.cpp' --include='*.h' "$src_dir/$folder")
    if [[ -z $found ]]; then
        row OK "$folder: no source undoes the rule or reads the wall clock by hand"
    else
        row BAD "$folder: $found"
    fi
done

echo "$rows checks, $bad bad"
((bad == 0))
