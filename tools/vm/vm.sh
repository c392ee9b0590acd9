#!/usr/bin/env bash
# The virtual box: a 32-bit x86 machine (qemu-system-i386, no acceleration
# assumed) that boots from its own boot device through the firmware and a
# boot loader, runs the 32-bit updater of build-i386/ on a real i386 kernel
# and is switched off (qemu killed) wherever the harness likes.
#
#   vm.sh --build BUILD32 image
#   vm.sh --build BUILD32 demo [--model usb|flash]
#   vm.sh --build BUILD32 killtest [--model usb|flash] [--sample] [--max N]
#                                  [--points LIST] [--jobs N]
#   vm.sh --build BUILD32 short    (CI: on each model the demo, then one
#                                  power cut in the images' stage and one
#                                  in the staging)
#
# killtest: a traced run (strace in the box, its trace on the second serial
# port) lists every change of the boot medium and of the staged set; then,
# for each, a fresh box runs the update again and qemu is killed (SIGKILL;
# the disks are written through, nothing is synced) right after that
# change, strace holding the next one back; then three points after the
# updater's exit, before the box syncs. After each cut e2fsck -fn looks at
# copies of the box's file systems (journal replayed), then the box boots
# from its disks (firmware, boot loader or boot ROM, kernel, ramdisk): the
# build it came up in (old, new, or none: no whole build), the rerun of the
# updater when it came up old, and one more boot that must come up new.
# --sample (or --max N) takes N points (8) spread over both kinds; --points
# takes those numbers of the table.
#
# Everything it makes is kept in BUILD32/vm/ (Debian's i386 packages, the
# box trees, the disks with the boot loader installed): only what changed is
# made again. Nothing outside that folder is touched; no mount is needed.
#
# The box (USB model):
#   boot device (virtio disk 0, the box's /dev/vemoboot): an MBR with
#     Debian's syslinux boot code, partition 2 (/dev/vemoboot2) an ext2 file
#     system with extlinux, zImage (Debian's i386 kernel), rd.bin (the
#     build's ramdisk, tools/vm/rd-init), vendor and checksum.vemo
#   system disk (virtio disk 1, the box's /dev/hda and /dev/sda):
#     partition 1 the system partition (ext4: Debian's i386 busybox, tar,
#     xz, e2fsprogs, strace and libraries, the updater, the stand-in tools,
#     the configuration of the old build, tools/vm/box-init as /sbin/init),
#     2 swap (unused), 3 the volume /volume1 (ext4) with the patch in
#     /volume1/upd@te
# The flash model: virtio disk 0 is the flash (make_flash: RedBoot, zImage,
# rd.gz, vendor, RedBoot Config and the FIS directory in its last 64K
# block), which the ramdisk makes the MTD master with block2mtd and
# partitions from the FIS directory with the kernel's BLKPG (the box's
# /dev/mtd0 ... /dev/mtd5); the boot stage is a boot ROM on this side
# (boot_rom) that loads the kernel and ramdisk from their FIS entries on the
# flash as it lies on its disk; the system disk is the USB model's.
# The console is the first serial port; the updater's trace, when asked
# for, goes to the second one.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
top=$(cd "$here/../.." && pwd)

BUILD=""
MODEL=usb
MODELS="usb flash"  # the short form's; --model names one
SAMPLE=0
MAX=0
ONLY=""
SHORT=0
JOBS=1
OLD=3700
NEW=3800
ACTION=""
while (($#)); do
    case "$1" in
    --build) BUILD=$2; shift 2 ;;
    --model) MODEL=$2; MODELS=$2; shift 2 ;;
    --sample) SAMPLE=1; shift ;;
    --max) MAX=$2; shift 2 ;;
    --points) ONLY=$2; shift 2 ;;
    --jobs) JOBS=$2; shift 2 ;;
    -h | --help) sed -n '2,/^set -euo/p' "$0" | sed -e '$d' -e 's/^# \{0,1\}//'; exit 0 ;;
    image | demo | killtest | short) ACTION=$1; shift ;;
    *) echo "vm: unknown option $1" >&2; exit 2 ;;
    esac
done
[[ -n "$BUILD" && -x "$BUILD/updater" ]] || { echo "vm: --build BUILD32 with a 32-bit updater is required" >&2; exit 2; }
[[ -n "$ACTION" ]] || { echo "vm: image, demo or killtest" >&2; exit 2; }
[[ "$MODEL" == usb || "$MODEL" == flash ]] || { echo "vm: --model usb|flash" >&2; exit 2; }
[[ "$MAX" =~ ^[0-9]+$ && "$JOBS" =~ ^[1-9][0-9]*$ && "$ONLY" =~ ^([0-9]+(,[0-9]+)*)?$ ]] ||
    { echo "vm: numbers expected" >&2; exit 2; }
BUILD=$(cd "$BUILD" && pwd)
# VM_DIR: another box kept apart (tools/vm/space.sh's storage box).
VM=${VM_DIR:-$BUILD/vm}
mkdir -p "$VM"

die() { echo "vm: $*" >&2; exit 125; }
command -v qemu-system-i386 >/dev/null || die "no qemu-system-i386 (Debian package qemu-system-x86: tools/dev deps)"
for t in mke2fs sfdisk cpio gzip xz; do command -v $t >/dev/null || die "no $t on this machine (tools/dev deps)"; done

# ---------------------------------------------------------------- packages
# Debian's i386 packages of the box, unpacked (dpkg -x) into one tree.
KVER=6.1.0-58-686
# The guest kernel's command line (both models, the installer's boot too).
# slub_debug=F keeps the kernel's slab allocator off its lockless path,
# which meets a fault of this qemu's TCG (7.2): the flags of a cmpxchg8b
# are computed from a stale flags state when its translated block began
# right after an IRET or a POPF and an add and a load come before it, so
# that the EFLAGS pushed at the next interrupt hold a pointer (TF, NT, DF
# set). The allocator's fast path (this_cpu_cmpxchg_double, a cmpxchg8b on
# 32-bit) is such a block, entered after an interrupt under I/O load: a
# single-step trap, a double fault from an IRET with NT set, or a slab list
# overwritten, in the ramdisk's first ext4 mount. With a debug flag on every
# cache the allocator takes its locked path, interrupts off, without
# cmpxchg8b (F: its consistency checks only; no poisoning, no red zones).
KERNEL_CMDLINE="console=ttyS0,115200 quiet panic=-1 slub_debug=F"
PKGS_KERNEL=(linux-image-$KVER:i386)
PKGS_BOOT=(extlinux:i386 syslinux-common)
PKGS_USER=(busybox-static:i386 libc6:i386 libgcc-s1:i386 libstdc++6:i386 libicu72:i386 libxml2:i386
    liblzma5:i386 zlib1g:i386 libsqlite3-0:i386 libdb5.3:i386 libfdisk1:i386 libblkid1:i386 libuuid1:i386
    libssl3:i386 libcrypt1:i386 libacl1:i386 libselinux1:i386 libpcre2-8-0:i386 tar:i386 xz-utils:i386
    gzip:i386 diffutils:i386 e2fsprogs:i386 libext2fs2:i386 libcom-err2:i386 libss2:i386 strace:i386)

