#!/usr/bin/env bash
# The simulated box: makes a whole box inside the sandbox it runs in (system
# files, kernel files, boot medium, data volume, system partition and an
# unpacked patch), runs the patch's updater on it as the update service would,
# and shows the run: the progress, the exit code with its message key, the
# update log and what was staged where.
#
# It refuses to run outside the sandbox. Users start it through
# `tools/simbox BUILD_DIR [options]`, which makes a throwaway sandbox for it;
# tests, already inside one, run it directly:
#
#   box.sh --build BUILD_DIR [options] [-- UPDATER-ARGS...]
#
# Run `box.sh --help` for the options. With --space-life the box runs no
# update: it gets data disks and build/tools/vemo-space-life
# (tools/space_life.cpp) takes one storage space through its life on them.
#
# Models. The boot medium is the model's: --model NAME loads
# tools/simbox.d/NAME.sh (NAME of lower-case letters, digits and '_'). The
# file may set MODEL_HELP (help text of its own options, shown by --help)
# and must define these functions, which the common part calls inside the
# sandbox with `set -euo pipefail` in force:
#
#   model_option OPT [ARG]   called for every option the common part does not
#                            know; sets the model's variables and puts the
#                            number of words it used (1 or 2) in MODEL_USED,
#                            or returns non-zero for an option it lacks
#   model_describe           prints one line: what the model is
#   model_teardown           removes what an earlier box of this model left
#                            in this sandbox (mounts, device nodes); runs
#                            before every set-up, also when there was none
#   model_setup              makes the boot medium and writes the model's
#                            kernel files under /proc/sys/kernel (a tmpfs is
#                            mounted there already; vemo_dyn_module "1" makes
#                            the updater take the USB-boot road); attaches its
#                            loop devices with box_loop_attach, which keeps
#                            them alive for the box's life
#   model_patch_images DIR   writes the model's boot images (and their
#                            checksum list, if the model has one) into the
#                            patch directory DIR; PATCH_BUILD and the model's
#                            options tell what to write
#   model_report             prints what the boot medium holds after the run
#
# The common part makes everything else: the
# system files (with the configuration of the old build, config.sh), /initrd,
# the data volume, the system disk (/dev/hda, /dev/sda,
# /dev/sda1) and the rest of the patch (VERSION, hda1.tgz, packages,
# indexdb.tgz, uboot_do_upd.sh, the updater).
#
# Helpers the common part offers to models: box_loop_attach FILE [OFFSET
# SIZELIMIT] (prints the loop device), box_node NAME LOOPDEV (a block node
# /dev/NAME for it), box_image FILE NAME BUILD SIZE (an image file with a
# one-line header "VOS NAME build BUILD" and SIZE bytes in all), box_header
# FILE (that header line), box_checksum_list DIR NAME... (the checksum.vemo
# lines of the named files, totals line last), box_mount_ro DEV DIR,
# box_umount DIR, box_is_mounted DIR, bytes_of SIZE, and the variables
# BOX_DIR, BUILD, PATCH_BUILD, SYSTEM_BUILD and VOLUME.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

usage() {
    cat <<'USAGE'
usage: box.sh --build BUILD_DIR [options] [-- UPDATER-ARGS...]
       (users: tools/simbox BUILD_DIR [options] [-- UPDATER-ARGS...])

The box:
  --model NAME          the box model: usb (default; a USB boot device) or
                        another tools/simbox.d/NAME.sh (flash); with --help
                        the options of that model are listed below
  --dir DIR             where the box keeps its images (default /tmp/simbox)
  --volume-size SIZE    size of the data volume /volume1 (default 64M)
  --volume-free SIZE    fill the volume (file simbox.filler) until about SIZE
                        stays free once the patch is on it: with less than
                        the unpacked sizes plus 10M free the root archive is
                        moved instead of decompressed (try 4M), with less
                        than twice the packages the analyse fails (try 300K:
                        exit 16)
  --volume-fs KIND      tmpfs (default) or ext4: an ext4 file system on a
                        loop device, whose backing file $BOX_DIR/volume.img
                        holds only what reached the device
  --system-size SIZE    size of the system partition (default 64M; below
                        about 11M the analyse finds it too small: exit 16)
  --system-build N      build number of the running system (default 3700);
                        its configuration is that of the build
                        (tools/simbox.d/config/, see config.sh)
  --patch-build N       build number of the patch (default 3800; the
                        system's build or lower fails the analyse: exit 10)
  --patch-model ID      model id (unique) of the patch (default the box's;
                        another one fails the analyse: exit 12)
  --network-install     no /initrd: the box runs a network install
  --stale               leave staged files of an earlier run on the volume
  --group-install       the group-install marker /tmp/lock.grinst exists

The patch:
  --uboot-script        the patch carries uboot_do_upd.sh; it records its
                        working directory, its path and the buildnumber line
                        of ./VERSION in /tmp/uboot_do_upd.ran
  --corrupt-hda1        hda1.tgz is no xz stream (a decompression fails:
                        exit 26)
  --no-hda1             the patch carries no hda1.tgz
  --no-packages         the patch carries no packages folder
USAGE
    if [[ -n "${MODEL_HELP:-}" ]]; then printf '%s\n' "$MODEL_HELP"; fi
    cat <<'USAGE'

The run:
  -g, -x, -r VOL, -v VOL
                        passed to the updater (group update, force
                        decompression, boot images only, another volume)
  -- ARGS               further arguments for the updater
  --setup-only          make the box and leave it; the updater (or the space
                        life) is not run
                        (the box stays until the sandbox ends: through
                        tools/simbox that is at once, so this is for
                        callers that run box.sh in a sandbox of their own)
  --quiet               no progress display, only the report
  --syslog              show the updater's diagnostics (also shown after a
                        failed run)
  --space-life          no update: the box gets four data disks (/dev/sdb to
                        /dev/sde, sparse images) and one storage space goes
                        through its life on them (made on sdb and sdc,
                        degraded, repaired onto sdd, grown by sde, deleted),
                        with the spaces, the space map (checked against its
                        schema) and the member superblocks after each step

The exit status is the updater's (0 to 255; with --space-life 0 when every
step of the life went as it should, else 1), 2 for a bad option and 125
when the box cannot be made.
USAGE
}

