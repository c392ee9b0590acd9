#!/usr/bin/env bash
# The virtual storage box: the virtual box of vm.sh (qemu-system-i386, the
# i386 kernel of Debian, the 32-bit build) with the kernel's own md and
# device mapper under the SDK's storage operations and Debian's i386
# mdadm, lvm2 and dmsetup (unpacked, never installed here) at their paths:
# no stand-in of mdadm, lvm2 or the device mapper is in this box.
#
#   space.sh --build BUILD32 image
#   space.sh --build BUILD32 space-life      the space life of
#                 tools/space_life.cpp on real arrays, the SDK's view beside
#                 the tools' after each step; ends with "<bad> of <steps>
#                 steps where the SDK and the real tools disagree"
#   space.sh --build BUILD32 check NAME      one check of tools/space_box.cpp
#                 in the box (space.sh --build BUILD32 check list: the names)
#   space.sh --build BUILD32 sh 'COMMANDS'   shell commands in the box
#   space.sh --build BUILD32 shell           a shell on the box's console
#
# The disks: the boot device and the system disk of vm.sh, and on a
# virtio SCSI controller the disks the kernel names sda to sde: sda a small
# disk whose partitions 1 and 2 carry the box's system arrays /dev/md0 and
# /dev/md1 (0.90, made at the first boot; the data disks' system
# partitions join them and sync only their small size), sdb to sde the data
# disks (sparse, the system partitions of the layout and 1.25G of data each:
# the smallest data partition a space takes is above 1G).
# The box keeps everything in BUILD32/vm-space/. Exit status 77: no qemu.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
top=$(cd "$here/../.." && pwd)

SB_BUILD=""
SB_ACTION=""
SB_ARGS=()
while (($#)); do
    case "$1" in
    --build) SB_BUILD=$2; shift 2 ;;
    -h | --help) sed -n '2,/^set -euo/p' "$0" | sed -e '$d' -e 's/^# \{0,1\}//'; exit 0 ;;
    image | space-life | shell) SB_ACTION=$1; shift ;;
    sh) SB_ACTION=sh; SB_ARGS=("${@:2}"); shift $# ;;
    check) SB_ACTION=check; SB_ARGS=("${@:2}"); shift $# ;;
    *) echo "space: unknown option $1" >&2; exit 2 ;;
    esac
done
[[ -n "$SB_BUILD" && -x "$SB_BUILD/updater" ]] || { echo "space: --build BUILD32 with a 32-bit updater is required" >&2; exit 2; }
[[ -n "$SB_ACTION" ]] || { echo "space: image, space-life, check NAME or shell" >&2; exit 2; }
if ! command -v qemu-system-i386 >/dev/null; then
    echo "space: skipped: no qemu-system-i386 on this machine (Debian package qemu-system-x86)"
    exit 77
fi
for t in "$SB_BUILD/tools/vemo-space-life" "$SB_BUILD/tools/vemo-space-box"; do
    [[ -x "$t" ]] || { echo "space: no $t (tools/dev build32)" >&2; exit 2; }
done

# vm.sh's functions, for a box of its own in vm-space/.
VM_DIR=$(cd "$SB_BUILD" && pwd)/vm-space
VM_SOURCED=1
# shellcheck source=vm.sh
set -- --build "$SB_BUILD" image
source "$here/vm.sh"

# Debian's storage tools and what they need.
PKGS_USER+=(mdadm:i386 lvm2:i386 dmsetup:i386 libdevmapper1.02.1:i386 libdevmapper-event1.02.1:i386
    libaio1:i386 libudev1:i386 libedit2:i386 libbsd0:i386 libmd0:i386 libsystemd0:i386 libcap2:i386
    libgcrypt20:i386 libgpg-error0:i386 liblz4-1:i386 libzstd1:i386 libtinfo6:i386 libxml2-utils:i386)
