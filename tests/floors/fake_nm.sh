#!/usr/bin/env bash
# A stand-in for nm -A -P -g on the fixture's archives: each "archive" is a
# text file of "object symbol type" lines.
archive=${*: -1}
while read -r object symbol type; do
    [[ -n $object ]] && echo "$archive[$object]: $symbol $type"
done < "$archive"