die() { echo "simbox: $*" >&2; exit 125; }

# ---------------------------------------------------------------- options
BUILD=""
MODEL=usb
BOX_DIR=/tmp/simbox
VOLUME_SIZE=64M
VOLUME_FREE=""
VOLUME_FS=tmpfs
SYSTEM_SIZE=64M
SYSTEM_BUILD=3700
PATCH_BUILD=3800
PATCH_MODEL=""
NETWORK_INSTALL=0
STALE=0
GROUP_INSTALL=0
UBOOT_SCRIPT=0
CORRUPT_HDA1=0
NO_HDA1=0
NO_PACKAGES=0
SETUP_ONLY=0
QUIET=0
SHOW_SYSLOG=0
SPACE_LIFE=0
UPDATER_ARGS=()
MODEL_USED=0
BOX_UNIQUE=vemo_x86_ds
VOLUME=/volume1

# The model is needed before its options are read.
args=("$@")
for ((i = 0; i < ${#args[@]}; i++)); do
    case "${args[i]}" in
    --model) MODEL=${args[i + 1]:-} ;;
    --model=*) MODEL=${args[i]#--model=} ;;
    --) break ;;
    esac
done
[[ "$MODEL" =~ ^[a-z0-9_]+$ && -f "$here/$MODEL.sh" ]] || { echo "simbox: no model '$MODEL' (tools/simbox.d/$MODEL.sh)" >&2; exit 2; }
# shellcheck source=/dev/null
source "$here/$MODEL.sh"
# shellcheck source=/dev/null
source "$here/config.sh"

need_arg() { [[ $# -ge 2 && -n "$2" ]] || { echo "simbox: option $1 needs a value" >&2; exit 2; }; }
while (($#)); do
    case "$1" in
    -h | --help) usage; exit 0 ;;
    --build) need_arg "$@"; BUILD=$2; shift 2 ;;
    --model) shift 2 ;;
    --model=*) shift ;;
    --dir) need_arg "$@"; BOX_DIR=$2; shift 2 ;;
    --volume-size) need_arg "$@"; VOLUME_SIZE=$2; shift 2 ;;
    --volume-free) need_arg "$@"; VOLUME_FREE=$2; shift 2 ;;
    --volume-fs) need_arg "$@"; VOLUME_FS=$2; shift 2 ;;
    --system-size) need_arg "$@"; SYSTEM_SIZE=$2; shift 2 ;;
    --system-build) need_arg "$@"; SYSTEM_BUILD=$2; shift 2 ;;
    --patch-build) need_arg "$@"; PATCH_BUILD=$2; shift 2 ;;
    --patch-model) need_arg "$@"; PATCH_MODEL=$2; shift 2 ;;
    --network-install) NETWORK_INSTALL=1; shift ;;
    --stale) STALE=1; shift ;;
    --group-install) GROUP_INSTALL=1; shift ;;
    --uboot-script) UBOOT_SCRIPT=1; shift ;;
    --corrupt-hda1) CORRUPT_HDA1=1; shift ;;
    --no-hda1) NO_HDA1=1; shift ;;
    --no-packages) NO_PACKAGES=1; shift ;;
    --setup-only) SETUP_ONLY=1; shift ;;
    --quiet) QUIET=1; shift ;;
    --syslog) SHOW_SYSLOG=1; shift ;;
    --space-life) SPACE_LIFE=1; shift ;;
    -g | -x) UPDATER_ARGS+=("$1"); shift ;;
    -r | -v) need_arg "$@"; UPDATER_ARGS+=("$1" "$2"); shift 2 ;;
    --) shift; UPDATER_ARGS+=("$@"); break ;;
    *)
        MODEL_USED=0
        model_option "$@" || { echo "simbox: unknown option $1 (see --help)" >&2; exit 2; }
        ((MODEL_USED >= 1)) || { echo "simbox: unknown option $1 (see --help)" >&2; exit 2; }
        shift "$MODEL_USED" ;;
    esac