# The kernel's md, device mapper and SCSI disks, loaded by the box's
# storage script (module order: what each needs first).
SB_MODULES=(virtio_scsi sd_mod md_mod raid0 raid1 raid456 linear dm_mod dm_snapshot)
SB_DATA_SECTORS=$((9437184 + 16384 + 2621440))
SB_SYS_SECTORS=$((2048 + 131072 + 16384))

# The storage box's additions to the system partition's tree.
storage_sysroot() {
    local dir="$VM/sysroot" m t
    # Debian's mdadm where vm.sh put the stand-in of the simulated box (the
    # box's sfdisk, whose options Debian's has not, stays the stand-in: on a
    # block device it writes the table and has the kernel read it).
    for t in sbin/mdadm; do
        [[ -x "$VM/pkg-user/$t" ]] || die "no $t in Debian's packages"
        rm -f "$dir/$t"
        cp -a "$VM/pkg-user/$t" "$dir/$t"
    done
    install -D -m 0644 "$here/lvm.conf" "$dir/etc/lvm/lvm.conf"
    mkdir -p "$dir/etc/mdadm" "$dir/run/lock/lvm"
    printf 'DEVICE partitions\nHOMEHOST <system>\nAUTO -all\n' >"$dir/etc/mdadm/mdadm.conf"
    install_prog "$BUILD/tools/vemo-space-life" "$dir/usr/vemo/bin/vemo-space-life"
    install_prog "$BUILD/tools/vemo-space-box" "$dir/usr/vemo/bin/vemo-space-box"
    install -D -m 0644 "$top/tests/spaces/space_map.xsd" "$dir/usr/vemo/etc/space_map.xsd"
    install -m 0755 "$here/space-box" "$dir/sbin/vemo-box-space"
    module_order "${SB_MODULES[@]}" >"$dir/etc/vemo-space-modules"
    while read -r m; do
        mkdir -p "$dir/lib/modules/${m%/*}"
        cp "$VM/pkg-kernel/lib/modules/$m" "$dir/lib/modules/$m"
    done <"$dir/etc/vemo-space-modules"
    # A RAID box of five internal disks.
    sed -i -e 's/^maxdisks=.*/maxdisks="5"/' -e 's/^supportraid=.*/supportraid="yes"/' \
        "$dir/etc.defaults/vemoinfo.conf"
    grep -q '^internalportcfg=' "$dir/etc.defaults/vemoinfo.conf" &&
        sed -i -e 's/^internalportcfg=.*/internalportcfg="0x1f"/' -e 's/^esataportcfg=.*/esataportcfg="0x0"/' \
            -e 's/^usbportcfg=.*/usbportcfg="0x0"/' "$dir/etc.defaults/vemoinfo.conf"
    # Nothing the programs it runs need may be missing from the tree.
    local need lib todo=() seen=" "
    for t in sbin/mdadm sbin/lvm sbin/dmsetup usr/bin/xmllint usr/vemo/bin/vemo-space-life; do todo+=("$dir/$t"); done
    while ((${#todo[@]})); do
        t=${todo[0]}
        todo=("${todo[@]:1}")
        for need in $(readelf -d "$t" 2>/dev/null | sed -n 's/.*Shared library: \[\(.*\)\]/\1/p'); do
            [[ "$seen" == *" $need "* ]] && continue
            seen+="$need "
            lib=$(find "$dir/lib" "$dir/usr/lib" -name "$need" -print -quit)
            [[ -n "$lib" ]] || die "${t#"$dir/"} needs $need, which no unpacked package has"
            todo+=("$(readlink -f "$lib")")
        done
    done
}

# The storage box's image: vm.sh's disks with the storage tree, the small
# disk of the system arrays and four data disks.
SB_FORMAT=1
storage_image() {
    local inputs
    fetch_packages
    unpack_group kernel "${PKGS_KERNEL[@]}"
    unpack_group boot "${PKGS_BOOT[@]}"
    unpack_group user "${PKGS_USER[@]}"
    make_flashparts
    inputs=$( (echo "$IMAGE_FORMAT $SB_FORMAT"; cat "$here/vm.sh" "$here/space.sh" "$here/space-box" "$here/lvm.conf" \
        "$here/rd-init" "$here/box-init" "$BUILD/updater" "$BUILD"/tools/standin-* "$BUILD/tools/vemo-space-life" \
        "$BUILD/tools/vemo-space-box" "$top/tests/spaces/space_map.xsd"; ls -l "$VM"/debs
        find "$top/tools/simbox.d/config" "$top/config" -type f -exec cat {} +) | md5sum)
    if [[ -f "$VM/base/stamp" && "$(cat "$VM/base/stamp")" == "$inputs" ]]; then return; fi
    echo "space: making the storage box image in $VM"
    local t0=$SECONDS
    rm -rf "$VM/patch-packages" && mkdir -p "$VM/patch-packages"
    head -c 3000 /dev/urandom >"$VM/patch-packages/PhotoHall.package"
    make_sysroot
    storage_sysroot
    make_patch "$VM/patch"
    make_disks
    install_loader
    rm -rf "$VM/base" && mkdir -p "$VM/base"
    mv "$VM/boot0.img" "$VM/base/boot.img"
    mv "$VM/sys0.img" "$VM/base/sys.img"
    rm -f "$VM"/boot-p2.img "$VM"/sys-p1.img "$VM"/sys-p3.img
    # The system arrays' disk: partition 1 (64M) for /dev/md0, 2 (8M) for
    # /dev/md1, type fd as on a box.
    truncate -s $((SB_SYS_SECTORS * 512)) "$VM/base/sysarr.img"
    printf 'label: dos\nstart=2048, size=131072, type=fd\nstart=133120, size=16384, type=fd\n' |
        sfdisk -q "$VM/base/sysarr.img" >/dev/null
    echo "$inputs" >"$VM/base/stamp"
    echo "space: storage box image made in $((SECONDS - t0)) s"
}

# Fresh disks of the box in DIR: copies of the base, empty data disks.
storage_disks() { # DIR
    local d
    fresh_disks "$1"
    cp --sparse=always "$VM/base/sysarr.img" "$1/sda.img"
    for d in sdb sdc sdd sde; do
        rm -f "$1/$d.img"
        truncate -s $((SB_DATA_SECTORS * 512)) "$1/$d.img"
    done
}

# Starts the box on the disks of DIR with CMD, as vm.sh's start_box, with
# the SCSI disks behind the two virtio disks and the firmware told to boot
# the boot device (else it may take sda, whose MBR has no boot code). Sets
# QPID and CONSOLE.
storage_start() { # DIR CMD
    local dir=$1 cmd=$2 n d i=0 drives=()
    BOOTS=$((BOOTS + 1))
    n=$BOOTS
    : >"$dir/console.$n"
    drives=(-device virtio-scsi-pci,id=scsi0)
    for d in sda sdb sdc sdd sde; do
        drives+=(-drive "file=$dir/$d.img,format=raw,if=none,id=$d,cache=writethrough"
            -device "scsi-hd,bus=scsi0.0,channel=0,scsi-id=$i,lun=0,drive=$d")
        i=$((i + 1))
    done
    qemu-system-i386 -machine pc -accel tcg -m 384 -nographic -no-reboot -nodefaults \
        -serial "file:$dir/console.$n" -fw_cfg "name=opt/vemo/cmd,string=${cmd//,/,,}" \
        -drive "file=$dir/boot.img,format=raw,if=none,id=boot,cache=writethrough" \
        -device virtio-blk-pci,drive=boot,bootindex=0 \
        -drive "file=$dir/sys.img,format=raw,if=none,id=sys,cache=writethrough" \
        -device virtio-blk-pci,drive=sys "${drives[@]}" </dev/null >"$dir/qemu.$n" 2>&1 &
    QPID=$!
    CONSOLE=$dir/console.$n
}

# One boot of the storage box with CMD that must end by itself.
storage_boot() { # DIR CMD LIMIT
    local s=$SECONDS
    storage_start "$1" "$2"
    wait_box "$3"
    LAST_BOOT_SECONDS=$((SECONDS - s))
    started_or_die "$1"
}

# The console's lines that belong to the run (not the kernel's).
run_lines() { # CONSOLE
    tr -d '\r' <"$1" | sed -n '/^vemo-space: run starts/,/^vemo-space: run ends/p' | sed '1d;$d'
}

# A run that passed leaves its console, not its disks: the data disks hold
# gigabytes once the arrays have synced. A failed run keeps them to be looked at.
drop_disks() { # DIR
    rm -f "$1"/*.img
}

storage_image
dir="$VM/run-$SB_ACTION"
[[ "$SB_ACTION" != check ]] || dir+="-${SB_ARGS[0]:-list}"
case "$SB_ACTION" in
image) ;;
shell)
    rm -rf "$dir"
    storage_disks "$dir"
    storage_start "$dir" "space shell"
    echo "space: the box runs (console: $CONSOLE; qemu pid $QPID)"
    wait "$QPID" || true ;;
space-life)
    rm -rf "$dir"
    storage_disks "$dir"
    echo "== virtual storage box: the kernel's md and device mapper, Debian's mdadm $(
        ls "$VM"/debs/mdadm_*.deb | sed 's/.*mdadm_\([^_]*\)_.*/\1/') and lvm2 $(
        ls "$VM"/debs/lvm2_*.deb | sed 's/.*lvm2_\([^_]*\)_.*/\1/'); data disks /dev/sdb to /dev/sde" \
        "($((SB_DATA_SECTORS / 2048))M each)"
    storage_boot "$dir" "space life" 3600
    run_lines "$CONSOLE" | sed 's/^/  /'
    echo "== space life in ${LAST_BOOT_SECONDS} s (boot to power-off)"
    last=$(run_lines "$CONSOLE" | grep -E '^[0-9]+ of [0-9]+ steps where the SDK and the real tools disagree$' | tail -n 1)
    if [[ -z "$last" ]]; then
        echo "space: the space life did not end (see $CONSOLE)" >&2
        tail -n 40 "$CONSOLE" >&2
        exit 1
    fi
    grep -q '^vemo-space: exit 0' <(tr -d '\r' <"$CONSOLE") || exit 1
    [[ "$last" == "0 of "* ]] || exit 1
    drop_disks "$dir" ;;
sh)
    # A shell command in the box, its output on the console.
    rm -rf "$dir"
    storage_disks "$dir"
    storage_boot "$dir" "space sh ${SB_ARGS[*]}" 900
    run_lines "$CONSOLE" ;;
check)
    name=${SB_ARGS[0]:-list}
    rm -rf "$dir"
    storage_disks "$dir"
    # A check may ask for the box to be switched off at a point and booted
    # again from its disks: its lines say "vemo-space: cut" when the harness
    # is to kill qemu, and the next boot gets "check NAME after-cut".
    boots=0 cmd="space check $name"
    while :; do
        boots=$((boots + 1))
        storage_start "$dir" "$cmd"
        t=0 cut=0
        while kill -0 "$QPID" 2>/dev/null; do
            if grep -q '^vemo-space: cut' "$CONSOLE"; then kill -KILL "$QPID" 2>/dev/null; cut=1; break; fi
            sleep 0.2
            t=$((t + 1))
            ((t < 9000)) || { kill -KILL "$QPID" 2>/dev/null; break; }
        done
        wait "$QPID" 2>/dev/null || true
        started_or_die "$dir"
        tr -d '\r' <"$CONSOLE" | sed -n '/^vemo-space: run starts/,/^vemo-space: \(run ends\|cut\)/p' | sed '1d' |
            sed "s/^/  [boot $boots] /"
        ((cut && boots < 3)) || break
        echo "  [boot $boots] power cut"
        cmd="space check $name after-cut"
    done
    grep -q '^vemo-space: exit 0' <(tr -d '\r' <"$CONSOLE") || exit 1
    drop_disks "$dir" ;;
esac
