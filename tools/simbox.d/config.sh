# shellcheck shell=bash disable=SC2154
# The configuration of the simulated box's running system (sourced by
# box.sh): what an old build of VOS holds in /etc, /etc.defaults,
# /usr/vemo/etc, /var/log and its shares, so that the update's migration
# converts real files.
#
# tools/simbox.d/config/<build>/ are trees of files at their paths on the
# box (root-relative). The newest tree is the base: a box of that build or a
# newer one has it. Each older tree holds only what a box of that build or
# older has in another form (a file there replaces the base's file whole),
# so a box of build N gets the base and then, newest first, every other tree
# whose build is N or higher. Some entries of a tree are made, not copied:
#
#   NAME.absent    NAME does not exist on the box (removed)
#   NAME.tzfile    NAME is the compiled zone of Debian's /usr/share/zoneinfo
#                  that the file names (one line, e.g. Europe/Berlin)
#   NAME.records   NAME is an old binary ring log of the records the file
#                  lists, one a line (boxhelper.pl oldlog)
#   NAME.sql       NAME is the SQLite database that Debian's sqlite3 makes
#                  of the statements in the file
#
# Functions for box.sh:
#   box_config_install BUILD   clears what an earlier box's configuration or
#                              migration left and lays the trees of BUILD
#                              over /
#   box_config_volume_space MD VOLUME BYTES
#                              makes the data volume the volume of a storage
#                              space (box_config_volume_space_remove MD
#                              takes it away)
#   box_config_snapshot DIR    copies the places the migration writes to DIR
#   box_config_report DIR LOG  prints the migration's rows run and failed
#                              (from the syslog LOG) and the files changed
#                              since the snapshot DIR, one line each

BOX_CONFIG_DIR="$here/config"

# Where the box's configuration lives and the migration writes; the
# snapshot and the report look at these and at the shares of the trees
# (box_config_places).
BOX_CONFIG_PLACES=(/.WEBINST_OK /etc /etc.defaults /usr/vemo/etc /usr/vemo/etc.defaults /usr/vemo/ipsec
    /usr/local/etc /usr/share/zoneinfo/Timezone /var/log /var/lib/dpkg/status /var/packages)
# Places of VOS's own that a fresh box has only from the trees: what an
# earlier box and its migration wrote there goes first.
BOX_CONFIG_FRESH=(/usr/vemo/etc /usr/vemo/etc.defaults /usr/vemo/vemosdk /usr/vemo/ipsec
    /usr/share/zoneinfo/Timezone /usr/local/etc/rc.d /var/packages /var/log/vemolog /etc/sysconfig /etc/nfs
    /etc/hostname /etc/config_update.done)
# Files that hold secrets: readable by root alone (the tree's files are
# 0644 or 0755 in git).
BOX_CONFIG_PRIVATE=(/etc/shadow /etc/ddns.conf /usr/vemo/etc/vemosms.conf /usr/vemo/etc/private/smbpasswd)
# Not configuration: the update's own log is shown in its section.
BOX_CONFIG_IGNORED=(/var/log/vemoupdate.log /var/log/journal)

# The builds that have a tree, newest first.
box_config_builds() {
    local d
    for d in "$BOX_CONFIG_DIR"/*/; do
        d=${d%/}
        d=${d##*/}
        if [[ "$d" =~ ^[0-9]+$ ]]; then echo "$d"; fi
    done | sort -rn
}

# The trees a box of BUILD gets, in the order they are laid.
box_config_trees() {
    local build=$1 b first=1
    for b in $(box_config_builds); do
        if ((first || b >= build)); then echo "$BOX_CONFIG_DIR/$b"; fi
        first=0
    done
}

# The places, with the share folders that the trees put on the volume.
box_config_places() {
    local p
    printf '%s\n' "${BOX_CONFIG_PLACES[@]}"
    for p in "$BOX_CONFIG_DIR"/*/volume1/*/; do
        if [[ -d "$p" ]]; then p=${p%/}; echo "/volume1/${p##*/}"; fi
    done | LC_ALL=C sort -u
}

# The made entries of the trees: ".absent", ".tzfile", ".records", ".sql".
BOX_CONFIG_MADE=(-name '*.absent' -o -name '*.tzfile' -o -name '*.records' -o -name '*.sql')