fetch_packages() {
    local want=("${PKGS_KERNEL[@]}" "${PKGS_BOOT[@]}" "${PKGS_USER[@]}") p missing=()
    mkdir -p "$VM/debs"
    for p in "${want[@]}"; do
        compgen -G "$VM/debs/${p%%:*}_*.deb" >/dev/null || missing+=("$p")
    done
    if ((${#missing[@]})); then
        echo "vm: fetching ${#missing[@]} Debian packages"
        (cd "$VM/debs" && apt-get download "${missing[@]}" >/dev/null 2>&1) ||
            (cd "$VM/debs" && apt-get update >/dev/null && apt-get download "${missing[@]}" >/dev/null) ||
            die "apt-get download failed (is the i386 architecture added? tools/dev deps)"
    fi
}

# One tree per group of packages (kernel, boot loader, userland).
unpack_group() { # NAME PACKAGE...
    local name=$1 p stamp="$VM/pkg-$1.stamp" list=""
    shift
    for p in "$@"; do list+=$(ls "$VM"/debs/"${p%%:*}"_*.deb)$'\n'; done
    if [[ -f "$stamp" && "$(cat "$stamp")" == "$list" ]]; then return; fi
    rm -rf "$VM/pkg-$name"
    mkdir -p "$VM/pkg-$name"
    while IFS= read -r p; do [[ -n "$p" ]] && dpkg -x "$p" "$VM/pkg-$name"; done <<<"$list"
    printf '%s' "$list" >"$stamp"
}

# ---------------------------------------------------------------- modules
# The modules a ramdisk loads, with what they need first, as paths under
# lib/modules (insmod order).
module_order() { # MODULE...
    local mods="$VM/pkg-kernel/lib/modules/$KVER" seen=" " out=()
    add() {
        local m=$1 f dep
        [[ "$seen" == *" $m "* ]] && return
        seen+="$m "
        f=$(find "$mods/kernel" -name "$m.ko" -print -quit)
        [[ -n "$f" ]] || { f=$(find "$mods/kernel" -name "${m//_/-}.ko" -print -quit); }
        [[ -n "$f" ]] || die "no module $m in $KVER"
        dep=$(tr '\0' '\n' <"$f" | sed -n 's/^depends=//p')
        for d in ${dep//,/ }; do add "$d"; done
        out+=("${f#"$VM/pkg-kernel/lib/modules/"}")
    }
    for m in "$@"; do add "$m"; done
    printf '%s\n' "${out[@]}"
}
RD_MODULES=(virtio_pci virtio_blk crc32c_generic ext4 qemu_fw_cfg block2mtd)

# ---------------------------------------------------------------- images
# The ramdisk of a build: busybox, the modules, rd-init and its settings.
make_ramdisk() { # BUILD OUT
    local build=$1 out=$2 dir="$VM/rd-$1" m
    rm -rf "$dir"
    mkdir -p "$dir"/{bin,sbin,etc,proc,sys,dev,root,volume,lib/modules}
    cp "$VM/pkg-user/bin/busybox" "$dir/bin/busybox"
    cp "$VM/flashparts" "$dir/bin/flashparts"
    for a in sh mount umount insmod sleep sed head cat cp rm mkdir tar stat sync poweroff switch_root uname gzip; do
        ln -sf busybox "$dir/bin/$a"
    done
    module_order "${RD_MODULES[@]}" >"$dir/etc/modules.order"
    while read -r m; do
        mkdir -p "$dir/lib/modules/${m%/*}"
        cp "$VM/pkg-kernel/lib/modules/$m" "$dir/lib/modules/$m"
    done <"$dir/etc/modules.order"
    install -m 0755 "$here/rd-init" "$dir/init"
    {
        echo "RD_BUILD=$build"
        printf 'RD_PACKAGES="'
        for m in "$VM/patch-packages"/*; do printf '%s:%s ' "${m##*/}" "$(stat -c %s "$m")"; done
        echo '"'
        echo "RD_INDEX=indexdb/index.db"
    } >"$dir/etc/rd.conf"
    (cd "$dir" && find . | LC_ALL=C sort | cpio -o -H newc --quiet -R 0:0) | gzip -9 >"$out"
}

# The kernel of a build: Debian's image with the build's name behind it
# (the boot loader loads the whole file; the kernel ignores what follows).
make_kernel() { # BUILD OUT
    { cat "$VM/pkg-kernel/boot/vmlinuz-$KVER"; printf '\nVOS zImage build %s\n' "$1"; } >"$2"
}

write_version() { # FILE BUILD [extract package indexdb unique]
    {
        [[ $# -gt 2 ]] && printf 'unique="%s"\n' "$6"
        printf 'majorversion="4"\nminorversion="2"\nbuildphase="0"\nbuildnumber="%s"\n' "$2"
        if [[ $# -gt 2 ]]; then
            printf 'extractsize="%s"\npackageextractsize="%s"\nindexdbextractsize="%s"\n' "$3" "$4" "$5"
        fi
    } >"$1"
}

# The checksum.vemo lines of files in DIR (as box.sh writes them, with the
# 32-bit stand-in of the vendor's checksum tool).
checksum_list() { # DIR NAME...
    local dir=$1 name f size ck pos off n sum b tsize=0 tpos=0 tsum=0
    shift
    for name in "$@"; do
        f="$dir/$name"
        size=$(stat -c %s "$f")
        read -r ck _ < <(run32 "$BUILD/tools/standin-cksum" -o 3 "$f")
        off=$((size / 2))
        pos=$((off + size))
        if ((off + 3 >= size)); then off=$((size - 4)); fi
        sum=0
        n=4
        for b in $(od -An -tu1 -j "$off" -N "$n" "$f"); do sum=$((sum + b)); done
        printf '%s %s %s %s %s\n' "$ck" "$size" "$name" "$pos" "$sum"
        tsize=$((tsize + size)) tpos=$((tpos + pos)) tsum=$((tsum + sum))
    done
    printf '#Vemocksum %s %s %s\n' "$tsize" "$tpos" "$tsum"
}
# The box's programs without their debugging sections (the box has no room
# for them, and every byte of the patch is copied in the emulated machine).
install_prog() { # SRC DST
    mkdir -p "${2%/*}"
    rm -f "$2"
    strip --strip-debug -o "$2" "$1"
    chmod 0755 "$2"
}
# An i386 program of the build or of the packages, here: natively where the
# kernel runs them, else under qemu-user.
run32() {
    if [[ -z "${RUN32:-}" ]]; then
        RUN32=native
        "$VM/pkg-user/bin/busybox" true 2>/dev/null || RUN32=qemu-i386
    fi
    if [[ "$RUN32" == native ]]; then "$@"; else qemu-i386 "$@"; fi
}

# The configuration trees of a build laid into DIR (as config.sh lays them
# over / on the simulated box).
lay_config() { # BUILD DIR
    local build=$1 dir=$2 tree rel src dst zone
    here_saved=$here
    # shellcheck source=/dev/null
    here=$top/tools/simbox.d source "$top/tools/simbox.d/config.sh"
    here=$here_saved
    while read -r tree; do
        tar -C "$tree" --exclude='*.absent' --exclude='*.tzfile' --exclude='*.records' --exclude='*.sql' -cf - . |
            tar -C "$dir" --no-same-owner --no-overwrite-dir -xf -
        while IFS= read -r rel; do
            src=$tree/$rel
            dst=$dir/$rel
            case "$rel" in
            *.absent) rm -rf "${dst%.absent}" ;;
            *.tzfile)
                zone=$(head -n1 "$src")
                install -D -m 0644 "/usr/share/zoneinfo/$zone" "${dst%.tzfile}"
                ;;
            *.records)
                mkdir -p "${dst%/*}"
                perl "$top/tools/simbox.d/boxhelper.pl" oldlog "$src" "${dst%.records}"
                ;;
            *.sql)
                mkdir -p "${dst%/*}"
                rm -f "${dst%.sql}"
                sqlite3 "${dst%.sql}" <"$src"
                ;;
            esac
        done < <(cd "$tree" && find . -type f \( -name '*.absent' -o -name '*.tzfile' -o -name '*.records' -o -name '*.sql' \) -printf '%P\n' | LC_ALL=C sort)
    done < <(box_config_trees "$build")
    for rel in "${BOX_CONFIG_PRIVATE[@]}"; do
        if [[ -f "$dir$rel" ]]; then chmod 0600 "$dir$rel"; fi
    done
}

# The system partition's tree: the userland, the box's programs and the
# configuration of the old build.
make_sysroot() {
    local dir="$VM/sysroot" a
    rm -rf "$dir"
    mkdir -p "$dir"
    cp -a "$VM/pkg-user/." "$dir/"
    rm -rf "$dir/usr/share/doc" "$dir/usr/share/man" "$dir/usr/share/locale" "$dir/usr/share/info"
    mkdir -p "$dir"/{proc,sys,dev,tmp,run,volume1,initrd,var/log,root,etc.defaults,usr/vemo/bin,usr/vemo/etc}
    # Busybox gives every command the packages do not.
    for a in $(run32 "$dir/bin/busybox" --list-full); do
        if [[ ! -e "$dir/$a" && ! -L "$dir/$a" ]]; then
            mkdir -p "$dir/${a%/*}"
            ln -s /bin/busybox "$dir/$a"
        fi
    done
    ln -sf /bin/busybox "$dir/bin/sh"
    rm -rf "$dir/var/run" && ln -s /run "$dir/var/run"
    install -m 0755 "$here/box-init" "$dir/sbin/init"
    # The stand-ins of the vendor tools (as box.sh installs them).
    local pair name path
    for pair in cksum:/usr/bin/cksum sfdisk:/sbin/sfdisk mdadm:/sbin/mdadm vemoacltool:/usr/vemo/bin/vemoacltool; do
        name=${pair%%:*} path=${pair#*:}
        [[ -x "$BUILD/tools/standin-$name" ]] || die "no $BUILD/tools/standin-$name (tools/dev build32)"
        install_prog "$BUILD/tools/standin-$name" "$dir$path"
    done
    install_prog "$BUILD/updater" "$dir/usr/vemo/bin/updater"
    lay_config "$OLD" "$dir"
    cp -r "$top/config/." "$dir/"
    write_version "$dir/etc.defaults/VERSION" "$OLD"
    printf 'unique="vemo_x86_ds"\nmaxdisks="4"\nsupportraid="no"\n' >>"$dir/etc.defaults/vemoinfo.conf"
    printf 'root:x:0:0:root:/root:/bin/sh\n' >>"$dir/etc/passwd"
    # The configuration as the old build has it, to count what the
    # migration changed.
    (cd "$dir" && find etc usr/vemo/etc -type f ! -name vemo-config.md5 -print0 2>/dev/null | LC_ALL=C sort -z |
        xargs -0 md5sum) >"$dir/etc/vemo-config.md5"
}

# The patch of build NEW in DIR (as box.sh makes it): the images, the new
# root (what the ramdisk lays over the system partition), the packages, the
# index database, VERSION and the updater.
make_patch() { # DIR
    local p=$1 tree="$VM/newroot" extract package
    rm -rf "$p" "$tree"
    mkdir -p "$p" "$tree"/{etc.defaults,bin,usr/vemo/bin,lib/modules,sbin}
    make_kernel "$NEW" "$p/zImage"
    make_ramdisk "$NEW" "$p/rd.bin"
    printf 'vendor data of build %s\n' "$NEW" >"$p/vendor"
    checksum_list "$p" zImage rd.bin vendor >"$p/checksum.vemo"
    write_version "$tree/etc.defaults/VERSION" "$NEW"
    printf '#!/bin/sh\necho "VOS build %s"\n' "$NEW" >"$tree/bin/vos-release"
    chmod 0755 "$tree/bin/vos-release"
    install_prog "$BUILD/updater" "$tree/usr/vemo/bin/updater"
    printf 'spacetool of build %s\n' "$NEW" >"$tree/usr/vemo/bin/spacetool"
    printf 'dm-mod of build %s\n' "$NEW" >"$tree/lib/modules/dm-mod.ko"
    install -m 0755 "$here/box-init" "$tree/sbin/init"
    tar -C "$tree" --owner=0 --group=0 -cf "$VM/hda1.tar" etc.defaults bin sbin usr lib
    extract=$((($(stat -c %s "$VM/hda1.tar") + 1023) / 1024))
    xz -c -1 "$VM/hda1.tar" >"$p/hda1.tgz"
    mkdir -p "$p/packages"
    cp "$VM/patch-packages"/* "$p/packages/"
    package=$(du -sk "$p/packages" | cut -f1)
    rm -rf "$VM/indexdb" && mkdir -p "$VM/indexdb"
    printf 'index of build %s\n' "$NEW" >"$VM/indexdb/index.db"
    tar -C "$VM" --owner=0 --group=0 -czf "$p/indexdb.tgz" indexdb
    write_version "$p/VERSION" "$NEW" "$extract" "$package" 64 vemo_x86_ds
    install_prog "$BUILD/updater" "$p/updater"
}

# A disk image of partitions made from trees (mke2fs -d: no mount).
part_image() { # OUT TYPE SIZE-MB TREE
    rm -f "$1"
    mke2fs -q -F -t "$2" -d "$4" -L "vm-${1##*/}" "$1" "$3M" >/dev/null
}

# The disks, before the boot loader is installed.
make_disks() {
    local bt="$VM/boottree" vol="$VM/voltree"
    rm -rf "$bt" "$vol"
    mkdir -p "$bt" "$vol"
    make_kernel "$OLD" "$bt/zImage"
    make_ramdisk "$OLD" "$bt/rd.bin"
    printf 'vendor data of build %s\n' "$OLD" >"$bt/vendor"
    checksum_list "$bt" zImage rd.bin vendor >"$bt/checksum.vemo"
    cat >"$bt/extlinux.conf" <<CONF
DEFAULT box
PROMPT 0
TIMEOUT 0
LABEL box
  KERNEL zImage
  INITRD rd.bin
  APPEND $KERNEL_CMDLINE
CONF
    part_image "$VM/boot-p2.img" ext2 48 "$bt"
    # The boot device: partition 1 left empty, 2 the boot partition.
    rm -f "$VM/boot0.img"
    truncate -s 64M "$VM/boot0.img"
    printf 'label: dos\nstart=2048, size=14336, type=83\nstart=16384, size=98304, type=83, bootable\n' |
        sfdisk -q "$VM/boot0.img" >/dev/null
    dd if="$VM/pkg-boot/usr/lib/syslinux/mbr/mbr.bin" of="$VM/boot0.img" bs=440 count=1 conv=notrunc status=none
    dd if="$VM/boot-p2.img" of="$VM/boot0.img" bs=1M seek=8 conv=notrunc,sparse status=none

    # The system disk: system partition, swap, volume (with the patch and
    # the shares of the configuration).
    part_image "$VM/sys-p1.img" ext4 160 "$VM/sysroot"
    mkdir -p "$vol/upd@te"
    cp -a "$VM/patch/." "$vol/upd@te/"
    if [[ -d "$VM/sysroot/volume1" ]]; then cp -a "$VM/sysroot/volume1/." "$vol/"; fi
    part_image "$VM/sys-p3.img" ext4 192 "$vol"
    rm -f "$VM/sys0.img"
    truncate -s 400M "$VM/sys0.img"
    printf 'label: dos\nstart=2048, size=327680, type=83\nstart=329728, size=16384, type=82\nstart=346112, size=393216, type=83\n' |
        sfdisk -q "$VM/sys0.img" >/dev/null
    dd if="$VM/sys-p1.img" of="$VM/sys0.img" bs=1M seek=$((2048 * 512)) oflag=seek_bytes conv=notrunc,sparse status=none
    dd if="$VM/sys-p3.img" of="$VM/sys0.img" bs=1M seek=$((346112 * 512)) oflag=seek_bytes conv=notrunc,sparse status=none
}

# extlinux is installed from inside the machine, where the kernel names the
# boot partition: a ramdisk of busybox, extlinux and its libraries.
install_loader() {
    local dir="$VM/inst" m
    rm -rf "$dir"
    mkdir -p "$dir"/{bin,proc,sys,dev,mnt,lib/modules}
    cp "$VM/pkg-user/bin/busybox" "$dir/bin/"
    for a in sh mount umount insmod sleep sync poweroff; do ln -sf busybox "$dir/bin/$a"; done
    cp -a "$VM/pkg-user/lib/." "$dir/lib/"
    cp "$VM/pkg-boot/usr/bin/extlinux" "$dir/bin/"
    module_order "${RD_MODULES[@]}" >"$dir/modules.order"
    while read -r m; do
        mkdir -p "$dir/lib/modules/${m%/*}"
        cp "$VM/pkg-kernel/lib/modules/$m" "$dir/lib/modules/$m"
    done <"$dir/modules.order"
    cat >"$dir/init" <<'INIT'
#!/bin/sh
mount -t proc proc /proc; mount -t sysfs sysfs /sys; mount -t devtmpfs devtmpfs /dev
while read -r m; do insmod "/lib/modules/$m" 2>/dev/null; done </modules.order
n=0; while [ ! -b /dev/vda2 ] && [ $n -lt 100 ]; do sleep 0.1; n=$((n + 1)); done
mount -t ext2 /dev/vda2 /mnt && extlinux --install /mnt && echo "vemo-install: extlinux installed"
umount /mnt; sync; poweroff -f
INIT
    chmod 0755 "$dir/init"
    (cd "$dir" && find . | LC_ALL=C sort | cpio -o -H newc --quiet -R 0:0) | gzip -1 >"$VM/inst.cpio.gz"
    qemu-system-i386 -machine pc -accel tcg -m 256 -nographic -no-reboot -nodefaults -serial "file:$VM/inst.log" \
        -kernel "$VM/pkg-kernel/boot/vmlinuz-$KVER" -initrd "$VM/inst.cpio.gz" -append "$KERNEL_CMDLINE" \
        -drive "file=$VM/boot0.img,format=raw,if=virtio,cache=writethrough" </dev/null >/dev/null 2>"$VM/inst.err" ||
        die "qemu cannot start: $(head -c 400 "$VM/inst.err")"
    grep -q 'vemo-install: extlinux installed' "$VM/inst.log" || die "extlinux was not installed (see $VM/inst.log)"
}

# The flash of the flash model (FLASH, a disk that block2mtd makes the MTD
# master): six partitions of 64K erase blocks one after the other, each
# image followed by erased bytes (0xFF), and the FIS directory in the last
# block, one 256-byte record a partition (name, flash base, memory base,
# size, entry point, data length; little-endian), ended by 0xFF:
#   RedBoot (the boot loader's place: the harness's boot ROM plays it),
#   zImage and rd.gz (the images of the boot tree with 8 blocks to spare),
#   vendor, RedBoot Config, FIS Directory (one block each).
FLASH_BLOCK=65536
make_flash() { # OUT BOOT-TREE
    local out=$1 bt=$2
    printf 'RedBoot of build %s\n' "$OLD" >"$VM/flash-redboot"
    printf 'fis load zImage\nfis load rd.gz\nexec -c "%s vemo_flash"\n' "$KERNEL_CMDLINE" >"$VM/flash-config"
    perl -e '
        my ($out, $block, @spec) = @ARGV;
        my (@parts, $start);
        $start = 0;
        while (@spec) {
            my ($name, $file, $spare) = splice(@spec, 0, 3);
            my $data = "";
            if ($file ne "-") { open(my $f, "<", $file) or die "$file: $!\n"; binmode($f); local $/; $data = <$f>; }
            my $blocks = int((length($data) + $block - 1) / $block) + $spare;
            $blocks = 1 if $blocks < 1;
            push @parts, [$name, $start, $blocks * $block, $data];
            $start += $blocks * $block;
        }
        my $flash = "\xFF" x $start;
        my $dir = "";
        for my $p (@parts) {
            my ($name, $base, $size, $data) = @$p;
            substr($flash, $base, length($data), $data);
            $dir .= pack("a16 V V V V V", $name, $base, $base, $size, 0, length($data)) . ("\0" x 220);
        }
        $dir .= "\xFF" x 256;
        substr($flash, $parts[-1][1], length($dir), $dir);
        open(my $o, ">", $out) or die "$out: $!\n";
        binmode($o);
        print $o $flash;
    ' "$out" "$FLASH_BLOCK" RedBoot "$VM/flash-redboot" 1 zImage "$bt/zImage" 8 rd.gz "$bt/rd.bin" 8 \
        vendor "$bt/vendor" 0 "RedBoot Config" "$VM/flash-config" 0 "FIS Directory" - 0
}

# The flash model's boot stage, a boot ROM on this side: reads the FIS
# directory in the last erase block of the flash as it lies on its disk and
# takes zImage and rd.gz (their data lengths from their flash bases) for
# the machine's kernel and ramdisk, as RedBoot's script on RedBoot Config
# does. Fails with the reason when the directory or an entry is unusable.
boot_rom() { # FLASH KERNEL-OUT INITRD-OUT
    perl -e '
        my ($flash, $kout, $iout) = @ARGV;
        my $block = '"$FLASH_BLOCK"';
        open(my $f, "<", $flash) or die "$flash: $!\n";
        binmode($f);
        my $size = -s $f;
        seek($f, $size - $block, 0);
        read($f, my $dir, $block) == $block or die "no directory block\n";
        my %rec;
        for (my $o = 0; $o + 256 <= $block; $o += 256) {
            my $r = substr($dir, $o, 256);
            last if substr($r, 0, 1) eq "\xFF";
            my ($n, $b, undef, $s, undef, $l) = unpack("Z16 V V V V V", $r);
            $rec{$n} = [$b, $s, $l];
        }
        %rec or die "no FIS directory\n";
        for my $want (["zImage", $kout], ["rd.gz", $iout]) {
            my $e = $rec{$want->[0]} or die "no FIS entry $want->[0]\n";
            my ($b, $s, $l) = @$e;
            die "FIS entry $want->[0] outside the flash\n" if $l == 0 || $l > $s || $b + $s > $size;
            seek($f, $b, 0);
            read($f, my $img, $l) == $l or die "$want->[0] unreadable\n";
            open(my $o, ">", $want->[1]) or die "$want->[1]: $!\n";
            binmode($o);
            print $o $img;
            printf("vemo-rom: %s %d bytes at 0x%08x\n", $want->[0], $l, $b);
        }
    ' "$1" "$2" "$3"
}

# The flash's partition helper of the ramdisk (tools/vm/flashparts.c), a
# static i386 program.
make_flashparts() {
    [[ "$VM/flashparts" -nt "$here/flashparts.c" ]] && return
    gcc -m32 -static -O2 -Wall -o "$VM/flashparts" "$here/flashparts.c" ||
        die "cannot build flashparts (gcc -m32: tools/dev deps)"
    strip "$VM/flashparts"
}

# The whole box of both models, made again when an input changed
# (IMAGE_FORMAT: the way this file makes it).
IMAGE_FORMAT=3
image() {
    local inputs sum
    fetch_packages
    unpack_group kernel "${PKGS_KERNEL[@]}"
    unpack_group boot "${PKGS_BOOT[@]}"
    unpack_group user "${PKGS_USER[@]}"
    make_flashparts
    inputs=$( (echo "$IMAGE_FORMAT"; cat "$here/rd-init" "$here/box-init" "$here/flashparts.c" "$BUILD/updater" "$BUILD"/tools/standin-*; ls -l "$VM"/debs; find "$top/tools/simbox.d/config" "$top/config" -type f -exec cat {} +) | md5sum)
    if [[ -f "$VM/base/stamp" && "$(cat "$VM/base/stamp")" == "$inputs" && -f "$VM/base-flash/stamp" &&
        "$(cat "$VM/base-flash/stamp")" == "$inputs" ]]; then return; fi
    echo "vm: making the box image in $VM"
    local t0=$SECONDS
    rm -rf "$VM/patch-packages" && mkdir -p "$VM/patch-packages"
    head -c 300000 /dev/urandom >"$VM/patch-packages/PhotoHall.package"
    head -c 100000 /dev/urandom >"$VM/patch-packages/AudioHall.package"
    make_sysroot
    [[ -z "${VM_TIMES:-}" ]] || echo "vm: make_sysroot done at $((SECONDS - t0)) s"
    make_patch "$VM/patch"
    [[ -z "${VM_TIMES:-}" ]] || echo "vm: make_patch done at $((SECONDS - t0)) s"
    make_disks
    [[ -z "${VM_TIMES:-}" ]] || echo "vm: make_disks done at $((SECONDS - t0)) s"
    install_loader
    [[ -z "${VM_TIMES:-}" ]] || echo "vm: install_loader done at $((SECONDS - t0)) s"
    rm -rf "$VM/base" "$VM/base-flash" && mkdir -p "$VM/base" "$VM/base-flash"
    make_flash "$VM/base-flash/flash.img" "$VM/boottree"
    cp --sparse=always "$VM/sys0.img" "$VM/base-flash/sys.img"
    mv "$VM/boot0.img" "$VM/base/boot.img"
    mv "$VM/sys0.img" "$VM/base/sys.img"
    rm -f "$VM"/boot-p2.img "$VM"/sys-p1.img "$VM"/sys-p3.img
    echo "$inputs" >"$VM/base/stamp"
    echo "$inputs" >"$VM/base-flash/stamp"
    echo "vm: box image made in $((SECONDS - t0)) s"
}

# ---------------------------------------------------------------- running
# Starts the box on the disks of DIR with the command CMD; the console goes
# to DIR/console.N, the second serial port to DIR/trace.N (a FIFO when
# TRACE_FIFO=1). Sets QPID.
BOOTS=0
start_box() { # DIR CMD
    local dir=$1 cmd=$2 n
    BOOTS=$((BOOTS + 1))
    n=$BOOTS
    : >"$dir/console.$n"
    CONSOLE=$dir/console.$n
    local trace="file:$dir/trace.$n" boot=()
    if [[ "${TRACE_FIFO:-0}" == 1 ]]; then rm -f "$dir/trace.fifo"; mkfifo "$dir/trace.fifo"; trace="file:$dir/trace.fifo"; fi
    if [[ "$MODEL" == flash ]]; then
        local why
        if ! why=$(boot_rom "$dir/flash.img" "$dir/rom-kernel" "$dir/rom-initrd" 2>&1); then
            printf '%s\nvemo-rom: boot failed: %s\n' "$why" "${why##*$'\n'}" >"$CONSOLE"
            # No machine: the trace's reader and the waits see one that ended.
            [[ "${TRACE_FIFO:-0}" == 1 ]] && : >"$dir/trace.fifo" &
            true &
            QPID=$!
            return
        fi
        printf '%s\n' "$why" >"$CONSOLE"
        boot=(-kernel "$dir/rom-kernel" -initrd "$dir/rom-initrd" -append "$KERNEL_CMDLINE vemo_flash"
            -drive "file=$dir/flash.img,format=raw,if=virtio,cache=writethrough")
    else
        boot=(-drive "file=$dir/boot.img,format=raw,if=virtio,cache=writethrough")
    fi
    qemu-system-i386 -machine pc -accel tcg -m 384 -nographic -no-reboot -nodefaults \
        -chardev "file,id=console,path=$dir/console.$n,append=on" -serial chardev:console -serial "$trace" \
        -fw_cfg "name=opt/vemo/cmd,string=${cmd//,/,,}" "${boot[@]}" \
        -drive "file=$dir/sys.img,format=raw,if=virtio,cache=writethrough" \
        </dev/null >"$dir/qemu.$n" 2>&1 &
    QPID=$!
}

# Waits for the box to end (at most SECONDS); kills it when it does not.
wait_box() { # SECONDS
    local limit=$1 t=0 failed=0
    while kill -0 "$QPID" 2>/dev/null; do
        sleep 0.2
        t=$((t + 1))
        if ((t > limit * 5)); then kill -KILL "$QPID" 2>/dev/null; break; fi
        # The ramdisk powers off right after it says a boot failed; a
        # machine still running 15 s later has a kernel that cannot.
        if ((t % 25 == 0)) && [[ -n "${CONSOLE:-}" ]] && grep -a -q 'boot failed: ' "$CONSOLE" 2>/dev/null; then
            failed=$((failed + 1))
            ((failed > 3)) && { kill -KILL "$QPID" 2>/dev/null; break; }
        fi
    done
    wait "$QPID" 2>/dev/null || true
}

# A machine that never reached its firmware: qemu could not start.
started_or_die() { # DIR
    grep -qv '^vemo-rom:' "$CONSOLE" && return 0
    grep -q '^vemo-rom: boot failed' "$CONSOLE" && die "the boot ROM found no images: $(tail -n 1 "$CONSOLE")"
    die "qemu-system-i386 cannot start: $(tr '\n' ' ' <"$1/qemu.$BOOTS" | head -c 600)"
}

# The build that booted, from the console: the ramdisk's "booted: build N".
booted_build() { sed -n 's/^booted: build \([0-9]*\).*/\1/p' "$1" | tail -n 1; }
word_of() { # BUILD -> old/new/none
    case "$1" in
    "$OLD") echo old ;;
    "$NEW") echo new ;;
    *) echo none ;;
    esac
}