done
for n in SYSTEM_BUILD PATCH_BUILD; do
    [[ "${!n}" =~ ^[0-9]+$ ]] || { echo "simbox: --${n,,} needs a number" >&2; exit 2; }
done
[[ "$VOLUME_FS" == tmpfs || "$VOLUME_FS" == ext4 ]] || { echo "simbox: --volume-fs tmpfs|ext4" >&2; exit 2; }
[[ "$VOLUME_SIZE" =~ ^[0-9]+[KMG]?$ && "$SYSTEM_SIZE" =~ ^[0-9]+[KMG]?$ && "$VOLUME_FREE" =~ ^([0-9]+[KMG]?)?$ ]] ||
    { echo "simbox: sizes are numbers with an optional K, M or G" >&2; exit 2; }
[[ -n "$BUILD" ]] || { echo "simbox: --build BUILD_DIR is required" >&2; exit 2; }
BUILD=$(cd "$BUILD" && pwd) || exit 2
[[ -x "$BUILD/updater" ]] || die "no updater in $BUILD (build it first)"
if ((SPACE_LIFE)); then
    [[ -x "$BUILD/tools/vemo-space-life" ]] || die "no $BUILD/tools/vemo-space-life (build it first)"
    command -v xmllint >/dev/null || die "no xmllint (Debian package libxml2-utils)"
fi
[[ "$BOX_DIR" == /* ]] || die "--dir needs an absolute path"
PATCH_MODEL=${PATCH_MODEL:-$BOX_UNIQUE}

# Never on the machine itself: only inside the sandbox's overlay root.
grep -q '^vemo-root / overlay ' /proc/mounts || die "runs only inside the sandbox (use tools/simbox BUILD_DIR)"
[[ -c /dev/loop-control ]] || die "needs the sandbox's loop devices (vemo-sandbox --loop)"

# ---------------------------------------------------------------- helpers
bytes_of() { # 64M -> bytes
    local v=$1 n=${1%[KMG]}
    case "$v" in
    *K) echo $((n * 1024)) ;;
    *M) echo $((n * 1024 * 1024)) ;;
    *G) echo $((n * 1024 * 1024 * 1024)) ;;
    *) echo "$n" ;;
    esac
}

box_loop_attach() { # FILE [OFFSET SIZELIMIT] -> prints the loop device
    local dev
    if (($# == 3)); then
        dev=$(losetup -f --show -o "$2" --sizelimit "$3" "$1")
    else
        dev=$(losetup -f --show "$1")
    fi
    # Autoclear at once: a box that is killed leaves nothing attached.
    perl "$here/boxhelper.pl" hold "$BOX_DIR/run/hold.${dev##*/}.pid" "$dev" ||
        { losetup -d "$dev"; return 1; }
    echo "$dev"
}