box_config_install() {
    local build=$1 trees=() all=() tree rel src dst p zone
    mapfile -t trees < <(box_config_trees "$build")
    mapfile -t all < <(box_config_trees 0)
    # Every path a tree gives, in any build, goes first.
    for tree in "${all[@]}"; do (cd "$tree" && find . -type f -printf '/%P\n'); done |
        sed -e 's/\.absent$//' -e 's/\.tzfile$//' -e 's/\.records$//' -e 's/\.sql$//' | xargs -r -d '\n' rm -rf
    rm -rf "${BOX_CONFIG_FRESH[@]}"
    for tree in "${trees[@]}"; do
        # The plain files as they are (modes as in the tree, owned by root),
        # then the made ones.
        tar -C "$tree" --exclude='*.absent' --exclude='*.tzfile' --exclude='*.records' --exclude='*.sql' -cf - . |
            tar -C / --no-same-owner --no-overwrite-dir -xf -
        while IFS= read -r rel; do
            src=$tree/$rel
            dst=/$rel
            case "$rel" in
            *.absent) rm -rf "${dst%.absent}" ;;
            *.tzfile)
                zone=$(head -n1 "$src")
                [[ "$zone" =~ ^[A-Za-z0-9_+-]+(/[A-Za-z0-9_+-]+)*$ && -f "/usr/share/zoneinfo/$zone" ]] ||
                    die "$src: no zone '$zone' in /usr/share/zoneinfo (Debian package tzdata)"
                install -D -m 0644 "/usr/share/zoneinfo/$zone" "${dst%.tzfile}"
                ;;
            *.records)
                mkdir -p "${dst%/*}"
                perl "$here/boxhelper.pl" oldlog "$src" "${dst%.records}"
                ;;
            *.sql)
                command -v sqlite3 >/dev/null || die "no sqlite3 (Debian package sqlite3)"
                mkdir -p "${dst%/*}"
                rm -f "${dst%.sql}"
                sqlite3 "${dst%.sql}" <"$src"
                ;;
            esac
        done < <(cd "$tree" && find . -type f \( "${BOX_CONFIG_MADE[@]}" \) -printf '%P\n' | LC_ALL=C sort)
    done
    for p in "${BOX_CONFIG_PRIVATE[@]}"; do
        if [[ -f "$p" ]]; then chmod 0600 "$p"; fi
    done
}

# The data volume as the volume of a storage space, as on a box: the RAID 1
# array /dev/MD (a regular file; in sysfs, of the layout's data partition
# sda3) in the space map, so that the shares on it have a mounted volume.
box_config_volume_space() { # MD VOLUME BYTES
    local md=$1 volume=$2 bytes=$3 sys=/sys/block/$1 a
    mkdir -p "$sys/md/dev-sda3" /tmp/space
    echo $((bytes / 512)) >"$sys/size"
    for a in level=raid1 raid_disks=1 metadata_version=1.2 array_state=clean sync_action=idle \
        sync_completed=none degraded=0 component_size=$((bytes / 1024)); do
        echo "${a#*=}" >"$sys/md/${a%%=*}"
    done
    echo in_sync >"$sys/md/dev-sda3/state"
    echo 0 >"$sys/md/dev-sda3/slot"
    : >"/dev/$md"
    cat >/tmp/space/space_mapping.xml <<XML
<?xml version="1.0" encoding="UTF-8"?>
<spaces>
<space path="/dev/$md" reference="$volume" >
<device>
<raid path="/dev/$md" uuid="simbox-$md" level="raid1" version="1.2">
</raid>
</device>
<reference>
<volume path="$volume" dev_path="/dev/$md">
</volume>
</reference>
</space>
</spaces>
XML
}

# Removes what box_config_volume_space made (and nothing a space life made).
box_config_volume_space_remove() { # MD
    if grep -qs "uuid=\"simbox-$1\"" /tmp/space/space_mapping.xml; then
        rm -rf "/sys/block/${1:?}" "/dev/${1:?}" /tmp/space/space_mapping.xml
    fi
}