# The model's part of the names of what runs keep (none for USB).
sfx() { [[ "$MODEL" == flash ]] && echo -flash || true; }
# The kill test's folder (the short form's its own).
kt_dir() { echo "$VM/kt$(sfx)$( ((SHORT)) && echo -short)"; }

fresh_disks() { # DIR
    mkdir -p "$1"
    if [[ "$MODEL" == flash ]]; then
        cp --sparse=always "$VM/base-flash/flash.img" "$1/flash.img"
        cp --sparse=always "$VM/base-flash/sys.img" "$1/sys.img"
    else
        cp --sparse=always "$VM/base/boot.img" "$1/boot.img"
        cp --sparse=always "$VM/base/sys.img" "$1/sys.img"
    fi
}

# A boot with CMD that must end by itself; prints the console's lines for
# the harness.
# A boot that the guest's own kernel did not survive (a panic, a double
# fault, a task hung in the kernel; not a boot that the ramdisk refused, and
# seen also in boots after a clean power-off, in the emulated 32-bit
# kernel's own memory allocator) is made once more over the same disks.
# BOOT_NOTE says so, and the kill test's line shows it.
guest_failed() { # CONSOLE
    # (A kernel that finds no ramdisk, "Unable to mount root fs", had a
    # broken image handed to it: that is the medium, not the guest. A mount
    # of the system partition that the kernel itself ended, "Killed" after
    # its oops, is the guest's.)
    ! grep -a -q '^booted: build' "$1" && ! grep -a -q 'Unable to mount root fs' "$1" || return 1
    if grep -a -q 'boot failed: ' "$1"; then
        grep -a -q 'boot failed: cannot mount the system partition' "$1" &&
            grep -a -q -E '^Killed|Oops: |BUG: |PANIC: ' "$1"
        return
    fi
    grep -a -q -E 'Kernel panic|PANIC: |blocked for more than [0-9]* seconds' "$1"
}
boot_and_wait() { # DIR CMD LIMIT
    local s=$SECONDS why
    BOOT_NOTE=""
    start_box "$1" "$2"
    wait_box "$3"
    if guest_failed "$CONSOLE"; then
        why=$(grep -a -m1 -o -E 'Kernel panic.*|PANIC: .*|Oops: .*|BUG: .*|^Killed|task [^ ]* blocked for more than [0-9]* seconds' "$CONSOLE" | tr -d '\r')
        BOOT_NOTE="guest kernel: ${why:0:40}; booted again"
        echo "vm: the guest's kernel failed in boot $BOOTS ($why); booting again" >&2
        start_box "$1" "$2"
        wait_box "$3"
    fi
    LAST_BOOT_SECONDS=$((SECONDS - s))
}