box_node() { # NAME LOOPDEV: /dev/NAME, a block node of the loop device
    local maj min
    maj=$((16#$(stat -c %t "$2")))
    min=$((16#$(stat -c %T "$2")))
    rm -f "/dev/$1"
    mknod "/dev/$1" b "$maj" "$min"
    chmod 0600 "/dev/$1"
}

box_image() { # FILE NAME BUILD SIZE
    local file=$1 name=$2 build=$3 size=$4 header
    header="VOS $name build $build"
    { printf '%s\n' "$header"; head -c $((size - ${#header} - 1)) /dev/urandom; } >"$file"
}

box_header() { # FILE: its "VOS NAME build N" header line, if it has one
    local line=""
    IFS= read -r -n 64 line <"$1" 2>/dev/null || true
    if [[ "$line" == "VOS "* ]]; then printf '%s' "$line"; fi
}

# The checksum.vemo lines of files in DIR: checksum and size as the box's
# cksum -o 3 prints them, the name, the sample position (sample offset
# plus size) and the sum of the four bytes sampled there; then the totals.
box_checksum_list() {
    local dir=$1 name f size ck pos off n sum b
    local tsize=0 tpos=0 tsum=0
    shift
    for name in "$@"; do
        f="$dir/$name"
        size=$(stat -c %s "$f")
        read -r ck _ < <(/usr/bin/cksum -o 3 "$f")
        sum=0
        if ((size == 0)); then
            pos=0
            sum=2767
        else
            off=$((size / 2))
            pos=$((off + size))
            if ((off + 3 >= size)); then
                if ((off > 3)); then off=$((off - 4)); elif ((size >= 4)); then off=$((size - 4)); else off=0; fi
            fi
            n=$((size < 4 ? size : 4))
            for b in $(od -An -tu1 -j "$off" -N "$n" "$f"); do sum=$((sum + b)); done
        fi
        printf '%s %s %s %s %s\n' "$ck" "$size" "$name" "$pos" "$sum"
        tsize=$((tsize + size)) tpos=$((tpos + pos)) tsum=$((tsum + sum))
    done
    printf '#Vemocksum %s %s %s\n' "$tsize" "$tpos" "$tsum"
}

box_mount_ro() { mkdir -p "$2"; mount -o ro "$1" "$2"; }
box_is_mounted() { # DIR: whether something is mounted there
    local dev mnt rest
    while read -r dev mnt rest; do
        if [[ "$mnt" == "$1" ]]; then return 0; fi
    done </proc/mounts
    return 1
}
box_umount() { if box_is_mounted "$1"; then umount "$1"; fi; }

kill_pidfile() {
    local pid n
    [[ -f "$1" ]] || return 0
    read -r pid <"$1" || true
    rm -f "$1"
    [[ "$pid" =~ ^[0-9]+$ ]] || return 0
    kill "$pid" 2>/dev/null || return 0
    for ((n = 0; n < 100; n++)); do kill -0 "$pid" 2>/dev/null || return 0; sleep 0.05; done
}

# ---------------------------------------------------------------- set-up
# What an earlier box in this sandbox left.
teardown_previous() {
    model_teardown
    box_umount /tmpRoot
    box_umount "$BOX_DIR/mnt/sys"
    box_umount "$VOLUME"
    box_umount /proc/sys/kernel
    box_umount /proc/partitions
    local f
    for f in "$BOX_DIR"/run/hold.*.pid; do
        if [[ -e "$f" ]]; then kill_pidfile "$f"; fi
    done
    kill_pidfile "$BOX_DIR/run/syslog.pid"
    rm -f /dev/hda /dev/sda /dev/sda1 /dev/sda2 /dev/log
    rm -f "${DATA_DISKS[@]/#//dev/}"
    box_config_volume_space_remove "$VOLUME_MD"
    rm -rf "$BOX_DIR" /initrd /tmp/update.progress /tmp/update.message /var/log/vemoupdate.log \
        /tmp/lock.grinst /tmp/uboot_do_upd.ran
}

# The stand-ins of the vendor tools the road runs and Debian lacks (the
# vendor's checksum tool with "-o 3", the box's sfdisk, mdadm for a box
# without the md driver, dmsetup and the LVM commands that make LV nodes for
# a kernel without the device mapper, the ACL tool on POSIX ACLs), at the
# vendor's paths inside the sandbox, with an lvm.conf for metadata without
# activation.
install_standins() {
    local name path
    # The md stand-in hands -E and --zero-superblock to Debian's mdadm.
    if [[ ! -e /run/vemo_platform/debian-mdadm && -x /sbin/mdadm ]]; then
        mkdir -p /run/vemo_platform
        cp "$(readlink -f /sbin/mdadm)" /run/vemo_platform/debian-mdadm
    fi
    local pairs=(cksum:/usr/bin/cksum sfdisk:/sbin/sfdisk mdadm:/sbin/mdadm vemoacltool:/usr/vemo/bin/vemoacltool)
    # The eCryptfs user tools (this kernel has no eCryptfs).
    for name in ecryptfs-wrap-passphrase ecryptfs-unwrap-passphrase ecryptfs-rewrap-passphrase mount.ecryptfs; do
        pairs+=("ecryptfs:/usr/vemo/sbin/$name")
    done
    if [[ -x /sbin/lvm ]]; then
        for name in dmsetup vgchange lvcreate lvextend lvremove vgremove; do pairs+=("dm:/sbin/$name"); done
        mkdir -p /etc/lvm
        install -m 0644 "$here/../standins/lvm.conf" /etc/lvm/lvm.conf
    fi
    for pair in "${pairs[@]}"; do
        name=${pair%%:*} path=${pair#*:}
        [[ -x "$BUILD/tools/standin-$name" ]] || die "no $BUILD/tools/standin-$name (build it first)"
        install -D -m 0755 "$BUILD/tools/standin-$name" "$path"
    done
}

write_version() { # FILE MAJOR MINOR BUILD [extract package indexdb unique]
    {
        [[ $# -gt 4 ]] && printf 'unique="%s"\n' "$8"
        printf 'majorversion="%s"\nminorversion="%s"\nbuildphase="0"\nbuildnumber="%s"\n' "$2" "$3" "$4"
        if [[ $# -gt 4 ]]; then
            printf 'extractsize="%s"\npackageextractsize="%s"\nindexdbextractsize="%s"\n' "$5" "$6" "$7"
        fi
    } >"$1"
}

setup_system_files() {
    mkdir -p /etc.defaults /etc
    # The configuration of the old build (config.sh), then the box's
    # shipped settings (the scramblers' keys ...).
    box_config_install "$SYSTEM_BUILD"
    cp -r "$here/../../config/." /
    write_version /etc.defaults/VERSION 4 2 "$SYSTEM_BUILD"
    printf 'unique="%s"\nmaxdisks="4"\nsupportraid="no"\n' "$BOX_UNIQUE" >>/etc.defaults/vemoinfo.conf
    if ((NETWORK_INSTALL)); then rm -rf /initrd; else mkdir -p /initrd; fi
    if ((GROUP_INSTALL)); then : >/tmp/lock.grinst; fi
    mkdir -p /var/log /proc/sys/kernel
    # The sandbox's /sys is an empty tmpfs; a box's kernel lists its online
    # processors, which the C library reads for each count of them (the
    # database library asks at every open) and otherwise works out from
    # /proc/stat at many times the cost.
    if [[ ! -e /sys/devices/system/cpu/online ]]; then
        mkdir -p /sys/devices/system/cpu
        echo "0-$(($(nproc) - 1))" >/sys/devices/system/cpu/online
    fi
    # The vendor kernel files live on a tmpfs over the kernel's own ones.
    mount -t tmpfs -o size=1M,mode=0755 simbox-kernel /proc/sys/kernel
}

# The data volume: a tmpfs. Unless the space life makes its own, it is
# known as the volume of a storage space (config.sh).
VOLUME_MD=md2
setup_volume() {
    local source=simbox-volume1
    mkdir -p "$VOLUME"
    if ((!SPACE_LIFE)); then
        source=/dev/$VOLUME_MD
        box_config_volume_space "$VOLUME_MD" "$VOLUME" "$(bytes_of "$VOLUME_SIZE")"
    fi
    if [[ "$VOLUME_FS" == ext4 ]]; then
        # As a box's volume: ext4 with its journal on a block device (the
        # space's /dev/md2 is a node of the loop device).
        local img="$BOX_DIR/volume.img" dev
        rm -f "$img"
        truncate -s "$(bytes_of "$VOLUME_SIZE")" "$img"
        mkfs.ext4 -q -F -m 0 "$img" >/dev/null
        dev=$(box_loop_attach "$img")
        if [[ "$source" == /dev/* ]]; then box_node "${source#/dev/}" "$dev"; else source=$dev; fi
        mount -t ext4 "$source" "$VOLUME"
        rmdir "$VOLUME/lost+found" 2>/dev/null || true
        chmod 0755 "$VOLUME"
        return
    fi
    mount -t tmpfs -o "size=$(bytes_of "$VOLUME_SIZE"),mode=0755" "$source" "$VOLUME"
}

# The system disk: partition 1 is the system partition (ext2), 2 and 3 are
# the swap and data partitions of the layout (left empty). The disk library
# names it /dev/sda1; the partition check reads the table of /dev/hda.
setup_system_disk() {
    local sectors start3=1335296 img="$BOX_DIR/disk.img" disk part
    sectors=$(($(bytes_of "$SYSTEM_SIZE") / 512))
    truncate -s $(((start3 + 16384) * 512)) "$img"
    sfdisk -M1 "$img" >/dev/null
    sfdisk -N1 -o2048 -z"$sectors" -t83 "$img" >/dev/null
    sfdisk -N2 -o$((2048 + sectors)) -z16384 -t82 "$img" >/dev/null
    sfdisk -N3 -o"$start3" -z16384 -t83 "$img" >/dev/null
    disk=$(box_loop_attach "$img")
    part=$(box_loop_attach "$img" $((2048 * 512)) $((sectors * 512)))
    box_node hda "$disk"
    box_node sda "$disk"
    box_node sda1 "$part"
    # The partition list as the kernel shows it, bound over /proc/partitions;
    # the box's sfdisk rewrites the lines of a disk in place when it changes
    # its table.
    {
        printf 'major minor  #blocks  name\n\n'
        printf '%4d  %7d %10d %s\n' "$((16#$(stat -c %t /dev/sda)))" "$((16#$(stat -c %T /dev/sda)))" \
            "$((($(stat -c %s "$img") / 1024)))" sda
        printf '%4d  %7d %10d %s\n' "$((16#$(stat -c %t /dev/sda1)))" "$((16#$(stat -c %T /dev/sda1)))" \
            "$((sectors / 2))" sda1
    } >"$BOX_DIR/partitions"
    mount --bind "$BOX_DIR/partitions" /proc/partitions
    mkfs.ext2 -q -F /dev/sda1 >/dev/null
    box_mount_ro /dev/sda1 "$BOX_DIR/mnt/sys"
    mount -o remount,rw "$BOX_DIR/mnt/sys"
    mkdir -p "$BOX_DIR/mnt/sys/etc.defaults"
    cp /etc.defaults/VERSION /etc.defaults/vemoinfo.conf "$BOX_DIR/mnt/sys/etc.defaults/"
    umount "$BOX_DIR/mnt/sys"
}

kb_of() { echo $((($(stat -c %s "$1") + 1023) / 1024)); }

setup_patch() {
    local patch="$VOLUME/upd@te" tree="$BOX_DIR/newroot" extract package indexdb
    mkdir -p "$patch"
    model_patch_images "$patch"

    # The new root file system: a small tree, as an xz stream.
    mkdir -p "$tree"/{etc.defaults,bin,sbin,usr/vemo/bin,lib/modules}
    write_version "$tree/etc.defaults/VERSION" 4 2 "$PATCH_BUILD"
    printf '#!/bin/sh\necho "VOS build %s"\n' "$PATCH_BUILD" >"$tree/bin/vos-release"
    head -c 200000 /dev/urandom >"$tree/bin/busybox"
    printf 'lvm of build %s\n' "$PATCH_BUILD" >"$tree/sbin/lvm"
    printf 'spacetool of build %s\n' "$PATCH_BUILD" >"$tree/usr/vemo/bin/spacetool"
    printf 'dm-mod of build %s\n' "$PATCH_BUILD" >"$tree/lib/modules/dm-mod.ko"
    tar -C "$tree" -cf "$BOX_DIR/hda1.tar" etc.defaults bin sbin usr lib
    extract=$(kb_of "$BOX_DIR/hda1.tar")
    if ((!NO_HDA1)); then
        if ((CORRUPT_HDA1)); then
            head -c 4096 /dev/urandom >"$patch/hda1.tgz"
        else
            xz -c -1 "$BOX_DIR/hda1.tar" >"$patch/hda1.tgz"
        fi
    fi

    package=0
    if ((!NO_PACKAGES)); then
        mkdir -p "$patch/packages"
        head -c 300000 /dev/urandom >"$patch/packages/PhotoHall.package"
        head -c 100000 /dev/urandom >"$patch/packages/AudioHall.package"
        package=$(du -sk "$patch/packages" | cut -f1)
    fi
    mkdir -p "$BOX_DIR/indexdb"
    printf 'index of build %s\n' "$PATCH_BUILD" >"$BOX_DIR/indexdb/index.db"
    tar -C "$BOX_DIR" -czf "$patch/indexdb.tgz" indexdb
    indexdb=64

    write_version "$patch/VERSION" 4 2 "$PATCH_BUILD" "$extract" "$package" "$indexdb" "$PATCH_MODEL"
    if ((UBOOT_SCRIPT)); then
        # It records where and as what it ran, and the build of the patch
        # it finds beside it.
        printf '#!/bin/sh\necho "$(pwd) $0" > /tmp/uboot_do_upd.ran\ngrep "^buildnumber=" ./VERSION >> /tmp/uboot_do_upd.ran\nexit 3\n' >"$patch/uboot_do_upd.sh"
    fi
    # The patch's program: the build's stripped copy where it made one.
    if [[ -x "$BUILD/patch/updater" && ! "$BUILD/patch/updater" -ot "$BUILD/updater" ]]; then
        install -m 0755 "$BUILD/patch/updater" "$patch/updater"
    else
        install -m 0755 "$BUILD/updater" "$patch/updater"
    fi

    if ((STALE)); then
        echo "stale archive" >"$VOLUME/VemoUpgrade.tar"
        echo "stale archive" >"$VOLUME/VemoUpgrade.tar.gz"
        mkdir -p "$VOLUME/VemoUpgradePackages/packages"
        echo "stale" >"$VOLUME/VemoUpgradePackages/Old.package"
        echo "stale index" >"$VOLUME/VemoUpgradeIndexdb.tgz"
    fi
    if [[ -n "$VOLUME_FREE" ]]; then
        local avail want
        avail=$(($(stat -f -c '%a * %S' "$VOLUME")))
        want=$(bytes_of "$VOLUME_FREE")
        if ((avail > want)); then fallocate -l $((avail - want)) "$VOLUME/simbox.filler"; fi
    fi
}

# The data disks of --space-life: sparse images at /dev/sdb to /dev/sde,
# each with room for the system partitions of the layout and 1.25G of data
# behind them. The box's sfdisk makes their partition nodes; the stand-in
# mdadm rebuilds for a second, and the storage waits run 1000 times faster.
DATA_DISKS=(sdb sdc sdd sde)
DATA_DISK_SECTORS=$((9437184 + 16384 + 2621440))
setup_data_disks() {
    local d n=1
    for d in "${DATA_DISKS[@]}"; do
        rm -f "/dev/$d"
        truncate -s $((DATA_DISK_SECTORS * 512)) "/dev/$d"
        printf '%4d  %7d %10d %s\n' 8 $((16 * n)) $((DATA_DISK_SECTORS / 2)) "$d" >>"$BOX_DIR/partitions"
        n=$((n + 1))
    done
    # A RAID box of five internal disks: sda (the system disk) to sde.
    sed -i -e 's/^maxdisks=.*/maxdisks="5"/' -e 's/^supportraid=.*/supportraid="yes"/' \
        -e 's/^internalportcfg=.*/internalportcfg="0x1f"/' -e 's/^esataportcfg=.*/esataportcfg="0x0"/' \
        -e 's/^usbportcfg=.*/usbportcfg="0x0"/' /etc.defaults/vemoinfo.conf
    # Its system arrays: the root /dev/md0 on the system partition, the swap
    # /dev/md1 on partition 2 (0.90 superblocks, at the end of the member);
    # the disks that a space takes join them.
    local sectors swap
    sectors=$(($(bytes_of "$SYSTEM_SIZE") / 512))
    swap=$(box_loop_attach "$BOX_DIR/disk.img" $(((2048 + sectors) * 512)) $((16384 * 512)))
    box_node sda2 "$swap"
    printf '%4d  %7d %10d %s\n' "$((16#$(stat -c %t /dev/sda2)))" "$((16#$(stat -c %T /dev/sda2)))" 8192 sda2 \
        >>"$BOX_DIR/partitions"
    mdadm -C /dev/md0 -e 0.90 -amd --assume-clean -R -l1 -f -n1 /dev/sda1 >/dev/null
    mdadm -C /dev/md1 -e 0.90 -amd --assume-clean -R -l1 -f -n1 /dev/sda2 >/dev/null
    mkdir -p /run/vemo_platform/md
    echo 1 >/run/vemo_platform/md/sync_seconds
    echo 1000 >/run/vemo_platform/time_scale
}

start_syslog() {
    perl "$here/boxhelper.pl" syslog "$BOX_DIR/run/syslog.pid" /dev/log "$BOX_DIR/syslog" ||
        die "cannot listen on /dev/log"
}

setup_box() {
    teardown_previous
    mkdir -p "$BOX_DIR/run" "$BOX_DIR/mnt"
    start_syslog
    install_standins
    setup_volume
    setup_system_files
    setup_system_disk
    if ((SPACE_LIFE)); then setup_data_disks; fi
    model_setup
    setup_patch
    # What the configuration is before the run, for the report.
    box_config_snapshot "$BOX_DIR/config.before"
}

# ---------------------------------------------------------------- the run
# Message keys of the exit codes 0 to 50.
exit_key() {
    case "$1" in
    0) echo upgrade_success ;;
    1 | 2 | 3) echo error_dirop ;;
    4 | 5 | 18 | 19) echo error_bootmediaop ;;
    6) echo error_read_ver ;;
    7) echo error_read_patch_ver ;;
    8) echo error_read_mod ;;
    9) echo error_read_patch_mod ;;
    10) echo error_version ;;
    11) echo error_model ;;
    12) echo error_company ;;
    13 | 26 | 33) echo error_patch ;;
    15) echo error_bkp_bootmedia ;;
    16) echo error_bootmedia_space ;;
    23) echo error_memory ;;
    24) echo error_reboot ;;
    25) echo error_ha_remote ;;
    32 | 34 | 35) echo error_mkfs ;;
    41) echo error_apply_lock ;;
    46) echo error_download ;;
    48) echo error_upgrade_local_volume_abnormal ;;
    49) echo error_ha_is_not_healthy ;;
    *) if (($1 <= 50)); then echo error_update_unknown; else echo "not an updater code"; fi ;;
    esac
}