box_config_snapshot() {
    local dir=$1 p rels=() excl=()
    rm -rf "$dir"
    mkdir -p "$dir"
    for p in $(box_config_places); do
        if [[ -e "$p" || -L "$p" ]]; then rels+=("${p#/}"); fi
    done
    for p in "${BOX_CONFIG_IGNORED[@]}"; do excl+=("--exclude=${p#/}"); done
    if ((${#rels[@]})); then tar -C / "${excl[@]}" -cf - "${rels[@]}" | tar -C "$dir" -xpf -; fi
}

# The files under a path, or the path itself when it is no directory.
box_config_files_under() { if [[ -d "$1" && ! -L "$1" ]]; then find "$1" ! -type d; else echo "$1"; fi; }

# The paths that differ between the snapshot and the box, sorted: changed,
# new and removed files.
box_config_changed() { # SNAP
    local snap=$1 p line rest i
    for p in $(box_config_places); do
        if [[ ! -e "$snap$p" && ! -L "$snap$p" ]]; then
            if [[ -e "$p" || -L "$p" ]]; then box_config_files_under "$p"; fi
            continue
        fi
        if [[ ! -e "$p" && ! -L "$p" ]]; then
            box_config_files_under "$snap$p" | sed "s|^$snap||"
            continue
        fi
        { diff -rq --no-dereference "$snap$p" "$p" 2>/dev/null || true; } | while IFS= read -r line; do
            case "$line" in
            "Only in $snap"*)
                rest=${line#Only in "$snap"}
                box_config_files_under "$snap${rest%%: *}/${rest#*: }" | sed "s|^$snap||"
                ;;
            "Only in "*)
                rest=${line#Only in }
                box_config_files_under "${rest%%: *}/${rest#*: }"
                ;;
            "Files $snap"*" differ")
                # "Files SNAP/PATH and PATH differ"
                rest=${line#Files "$snap"}
                echo "${rest:0:$(((${#rest} - 12) / 2))}"
                ;;
            "File $snap"*" while file "*)
                # A file that became another kind.
                rest=${line#* while file }
                echo "${rest% is a *}"
                ;;
            esac
        done
    done | while IFS= read -r p; do
        for i in "${BOX_CONFIG_IGNORED[@]}"; do
            if [[ "$p" == "$i" || "$p" == "$i"/* ]]; then continue 2; fi
        done
        echo "$p"
    done | LC_ALL=C sort -u
}

box_config_is_text() { [[ ! -s "$1" ]] || grep -qI . "$1"; }

box_config_lines() { # FILE: "N line(s)"
    local n
    n=$(wc -l <"$1")
    if ((n == 1)); then echo "1 line"; else echo "$n lines"; fi
}

# One line on how a file changed: the lines it gained and lost, its size
# for a binary file or its link target; nothing when it is the same.
box_config_change() { # BEFORE AFTER
    local before=$1 after=$2 diffs
    if [[ ! -e "$before" && ! -L "$before" ]]; then
        if [[ -L "$after" ]]; then
            echo "new, a link to $(readlink "$after")"
        elif [[ ! -s "$after" ]]; then
            echo "new, empty"
        elif box_config_is_text "$after"; then
            echo "new, $(box_config_lines "$after")"
        else
            echo "new, $(stat -c %s "$after") bytes"
        fi
        return
    fi
    if [[ ! -e "$after" && ! -L "$after" ]]; then echo "removed"; return; fi
    if [[ -L "$before" || -L "$after" ]]; then
        if [[ "$(readlink "$before")" != "$(readlink "$after")" ]]; then
            echo "link: $(readlink "$before" || echo file) -> $(readlink "$after" || echo file)"
        fi
        return
    fi
    if cmp -s "$before" "$after"; then return; fi
    if ! box_config_is_text "$before" || ! box_config_is_text "$after"; then
        echo "binary, $(stat -c %s "$before") -> $(stat -c %s "$after") bytes"
        return
    fi
    diffs=$(diff "$before" "$after" || true)
    echo "+$(grep -c '^>' <<<"$diffs" || true) -$(grep -c '^<' <<<"$diffs" || true) lines"
}

box_config_report() {
    local snap=$1 log=$2 line gated=() failed=() zero=0 path change n=0 info
    echo "== configuration migration (the runner's lines in the syslog)"
    info=$(sed -n 's/.*Original info before upgrade, vosversion: \([0-9]*\), smallfixnumber: \(-\{0,1\}[0-9]*\), event: \(.*\)$/old build \1, small fix \2, event \3/p' \
        "$log" 2>/dev/null | head -n1)
    if [[ -z "$info" ]]; then
        echo "  not run"
    else
        while IFS= read -r line; do
            case "$line" in
            *"failed to update config for version: "*) zero=$((zero + 1)) ;;
            *"update config for version: "*) gated+=("${line##*update config for version: }") ;;
            *"failed to exec "*) failed+=("${line##*failed to exec }") ;;
            esac
        done <"$log"
        echo "  $info"
        echo "  rows for every old build: $( ((zero)) && echo "$zero failed" || echo "none failed")"
        echo "  rows for old builds up to theirs: ${#gated[@]} run${gated[*]:+ (${gated[*]})}," \
            "$( ((${#failed[@]})) && echo "${#failed[@]} failed (${failed[*]})" || echo "none failed")"
        if grep -q 'faile to do config update' "$log"; then
            echo "  the migration reported a failure"
        else
            echo "  every row succeeded"
        fi
    fi
    echo "== configuration files the update changed"
    while IFS= read -r path; do
        change=$(box_config_change "$snap$path" "$path")
        if [[ -n "$change" ]]; then
            printf '  %-52s %s\n' "$path" "$change"
            n=$((n + 1))
        fi
    done < <(box_config_changed "$snap")
    if ((n == 0)); then echo "  (none)"; fi
}