# ---------------------------------------------------------------- demo
demo() {
    image
    local dir="$VM/run-demo$(sfx)" b
    rm -rf "$dir"
    fresh_disks "$dir"
    local medium="its boot device"
    [[ "$MODEL" == flash ]] && medium="its flash"
    echo "== virtual box ($MODEL model): build $OLD on $medium, patch of build $NEW in /volume1/upd@te"
    boot_and_wait "$dir" update 900
    started_or_die "$dir"
    grep -E '^(vemo-rom|vemo-rd|vemo-box|booted)' "$CONSOLE" | sed 's/^/  /'
    b=$(booted_build "$CONSOLE")
    echo "== first boot: build ${b:-none} in ${LAST_BOOT_SECONDS} s (boot, update, power-off)"
    grep -q '^vemo-box: updater exit 0' "$CONSOLE" || { echo "vm: the update failed" >&2; tail -n 60 "$CONSOLE" >&2; exit 1; }
    boot_and_wait "$dir" check 300
    grep -E '^(vemo-rom|vemo-rd|vemo-box|booted)' "$CONSOLE" | sed 's/^/  /'
    b=$(booted_build "$CONSOLE")
    echo "== reboot in ${LAST_BOOT_SECONDS} s"
    echo "booted: build ${b:-none}"
    [[ "$b" == "$NEW" ]] || exit 1
}