# The -1 of the updater (exit status 255) stands for several failures: the
# run's diagnostics tell which one it was.
minus_one_label() {
    local log="$BOX_DIR/syslog"
    if grep -q -e 'updater: invalid option' -e 'updater: the argument of option' "$log" 2>/dev/null; then
        echo "bad option (-1)"
    elif grep -q 'Bad parameters: is network install' "$log" 2>/dev/null; then
        echo "-d without a network install (-1)"
    elif grep -q -e 'bad parameters' -e 'failed to get buildnumber' -e 'bad original version number' \
        -e 'failed to update config' -e 'failed to exec' "$log" 2>/dev/null; then
        echo "configuration upgrade failed (-1)"
    else
        echo "failed (-1)"
    fi
}

stage_name() {
    case "$1" in
    A) echo "analyse" ;;
    P) echo "boot images" ;;
    C) echo "copy and configure" ;;
    R) echo "ready" ;;
    *) echo "?" ;;
    esac
}

progress_text() { # the progress line as "stage percent"
    local line stage value
    line=""
    { IFS= read -r line </tmp/update.progress; } 2>/dev/null || true
    line=${line// /}
    IFS=: read -r stage value _ <<<"$line"
    [[ -n "$stage" ]] || return 0
    printf '%s %s' "$stage" "$value"
}

# One progress line per change; on a terminal the same line is rewritten.
show_progress() { # STAGE VALUE
    local bar="" n end='\n' lead=''
    if [[ -t 1 ]]; then lead=$'\r\033[K' end=''; fi
    if [[ "$2" == -* ]]; then
        printf '%sprogress: %s (%s) ended with %s%b' "$lead" "$1" "$(stage_name "$1")" "$2" "$end"
        return
    fi
    n=$(($2 / 5))
    if ((n > 20)); then n=20; fi
    if ((n < 0)); then n=0; fi
    printf -v bar '%*s' "$n" ''
    bar=${bar// /#}
    printf '%sprogress: %s %-20s %3s%%  %s%b' "$lead" "$1" "$bar" "$2" "$(stage_name "$1")" "$end"
}

run_updater() {
    local patch="$VOLUME/upd@te" last="" now stage value pid status
    echo "== running $patch/updater${UPDATER_ARGS[*]:+ ${UPDATER_ARGS[*]}}"
    (cd / && exec env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin "$patch/updater" "${UPDATER_ARGS[@]}") \
        >"$BOX_DIR/updater.out" 2>&1 &
    pid=$!
    while kill -0 "$pid" 2>/dev/null; do
        now=$(progress_text)
        if [[ -n "$now" && "$now" != "$last" && $QUIET -eq 0 ]]; then
            read -r stage value <<<"$now"
            show_progress "$stage" "$value"
        fi
        last=$now
        sleep 0.1
    done
    status=0
    wait "$pid" || status=$?
    now=$(progress_text)
    if [[ -n "$now" && "$now" != "$last" && $QUIET -eq 0 ]]; then
        read -r stage value <<<"$now"
        show_progress "$stage" "$value"
    fi
    if [[ -t 1 && $QUIET -eq 0 ]]; then echo; fi
    return "$status"
}

list_dir() { # DIR: one line per entry with its size
    local e size name inner
    if [[ ! -d "$1" ]]; then echo "  (none)"; return; fi
    shopt -s nullglob dotglob
    local entries=("$1"/*)
    if ((${#entries[@]} == 0)); then echo "  (empty)"; fi
    for e in "${entries[@]}"; do
        name=${e##*/}
        if [[ -d "$e" ]]; then
            inner=("$e"/*)
            printf '  %-28s folder, %s entries\n' "$name/" "${#inner[@]}"
        else
            size=$(stat -c %s "$e")
            printf '  %-28s %9s bytes  %s\n' "$name" "$size" "$(box_header "$e")"
        fi
    done
    shopt -u nullglob dotglob
}

report() {
    local status=$1
    echo
    echo "== result"
    if ((status == 255)); then
        echo "exit code: $status ($(minus_one_label))"
    else
        echo "exit code: $status ($(exit_key "$status"))"
    fi
    printf 'last progress line: "%s"\n' "$(cat /tmp/update.progress 2>/dev/null || echo '(none)')"
    if [[ -s "$BOX_DIR/updater.out" ]]; then
        echo "== updater output"
        sed 's/^/  /' "$BOX_DIR/updater.out"
    fi
    if [[ -f /tmp/update.message ]]; then
        echo "== message file (/tmp/update.message)"
        sed 's/^/  /' /tmp/update.message
    fi
    echo "== update log (/var/log/vemoupdate.log)"
    sed 's/^/  /' /var/log/vemoupdate.log 2>/dev/null || echo "  (none)"
    box_config_report "$BOX_DIR/config.before" "$BOX_DIR/syslog"
    model_report
    echo "== volume $VOLUME (staged for the next boot)"
    list_dir "$VOLUME"
    if [[ -d "$VOLUME/vemob@ckup" ]]; then
        echo "== image backup $VOLUME/vemob@ckup"
        list_dir "$VOLUME/vemob@ckup"
    fi
    echo "== system partition /dev/sda1: /.vemo/patch"
    box_mount_ro /dev/sda1 "$BOX_DIR/mnt/sys"
    list_dir "$BOX_DIR/mnt/sys/.vemo/patch"
    umount "$BOX_DIR/mnt/sys"
    if [[ -f /tmp/uboot_do_upd.ran ]]; then
        echo "== boot-loader script ran as"
        sed 's/^/  /' /tmp/uboot_do_upd.ran
    fi
    if ((SHOW_SYSLOG || status != 0)); then
        echo "== diagnostics (syslog)"
        sed 's/^/  /' "$BOX_DIR/syslog" 2>/dev/null || true
    fi
}

describe() {
    echo "== simulated box: $(model_describe)"
    echo "  system $BOX_UNIQUE 4.2 build $SYSTEM_BUILD, patch build $PATCH_BUILD ($PATCH_MODEL)"
    echo "  data volume $VOLUME ($VOLUME_SIZE), system partition /dev/sda1 ($SYSTEM_SIZE)"
    if ((SPACE_LIFE)); then
        echo "  data disks ${DATA_DISKS[*]/#//dev/} ($((DATA_DISK_SECTORS / 2048))M each), system arrays /dev/md0 and /dev/md1"
    fi
    echo "  patch directory $VOLUME/upd@te:"
    list_dir "$VOLUME/upd@te"
}

# --space-life: the life of one space, step by step, through the SDK.
run_space_life() {
    local status=0 schema="$here/../../tests/spaces/space_map.xsd"
    echo "== simulated box: $(model_describe), data disks ${DATA_DISKS[*]/#//dev/}" \
        "($((DATA_DISK_SECTORS / 2048))M each)"
    "$BUILD/tools/vemo-space-life" --schema "$schema" "${DATA_DISKS[@]/#//dev/}" || status=$?
    if ((SHOW_SYSLOG || status != 0)); then
        echo "== diagnostics (syslog)"
        sed 's/^/  /' "$BOX_DIR/syslog" 2>/dev/null || true
    fi
    return "$status"
}

set -E
trap 'rc=$?; if ((rc != 125)); then echo "simbox: the box could not be made (line $LINENO: $BASH_COMMAND)" >&2; fi; exit 125' ERR
setup_box
trap - ERR
set +E
if ((SPACE_LIFE && !SETUP_ONLY)); then
    status=0
    run_space_life || status=$?
    exit "$status"
fi
describe
if ((SETUP_ONLY)); then
    # The box lives as long as the sandbox it was made in: tools/simbox's
    # own sandbox ends, with the box, as soon as this script does.
    echo "== box ready in this sandbox (through tools/simbox it is gone when simbox exits;"
    echo "   leave out --setup-only to run the updater on it)"
    exit 0
fi
status=0
run_updater || status=$?
report "$status"
exit "$status"
