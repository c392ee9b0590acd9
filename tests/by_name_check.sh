#!/usr/bin/env bash
# by_name_check.sh HEADER REFUSED ALLOWED COMPILE_FLAGS RULE... -- COMPILER...
# The build's refusal of by-name file calls in the folders under the rule.
#   HEADER         the refusing header the rule forces in
#   REFUSED        a source whose every call in Calls() takes a path
#   ALLOWED        a source of descriptor forms and library headers
#   COMPILE_FLAGS  a rule folder's target flags, '|' between them
#   RULE           folder=its flags ('|' between them), for every rule folder
# With each compiler: ALLOWED compiles; each call of REFUSED fails on its own
# line; a call of every name the header refuses fails; every rule folder is
# compiled with the header forced in; no source of a rule folder undoes the
# refusal. One row per check; the bad rows must be zero.
set -uo pipefail
header=$1 refused=$2 allowed=$3 flags=$4
shift 4
rules=()
while (($#)) && [[ $1 != -- ]]; do rules+=("$1"); shift; done
shift
(($#)) || { echo "usage: $0 HEADER REFUSED ALLOWED FLAGS RULE... -- COMPILER..." >&2; exit 2; }
src_dir=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

IFS='|' read -r -a cflags <<<"$flags"
# Warnings do not count here (and one compiler's warning options are
# unknown to the other): every message left belongs to an error, and a
# refused call is named on its own line either as the error or as the
# expansion of the macro that refuses it.
kept=()
for f in "${cflags[@]}"; do [[ $f == -Werror* || -z $f ]] || kept+=("$f"); done
base=(-std=gnu++20 -fsyntax-only -w "${kept[@]}")

bad=0 rows=0
row() {  # row OK|BAD WHAT...
    rows=$((rows + 1))
    [[ $1 == OK ]] || bad=$((bad + 1))
    printf '%-4s %s\n' "$1" "${*:2}"
}

# Every name the header refuses, one call a line.
mapfile -t names < <(sed -n 's/^#define \([a-z_0-9]*\)(\.\.\.) vemo_by_name_refused_.*/\1/p' "$header")
((${#names[@]} > 40)) || { echo "too few refused names read from $header" >&2; exit 2; }
{
    echo 'void Every()'
    echo '{'
    for n in "${names[@]}"; do echo "    $n(0);  // $n"; done
    echo '    (void)AT_FDCWD;  // AT_FDCWD'
    echo '}'
} >"$work/every.cpp"

for cxx in "$@"; do
    cc=$(basename "$cxx")
    # Every error counts: clang stops after 20 unless told not to.
    limit=()
    "$cxx" --version 2>/dev/null | grep -q clang && limit=(-ferror-limit=0)
    base=(-std=gnu++20 -fsyntax-only -w "${limit[@]}" "${kept[@]}")
    if "$cxx" "${base[@]}" "$allowed" >"$work/allowed.log" 2>&1; then
        row OK "$cc: $(basename "$allowed") compiles"
    else
        row BAD "$cc: $(basename "$allowed") does not compile:"
        head -n 20 "$work/allowed.log"
    fi

    "$cxx" "${base[@]}" "$refused" >"$work/refused.log" 2>&1
    rc=$?
    [[ $rc != 0 ]] && row OK "$cc: $(basename "$refused") fails to compile" ||
        row BAD "$cc: $(basename "$refused") compiles"
    # Each line of a call in Calls() has an error of its own.
    start=$(grep -n '^void Calls' "$refused" | cut -d: -f1)
    n=0
    while IFS= read -r text; do
        n=$((n + 1))
        line=$((start + n - 1))
        [[ $text =~ ^\ +[a-z:]*[a-z_]+(\(|\.open\() ]] || continue
        [[ $text =~ ^\ +(struct|char|std::ifstream) ]] && continue
        call=$(sed 's/^ *//' <<<"$text")
        if grep -q "$(basename "$refused"):$line:[0-9]*: " "$work/refused.log"; then
            row OK "$cc: refused  $call"
        else
            row BAD "$cc: compiles $call"
        fi
    done < <(tail -n +"$start" "$refused")

    "$cxx" "${base[@]}" "$work/every.cpp" >"$work/every.log" 2>&1
    line=2
    for n in "${names[@]}" AT_FDCWD; do
        line=$((line + 1))
        if grep -q "every.cpp:$line:[0-9]*: " "$work/every.log"; then
            row OK "$cc: refused  $n"
        else
            row BAD "$cc: compiles $n"
        fi
    done
done

for r in "${rules[@]}"; do
    folder=${r%%=*} opts=${r#*=}
    if [[ "|$opts|" == *"|-include|$header|"* ]]; then
        row OK "$folder: compiled with $(basename "$header") forced in"
    else
        row BAD "$folder: not compiled with $(basename "$header") forced in"
    fi
    # Undoing the refusal in a source is no way around it.
    undo=$(grep -rlE "^\s*#\s*(undef\s+($(IFS='|'; echo "${names[*]}")|AT_FDCWD)\b|define\s+VEMO_BY_NAME_ALLOWED)" \
        --include='*.cpp' --include='*.h' "$src_dir/$folder" 2>/dev/null)
    if [[ -z $undo ]]; then
        row OK "$folder: no source undoes the refusal"
    else
        row BAD "$folder: undone in $(tr '\n' ' ' <<<"$undo")"
    fi
done

echo "$rows checks, $bad bad"
((bad == 0))