# ---------------------------------------------------------------- killtest
# The calls that change the boot medium or the staged set, and the paths
# strace watches for them (the boot partition, its images and their
# temporaries; the staged files on the volume and their sources in the
# patch).
WRITE_CALLS="write,pwrite64,writev,pwritev,copy_file_range,rename,renameat,renameat2,link,linkat,unlink,unlinkat,fsync,fdatasync,syncfs,ftruncate,ftruncate64,ioctl"
trace_paths() {
    local n
    if [[ "$MODEL" == flash ]]; then
        printf -- '-P /dev/vemoflash '
        for n in 0 1 2 3 4 5; do printf -- '-P /dev/mtd%s ' "$n"; done
    fi
    printf -- '-P %s ' /tmp/bootmnt /dev/vemoboot2 /volume1 /volume1/VemoUpgrade.tar /volume1/VemoUpgrade.tar.gz \
        /volume1/VemoUpgradePackages /volume1/VemoUpgradeIndexdb.tgz "/volume1/upd@te/hda1.tgz" \
        "/volume1/upd@te/packages" "/volume1/upd@te/indexdb.tgz"
    # The staged items under the names they are written and synced under.
    for n in .VemoUpgrade.tar.tmp .VemoUpgrade.tar.gz.tmp .VemoUpgradePackages.tmp .VemoUpgradeIndexdb.tgz.tmp; do
        printf -- '-P /volume1/%s ' "$n"
    done
    # The packages in the staged folder, whose files are synced one by one.
    for n in "$VM/patch-packages"/*; do
        printf -- '-P /volume1/VemoUpgradePackages/%s -P /volume1/.VemoUpgradePackages.tmp/%s ' "${n##*/}" "${n##*/}"
    done
    # The images, their temporaries and the second names the old ones keep
    # while the names switch.
    for n in zImage rd.bin vendor checksum.vemo; do
        printf -- '-P /tmp/bootmnt/%s -P /tmp/bootmnt/.%s.tmp -P /tmp/bootmnt/.%s.old ' "$n" "$n" "$n"
    done
}
# The box's command for a traced run; DELAY_US holds each watched call
# back so that the kill lands after the change reported and before the next.
trace_cmd() { # [DELAY_US]
    local c="update -f -qq -y -e signal=none $(trace_paths)-e trace=$WRITE_CALLS"
    if [[ -n "${1:-}" ]]; then c+=" -e inject=$WRITE_CALLS:delay_enter=$1"; fi
    printf '%s' "$c"
}
# A finished call of the trace (not failed, not cut short), as "call target".
change_of() { # LINE -> prints it shortened, or fails
    local line=${1%$'\r'}
    [[ "$line" == *" = -1 "* || "$line" == *"<unfinished"* || "$line" == *"resumed>"* || -z "$line" ]] && return 1
    [[ "$line" =~ ^([0-9]+\ +)?([a-z0-9_]+)\( ]] || return 1
    local call=${BASH_REMATCH[2]} target
    # Questions to the device change nothing.
    # (strace names some MTD requests with a sound mixer's twin: "MIXER_READ(1)
    # or MEMGETINFO".)
    [[ "$call" == ioctl && "$line" =~ ,\ ([A-Z_]+\([0-9]+\)\ or\ )?(BLK[A-Z0-9]*GET|BLKDISCARDZEROES|FS_IOC_GET|FIGETBSZ|FIBMAP|FS_IOC_FIEMAP|MEMGETINFO|MEMGETREGION|MEMGETOOBSEL|ECCGETLAYOUT|ECCGETSTATS|MEMGETBADBLOCK|MEMISLOCKED|OTP) ]] && return 1
    # The file the call names: its descriptor's path, or the paths it names
    # first (a rename's two), not what its data holds.
    local args=${line#*"$call("}
    if [[ "$args" =~ ^[0-9]+\<([^>]*)\> ]]; then
        target=${BASH_REMATCH[1]##*/}
    elif [[ "$args" =~ ^\"([^\"]*)\",\ \"([^\"]*)\" ]]; then
        target="${BASH_REMATCH[1]##*/}>${BASH_REMATCH[2]##*/}"
    elif [[ "$args" =~ ^\"([^\"]*)\" ]]; then
        target=${BASH_REMATCH[1]##*/}
    else
        target=""
    fi
    printf '%s(%s)\n' "$call" "$target"
}

# The traced reference run: the points, one "N CALL(TARGET)" a line. Every
# change is a point, except that of a stretch of data writes to one file
# only the first, the middle and the last are.
reference_points() { # DIR
    local dir=$1 line n=0 c run=() runkey="" trace="$VM/ref$(sfx).trace"
    flush_run() {
        local k=${#run[@]}
        ((k)) || return 0
        printf '%s\n' "${run[0]}"
        if ((k > 2)); then printf '%s\n' "${run[k / 2]}"; fi
        if ((k > 1)); then printf '%s\n' "${run[k - 1]}"; fi
        run=()
        return 0
    }
    # The traced run is made again only for another box.
    local stamp
    stamp="$(cat "$VM/base$(sfx)/stamp") $(trace_cmd | md5sum)"
    if [[ ! -f "$trace" || "$(cat "$VM/ref$(sfx).stamp" 2>/dev/null)" != "$stamp" ]]; then
        local s=$SECONDS
        rm -f "$trace" "$VM/ref$(sfx).stamp"
        fresh_disks "$dir"
        start_box "$dir" "$(trace_cmd)"
        wait_box 1200
        started_or_die "$dir"
        grep -q '^vemo-box: updater exit 0' "$CONSOLE" || { tail -n 60 "$CONSOLE" >&2; die "the update without a cut failed"; }
        echo $((SECONDS - s)) >"$VM/ref$(sfx).seconds"
        cp "$dir/trace.$BOOTS" "$trace"
        echo "$stamp" >"$VM/ref$(sfx).stamp"
    fi
    while IFS= read -r line; do
        c=$(change_of "$line") || continue
        n=$((n + 1))
        if [[ "$c" =~ ^(write|pwrite64|writev|pwritev)\( ]]; then
            if [[ "${c#*(}" != "$runkey" ]]; then flush_run; fi
            runkey=${c#*(}
            run+=("$n $c")
        else
            flush_run
            runkey=""
            echo "$n $c"
        fi
    done <"$trace"
    flush_run
    echo "changes $n"
}

# The file systems of the disks as the box finds them after a cut (the
# journal replayed, as the kernel does when it mounts them): e2fsck -fn of a
# copy of each, the system partition (sys), the volume (vol) and on USB the
# boot partition (boot). "clean", or the names of those with errors (the
# output in DIR/fsck.NAME).
fsck_cut() { # DIR
    local dir=$1 bad="" part name img start size
    local parts=("sys:$dir/sys.img:2048:327680" "vol:$dir/sys.img:346112:393216")
    [[ "$MODEL" == usb ]] && parts+=("boot:$dir/boot.img:16384:98304")
    for part in "${parts[@]}"; do
        IFS=: read -r name img start size <<<"$part"
        dd if="$img" of="$dir/fsck.img" bs=1M iflag=skip_bytes,count_bytes skip=$((start * 512)) \
            count=$((size * 512)) conv=sparse status=none
        e2fsck -y -E journal_only "$dir/fsck.img" >"$dir/fsck.$name" 2>&1 || true
        e2fsck -fn "$dir/fsck.img" >>"$dir/fsck.$name" 2>&1 || bad+="${bad:+,}$name"
    done
    rm -f "$dir/fsck.img"
    echo "${bad:-clean}"
}

# One point: the traced run is cut at the point (a change number, or
# "+MS" after the updater's exit), then a boot (its build), the rerun if it
# came up old, and a last boot that must be new. Prints the table's line.
run_point() { # POINT LABEL
    local point=$1 label=$2 dir="$(kt_dir)/p$1" line n=0 hit=0 s b1 b2 rc
    rm -rf "$dir"
    fresh_disks "$dir"
    s=$SECONDS
    if [[ "$point" == +* ]]; then
        start_box "$dir" "$(trace_cmd)"
        local t=0
        while kill -0 "$QPID" 2>/dev/null && ! grep -q '^vemo-box: updater exit' "$CONSOLE"; do
            sleep 0.1; t=$((t + 1)); ((t < 12000)) || break
        done
        sleep "$(printf '%d.%03d' $((${point#+} / 1000)) $((${point#+} % 1000)))"
        if kill -0 "$QPID" 2>/dev/null; then hit=1; kill -KILL "$QPID"; fi
        wait "$QPID" 2>/dev/null || true
    else
        TRACE_FIFO=1 start_box "$dir" "$(trace_cmd "$CUT_DELAY_US")"
        while IFS= read -r line; do
            if change_of "$line" >/dev/null; then
                n=$((n + 1))
                if ((n == point)); then hit=1; kill -KILL "$QPID" 2>/dev/null; break; fi
            fi
        done <"$dir/trace.fifo"
        wait_box 1200
    fi
    local cutcon=$CONSOLE
    if ((!hit)); then echo "$point|$label|-|(ended)|-|-|-|$((SECONDS - s))|0"; return; fi
    local fsck
    fsck=$(fsck_cut "$dir")
    local exited="-"
    grep -q '^vemo-box: updater exit' "$cutcon" && exited=$(sed -n 's/^vemo-box: updater exit //p' "$cutcon" | tr -d '\r')
    # The boot after the power cut, with the rerun when it came up old.
    local limit=1200
    ((SHORT)) && limit=400
    boot_and_wait "$dir" "rerun $OLD" $limit
    local note1=$BOOT_NOTE
    b1=$(word_of "$(booted_build "$CONSOLE")")
    rc="-"
    if [[ "$b1" == old ]]; then rc=$(sed -n 's/^vemo-box: updater exit //p' "$CONSOLE" | tr -d '\r'); rc=${rc:-none}; fi
    local why1=""
    [[ "$b1" == none ]] && why1=$(sed -n 's/^vemo-r[do]m\{0,1\}: boot failed: //p' "$CONSOLE" | tr -d '\r' | head -n 1)
    # A guest kernel that crashed says so (its first line of the crash).
    [[ "$b1" == none && -z "$why1" ]] &&
        why1=$(grep -a -m1 -o -E 'Kernel panic.*|PANIC: .*|BUG: .*|Oops: .*|task [^ ]* blocked for more than [0-9]* seconds' "$CONSOLE" | tr -d '\r' | head -n 1 || true)
    boot_and_wait "$dir" check 300
    b2=$(word_of "$(booted_build "$CONSOLE")")
    BOOT_NOTE=$note1${note1:+${BOOT_NOTE:+; }}$BOOT_NOTE
    # bad: no build booted after the cut (allowed only in a flash image's
    # erase/write window, see killtest), or a build booted and its rerun did
    # not end new.
    local bad=0 none=0
    [[ "$b1" == none ]] && none=1
    [[ "$b2" != new || ("$rc" != "-" && "$rc" != 0) ]] && bad=1
    why1="${why1:+$why1${BOOT_NOTE:+; }}$BOOT_NOTE"
    echo "$point|$label|$fsck|$b1${why1:+ ($why1)}|$rc|$b2|$exited|$((SECONDS - s))|$bad|$none"
}

CUT_DELAY_US=400000
killtest() {
    local kt ref s points=() labels=() line reftime
    kt=$(kt_dir)
    ref=$kt/ref
    rm -rf "$kt"
    mkdir -p "$kt"
    s=$SECONDS
    reference_points "$ref" >"$VM/ref$(sfx).points"
    reftime=$(cat "$VM/ref$(sfx).seconds")
    mapfile -t lines <"$VM/ref$(sfx).points"
    local changes=0
    for line in "${lines[@]}"; do
        if [[ "$line" == "changes "* ]]; then changes=${line#changes }; continue; fi
        points+=("${line%% *}")
        labels+=("${line#* }")
    done
    local total=${#points[@]}
    # On the flash, the window where a boot image is broken on any flash:
    # from the erase of the zImage or rd.gz partition to its last write
    # (the updater's close writes it back), window 2. A cut there may leave
    # a box that boots no build; one that boots a build must still end new.
    # Everywhere else (the staged set is whole before the first erase) a
    # cut boots the old build or the new one.
    local window=() win=""
    for ((i = 0; i < total; i++)); do
        window[i]=0
        [[ "$MODEL" == flash ]] || continue
        if [[ "${labels[i]}" =~ ^ioctl\((mtd[12])\)$ ]]; then
            win=${BASH_REMATCH[1]}
        elif [[ -z "$win" || "${labels[i]}" != "write($win)" ]]; then
            win=""
        fi
        [[ -n "$win" ]] && window[i]=2
    done
    # A few points after the updater's exit, before anything is synced.
    points+=(+0 +1500 +3000)
    labels+=("after exit 0 s" "after exit 1.5 s" "after exit 3 s")
    local pick=("${!points[@]}") i
    if [[ -n "$ONLY" ]]; then
        pick=()
        IFS=, read -r -a want <<<"$ONLY"
        for i in "${want[@]}"; do
            for k in "${!points[@]}"; do [[ "${points[k]}" == "$i" ]] && pick+=("$k"); done
        done
    elif ((SHORT)); then
        # One cut in the images' stage (outside the flash's window) and one
        # in the staging.
        local med=() stg=()
        for ((i = 0; i < total; i++)); do
            ((window[i] == 2)) && continue
            case "${labels[i]}" in
            *bootmnt* | *vemoboot2* | *zImage* | *rd.bin* | *vendor* | *checksum.vemo* | *mtd[0-9]* | *vemoflash*) med+=("$i") ;;
            *) stg+=("$i") ;;
            esac
        done
        # On the flash the first such cut (after the kernel's entry is
        # rewritten, before the ramdisk's erase) is the one of the images'
        # stage that can still boot the old build and rerun.
        if [[ "$MODEL" == flash ]]; then
            pick=("${med[0]}" "${stg[${#stg[@]} / 2]}")
        else
            pick=("${med[${#med[@]} / 2]}" "${stg[${#stg[@]} / 2]}")
        fi
    elif ((SAMPLE)) || ((MAX > 0)); then
        # Spread over the boot medium's changes and the staging's, and
        # one after the exit.
        local max=${MAX:-0} med=() stg=()
        ((max > 0)) || max=8
        for ((i = 0; i < total; i++)); do
            case "${labels[i]}" in
            *bootmnt* | *vemoboot2* | *zImage* | *rd.bin* | *vendor* | *checksum.vemo* | *mtd[0-9]* | *vemoflash*) med+=("$i") ;;
            *) stg+=("$i") ;;
            esac
        done
        pick=()
        local half=$(((max - 1 + 1) / 2)) k
        for ((k = 0; k < half && k < ${#med[@]}; k++)); do pick+=("${med[k * ${#med[@]} / half]}"); done
        for ((k = 0; k < max - 1 - half && k < ${#stg[@]}; k++)); do pick+=("${stg[k * ${#stg[@]} / (max - 1 - half)]}"); done
        pick+=($((total)))
        mapfile -t pick < <(printf '%s\n' "${pick[@]}" | sort -n | uniq)
    fi
    echo "== virtual box kill test: model $MODEL, $changes changes of the boot medium and the staged set, $total points" \
        "(traced run: ${reftime} s), ${#pick[@]} power cuts, $JOBS at a time"
    printf '%-6s %-34s %-8s %-10s %-6s %-6s %-6s %s\n' point "cut after" fsck boot rerun reboot "exit" seconds
    local out="$kt/results"
    : >"$out"
    for i in "${pick[@]}"; do
        while (($(jobs -rp | wc -l) >= JOBS)); do wait -n || true; done
        (BOOTS=0; run_point "${points[i]}" "${labels[i]}" >"$kt/line.$i" 2>>"$kt/errors") &
    done
    wait || true
    local bad=0 cuts=0 unclean=0 inwin=0 p l fs b1 rc b2 ex secs isbad none note w
    for i in "${pick[@]}"; do
        IFS='|' read -r p l fs b1 rc b2 ex secs isbad none <"$kt/line.$i"
        note="" w=${window[i]:-0}
        if ((none && w == 2)); then
            note="  (none: erase/write window)"
        fi
        # No build booted: allowed only in a window; a build booted: it ends new.
        if ((none)); then isbad=$((w ? 0 : 1)); fi
        ((isbad)) && note="  BAD"
        printf '%-6s %-34s %-8s %-10s %-6s %-6s %-6s %s%s\n' "$p" "${l:0:34}" "$fs" "$b1" "$rc" "$b2" "$ex" "$secs" "$note"
        [[ "$b1" == "(ended)" ]] && continue
        [[ "$fs" == clean ]] || unclean=$((unclean + 1))
        ((none && w)) && inwin=$((inwin + 1))
        cuts=$((cuts + 1))
        bad=$((bad + isbad))
    done
    echo "model $MODEL: $cuts power cuts, $unclean left a file system that e2fsck -fn finds errors in"
    ((inwin == 0)) || echo "model $MODEL: $inwin power cuts in an image's erase/write window booted no build (allowed there: docs/limits.md)"
    echo "$bad of $cuts power cuts left a box that booted no whole build or a rerun that did not end new"
    ((bad == 0))
}

# The whole of the run is read before it starts (the file may change while
# a long kill test runs).
main() {
    case "$ACTION" in
    image) image ;;
    demo) demo ;;
    killtest) image; killtest ;;
    short)
        # CI's form, on each model: the update and its reboot, then two power
        # cuts (strace holds each watched call back a shorter time).
        SHORT=1 JOBS=2 CUT_DELAY_US=${VM_SHORT_DELAY_US:-100000}
        rc=0
        for MODEL in $MODELS; do
            echo "==== model $MODEL"
            (demo && killtest) || rc=1
        done
        exit $rc ;;
    esac
}
# Sourced by the harness of another box (VM_SOURCED=1): its functions only.
[[ -z "${VM_SOURCED:-}" ]] || return 0
main; exit
