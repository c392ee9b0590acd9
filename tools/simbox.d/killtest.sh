#!/usr/bin/env bash
# The kill-point test of the simulated box: runs the plain update on a fresh
# box, kills the updater (with everything it started) at one point, looks at
# the boot medium twice, as the running system sees it and as a power cut at
# that moment would leave it, and runs the updater again, without a reboot
# and after the reboot that follows a power cut. One line per point:
#
#   point      where the kill fell (the last progress line at that moment);
#              end+N: N seconds after the run ended with success
#   cut        the power-cut view: old, new, mixed (whole images of both
#              builds), broken; "boot"/"noboot" whether it can boot; on USB
#              "clean"/"fsck" whether e2fsck -fn finds it without errors
#   staged     the staged set for the next boot in the power-cut view:
#              whole (the patch's root archive, packages and index database
#              as the patch has them), or part
#   rerun      the exit code of the updater run again without a reboot
#   reboot     the exit code of the updater run again after the power-cut
#              reboot
#
# A power cut takes every device at once. The box's volume is an ext4 file
# system on a loop device (--volume-fs ext4) and the system partition one
# on the system disk's loop device; at the kill the backing file of every
# loop device (boot partition, volume, system disk) is copied without a
# sync: what had reached the device, while the file systems' dirty pages
# are lost. The power-cut view of the USB boot device is that copy, checked
# with e2fsck -fn and read with debugfs; the volume's is its copy mounted
# (the journal replayed). The power-cut reboot puts every copy back and
# mounts the volume again. The flash emulation keeps no cache, so both
# views of the flash are its partition files and FIS directory; its reboot
# lays the partitions out again from the FIS directory on the flash, as the
# kernel does at boot.
#
# The exit status is 1 when a power cut leaves new images without the whole
# staged set they boot into (outside the window where the images are new
# before the set is: on USB from P 40 to C 70 of a run without the room to
# keep the new images under a second name until the staging is done; on
# the flash the set is staged before the first erase), when a point leaves the medium broken (on the flash:
# outside the write window of a partition, P 60 to P 99, where an image is
# erased and written in place and a power cut leaves it broken by design;
# on USB: outside P 40 of a run that writes its images in place, for want
# of room for a second copy), when a rerun fails, or when a successful
# rerun leaves anything but the new images (on USB: or a file system with
# errors), or anything but the whole staged set. It runs inside the sandbox
# (tools/dev killtest makes one).
#
#   killtest.sh --build BUILD_DIR [--model usb|flash]
#               [--at-progress | --every MS | --at-writes]
#               [--staging] [--sample] [--max N] [-- BOX-OPTIONS...]
#
#   --at-progress   a kill at each new progress value (default): the updater
#                   runs under strace, which kills it as it starts to write
#                   that value
#   --every MS      a kill every MS milliseconds of the run
#   --at-writes     a kill right after each write, rename or flush of the
#                   boot medium, of the staging on the volume or of the
#                   System-Migration copy (strace holds the next one for a
#                   moment)
#
# Every mode adds the points end+0, end+3 and end+8: a power cut that many
# seconds after the run ended with success.
#   --staging       with --at-writes: only the changes of the staging on
#                   the volume and of the System-Migration copy
#   --sample        one rerun per point, without a reboot and after one in
#                   turn (the full matrix runs both at every point)
#   --max N         at most N points
#   --points LIST   only these points (numbers as printed, comma-separated)
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
BUILD=""
MODEL=usb
MODE=progress
EVERY=0
SAMPLE=0
STAGING=0
MAX=0
ONLY=""
# The volume as a box's: ext4 on a loop device.
BOX_ARGS=(--volume-fs ext4)
while (($#)); do
    case "$1" in
    --build) BUILD=$2; shift 2 ;;
    --model) MODEL=$2; shift 2 ;;
    --at-progress) MODE=progress; shift ;;
    --at-writes) MODE=writes; shift ;;
    --every) MODE=every; EVERY=$2; shift 2 ;;
    --sample) SAMPLE=1; shift ;;
    --staging) STAGING=1; shift ;;
    --max) MAX=$2; shift 2 ;;
    --points) ONLY=$2; shift 2 ;;
    --) shift; BOX_ARGS+=("$@"); break ;;
    -h | --help) sed -n '2,/^set -euo/p' "$0" | sed -e '$d' -e 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "killtest: unknown option $1" >&2; exit 2 ;;
    esac
done
[[ -n "$BUILD" && -x "$BUILD/updater" ]] || { echo "killtest: --build BUILD_DIR with an updater is required" >&2; exit 2; }
[[ "$MODEL" == usb || "$MODEL" == flash ]] || { echo "killtest: --model usb|flash" >&2; exit 2; }
[[ "$EVERY" =~ ^[0-9]+$ && "$MAX" =~ ^[0-9]+$ && "$ONLY" =~ ^(([0-9]+|end\+[0-9]+)(,([0-9]+|end\+[0-9]+))*)?$ ]] ||
    { echo "killtest: numbers expected" >&2; exit 2; }
[[ "$MODE" != every || "$EVERY" -gt 0 ]] || { echo "killtest: --every needs milliseconds" >&2; exit 2; }
grep -q '^vemo-root / overlay ' /proc/mounts || { echo "killtest: runs only inside the sandbox (tools/dev killtest)" >&2; exit 2; }
command -v strace >/dev/null || { echo "killtest: needs strace" >&2; exit 2; }

BOX_DIR=/tmp/simbox
WORK=/tmp/killtest
PATCH=/volume1/upd@te
PROGRESS=/tmp/update.progress
rm -rf "$WORK"
mkdir -p "$WORK"

# ---------------------------------------------------------------- the box
# The first box is made by box.sh; every later one is that box again: the
# boot medium, the volume and the run-time files are put back as they were
# made (the system partition keeps what the System-Migration copies wrote,
# which the next copy overwrites).
BOX_MADE=0
new_box() {
    if ((BOX_MADE)); then restore_box; return; fi
    bash "$here/box.sh" --build "$BUILD" --model "$MODEL" --quiet --setup-only "${BOX_ARGS[@]}" \
        >"$WORK/setup.log" 2>&1 || { cat "$WORK/setup.log" >&2; echo "killtest: the box could not be made" >&2; exit 125; }
    BOX_MADE=1
    # What the medium holds before the run and what the patch brings.
    mkdir -p "$WORK/old" "$WORK/new" "$WORK/snap"
    if [[ "$MODEL" == usb ]]; then
        mkdir -p "$WORK/mnt"
        mount -o ro /dev/vemoboot2 "$WORK/mnt"
        cp -a "$WORK/mnt/." "$WORK/old/"
        umount "$WORK/mnt"
        local n
        for n in zImage rd.bin vendor; do
            if [[ -e "$PATCH/$n" ]]; then cp "$PATCH/$n" "$WORK/new/"; fi
        done
        # The list the install writes: the patch's lines of the images, in
        # table order, without the totals line.
        for n in zImage rd.bin vendor; do
            if [[ -e "$PATCH/$n" ]]; then awk -v n="$n" '$3 == n' "$PATCH/checksum.vemo"; fi
        done >"$WORK/new/checksum.vemo"
        if [[ ! -e "$WORK/new/vendor" && -e "$WORK/old/vendor" ]]; then cp "$WORK/old/vendor" "$WORK/new/"; fi
        cp "$BOX_DIR/boot.img" "$WORK/snap/boot.img"
    else
        cp "$BOX_DIR/flash/zImage" "$WORK/old/zImage"
        cp "$BOX_DIR/flash/rd.gz" "$WORK/old/rd.gz"
        if [[ -e "$PATCH/zImage" ]]; then cp "$PATCH/zImage" "$WORK/new/zImage"; else cp "$WORK/old/zImage" "$WORK/new/"; fi
        if [[ -e "$PATCH/rd.bin" ]]; then cp "$PATCH/rd.bin" "$WORK/new/rd.gz"; else cp "$WORK/old/rd.gz" "$WORK/new/"; fi
        cp -a /dev/mtd0 /dev/mtd1 /dev/mtd2 /dev/mtd3 /dev/mtd4 /dev/mtd5 /dev/mtd-flash.conf "$WORK/snap/"
    fi
    # The staged set a whole staging leaves on the volume.
    mkdir -p "$WORK/expect"
    if [[ -e "$PATCH/hda1.tgz" ]]; then
        cp "$PATCH/hda1.tgz" "$WORK/expect/VemoUpgrade.tar.gz"
        xz -cd "$PATCH/hda1.tgz" >"$WORK/expect/VemoUpgrade.tar"
    fi
    if [[ -e "$PATCH/packages" ]]; then cp -a "$PATCH/packages" "$WORK/expect/VemoUpgradePackages"; fi
    if [[ -e "$PATCH/indexdb.tgz" ]]; then cp "$PATCH/indexdb.tgz" "$WORK/expect/VemoUpgradeIndexdb.tgz"; fi
    sync
    umount /volume1
    cp --sparse=always "$BOX_DIR/volume.img" "$WORK/snap/volume.img"
    mount_volume
    cp --sparse=always "$BOX_DIR/disk.img" "$WORK/snap/disk.img"
    cp -a /proc/sys/kernel/. "$WORK/snap/kernel/" 2>/dev/null || { mkdir -p "$WORK/snap/kernel"; cp -a /proc/sys/kernel/. "$WORK/snap/kernel/"; }
}

# The volume's block device (the storage space's node of the loop device).
VOLUME_DEV=/dev/md2
mount_volume() { mount -t ext4 "$VOLUME_DEV" /volume1; }

# Puts IMAGE back as the backing file of the volume and the system disk
# (VOL and DISK), with the devices' own caches of the old blocks dropped.
put_back_devices() { # VOL DISK
    while mountpoint -q /volume1; do umount /volume1 2>/dev/null || umount -l /volume1 || break; done
    cp --sparse=always "$1" "$BOX_DIR/volume.img"
    cp --sparse=always "$2" "$BOX_DIR/disk.img"
    blockdev --flushbufs "$VOLUME_DEV" /dev/sda1 /dev/hda
    mount_volume
}

restore_box() {
    sync
    clear_runtime
    rm -f /var/log/vemoupdate.log /tmp/uboot_do_upd.ran
    : >"$BOX_DIR/syslog"
    if [[ "$MODEL" == usb ]]; then
        cp "$WORK/snap/boot.img" "$BOX_DIR/boot.img"
        # The loop device's own cache of the old blocks goes.
        blockdev --flushbufs /dev/vemoboot2
    else
        cp -a "$WORK/snap/mtd0" "$WORK/snap/mtd1" "$WORK/snap/mtd2" "$WORK/snap/mtd3" "$WORK/snap/mtd4" \
            "$WORK/snap/mtd5" "$WORK/snap/mtd-flash.conf" /dev/
        rm -f /dev/mtd-flash.img
    fi
    put_back_devices "$WORK/snap/volume.img" "$WORK/snap/disk.img"
    cp -a "$WORK/snap/kernel/." /proc/sys/kernel/
}

# The updater as the update service starts it, in a session of its own so
# that the kill takes whatever it started too. Its pid goes to $WORK/pid.
# A sanitized build's updater keeps the caller's sanitizer options, without
# the leak check, which cannot run under strace.
start_updater() { # [WRAPPER...]
    local san=()
    [[ -z ${ASAN_OPTIONS:-} ]] || san+=("ASAN_OPTIONS=$ASAN_OPTIONS:detect_leaks=0")
    [[ -z ${UBSAN_OPTIONS:-} ]] || san+=("UBSAN_OPTIONS=$UBSAN_OPTIONS")
    (cd / && exec env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin "${san[@]}" setsid "$@" "$PATCH/updater") \
        >"$WORK/updater.out" 2>&1 &
    echo $! >"$WORK/pid"
}

kill_run() { # PID: the whole session, then wait for it
    kill -KILL -- "-$1" 2>/dev/null || true
    { wait "$1"; } 2>/dev/null || true
    # Orphans of the session that were reparented away.
    local p
    for p in $(ps -e -o pid=,sid= | awk -v s="$1" '$2 == s {print $1}'); do kill -KILL "$p" 2>/dev/null || true; done
}

progress_now() { tr -d ' \n' <"$PROGRESS" 2>/dev/null || true; }

run_plain() { # the updater once more, to its end; prints its exit code
    local rc=0
    (cd / && exec env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin "$PATCH/updater") >"$WORK/rerun.out" 2>&1 || rc=$?
    echo "$rc"
}

# What a reboot undoes: the mounts of the dead run, the install-flag count,
# the semaphores and the run-time files.
clear_runtime() {
    local m
    for m in /tmp/bootmnt /tmpRoot; do
        while mountpoint -q "$m"; do umount "$m" 2>/dev/null || umount -l "$m" || break; done
    done
    if [[ -e /proc/sys/kernel/vemo_install_flag ]]; then printf '0\n' >/proc/sys/kernel/vemo_install_flag; fi
    ipcrm -a 2>/dev/null || true
    rm -f /var/run/vemo_boot_lock.holder /tmp/update.progress /tmp/update.message
}

# The power cut and the reboot after it: the boot medium holds what had
# reached it at the kill (USB: the copy of the boot partition's backing
# file taken then, $WORK/cut.img; whatever the dead run's mount flushed
# since is thrown away), the flash's partitions are laid out again from its
# FIS directory, as the kernel does at boot.
power_cut_reboot() {
    clear_runtime
    put_back_devices "$WORK/cut-volume.img" "$WORK/cut-disk.img"
    if [[ "$MODEL" == usb ]]; then
        cp --sparse=always "$WORK/cut.img" "$BOX_DIR/boot.img"
        blockdev --flushbufs /dev/vemoboot2
    else
        flash_relayout
    fi
}

# The flash as a boot lays it out: the flash's bytes (the partition files
# over their ranges, the image beside them for the rest), and the partitions
# mtd0, mtd1, ... in the order of their FIS records' flash addresses, each
# at its record's place and size, locked, with the fault counters the
# partition of that name had.
flash_relayout() {
    perl -e '
        use strict;
        my $conf = "/dev/mtd-flash.conf";
        open(my $c, "<", $conf) or die "$conf: $!\n";
        my (@head, %part, @order, $flashsize);
        while (my $l = <$c>) {
            if ($l =~ /^part\s+(\S+)\s+(\S+)\s+(\S+)(?:\s+(\S+))?(?:\s+(\S+))?(?:\s+(\S+))?(?:\s+(\S+))?/) {
                my $num = sub { my $v = shift // 0; $v =~ /^0x/i ? hex($v) : $v + 0 };
                $part{$1} = { start => $num->($2), size => $num->($3), ef => $num->($6), wf => $num->($7) };
                push(@order, $1);
            } else {
                push(@head, $l);
                $flashsize = $1 if $l =~ /^flashsize\s+(\d+)/;
            }
        }
        close($c);
        my $img = "/dev/mtd-flash.img";
        my $flash = "\xFF" x $flashsize;
        if (open(my $f, "<", $img)) { binmode($f); local $/; my $b = <$f>; substr($flash, 0, length($b), $b); }
        for my $n (@order) {
            my $p = $part{$n};
            next unless $p->{size};
            open(my $f, "<", "/dev/$n") or next;
            binmode($f);
            read($f, my $b, $p->{size});
            $b .= "\xFF" x ($p->{size} - length($b));
            substr($flash, $p->{start}, $p->{size}, $b);
        }
        # The FIS directory: its partition holds a record naming itself.
        my @recs;
        for my $n (@order) {
            my $p = $part{$n};
            my $dir = substr($flash, $p->{start}, $p->{size});
            my @r;
            for (my $o = 0; $o + 256 <= length($dir); $o += 256) {
                my $r = substr($dir, $o, 256);
                last if substr($r, 0, 1) eq "\xFF";
                my ($name, $base, undef, $size) = unpack("Z16 V V V", $r);
                push(@r, [$name, $base, $size]);
            }
            if (grep { $_->[0] eq "FIS directory" || $_->[0] eq "FIS Directory" } @r) { @recs = @r; last; }
        }
        die "no FIS directory on the flash\n" unless @recs;
        @recs = sort { $a->[1] <=> $b->[1] } grep { $_->[2] > 0 && $_->[1] + $_->[2] <= $flashsize } @recs;
        open(my $o, ">", "$conf.new") or die "$conf.new: $!\n";
        print $o @head;
        my $i = 0;
        for my $n (@order) {
            my $p = $part{$n};
            my ($base, $size) = $i < @recs ? ($recs[$i][1], $recs[$i][2]) : (0, 0);
            $i++;
            printf $o "part %s 0x%08X 0x%08X 0x0 1 %d %d\n", $n, $base, $size, $p->{ef}, $p->{wf};
            open(my $f, ">", "/dev/$n") or die "/dev/$n: $!\n";
            binmode($f);
            print $f substr($flash, $base, $size);
            close($f);
        }
        close($o);
        rename("$conf.new", $conf) or die "$conf: $!\n";
        open(my $f, ">", $img) or die "$img: $!\n";
        binmode($f);
        print $f $flash;
        close($f);
    '
}

# ---------------------------------------------------------------- views
same() { [[ -e "$1" && -e "$2" ]] && cmp -s "$1" "$2"; }

# The state of the files in DIR (zImage, rd.bin or rd.gz, vendor,
# checksum.vemo as the model has them): "STATE BOOT".
classify() {
    local dir=$1 n old=1 new=1 whole=1 state boot
    local images=(zImage rd.bin vendor checksum.vemo)
    if [[ "$MODEL" == flash ]]; then images=(zImage rd.gz); fi
    for n in "${images[@]}"; do
        if [[ ! -e "$WORK/old/$n" && ! -e "$WORK/new/$n" ]]; then continue; fi
        local isold=0 isnew=0
        if same "$dir/$n" "$WORK/old/$n" || [[ ! -e "$WORK/old/$n" && ! -e "$dir/$n" ]]; then isold=1; fi
        if same "$dir/$n" "$WORK/new/$n"; then isnew=1; fi
        ((isold)) || old=0
        ((isnew)) || new=0
        # A kernel or ramdisk that is neither build's cannot boot.
        if ((!isold && !isnew)) && [[ "$n" != checksum.vemo ]]; then whole=0; fi
        if ((!isold && !isnew)) && [[ "$n" == checksum.vemo ]]; then whole=0; fi
    done
    if ((old)); then state=old; elif ((new)); then state=new; elif ((whole)); then state=mixed; else state=broken; fi
    boot=noboot
    if [[ -s "$dir/zImage" ]] && { [[ -s "$dir/rd.bin" ]] || [[ -s "$dir/rd.gz" ]]; } && ((whole)); then boot=boot; fi
    echo "$state $boot"
}

# The staged set in the volume folder DIR: "whole" when it holds the root
# archive (decompressed or moved), the packages and the index database as
# the patch brought them, else "part".
staged_state() {
    local dir=$1 n
    if [[ -e "$WORK/expect/VemoUpgrade.tar" ]]; then
        same "$dir/VemoUpgrade.tar" "$WORK/expect/VemoUpgrade.tar" ||
            same "$dir/VemoUpgrade.tar.gz" "$WORK/expect/VemoUpgrade.tar.gz" || { echo part; return; }
    fi
    for n in VemoUpgradeIndexdb.tgz; do
        if [[ -e "$WORK/expect/$n" ]]; then same "$dir/$n" "$WORK/expect/$n" || { echo part; return; }; fi
    done
    if [[ -e "$WORK/expect/VemoUpgradePackages" ]]; then
        diff -r "$dir/VemoUpgradePackages" "$WORK/expect/VemoUpgradePackages" >/dev/null 2>&1 || { echo part; return; }
    fi
    echo whole
}

# The staged set as the power cut left the volume: its copy mounted, the
# journal replayed.
cut_staged() {
    local mnt="$WORK/cutvol" state=part
    mkdir -p "$mnt"
    cp --sparse=always "$WORK/cut-volume.img" "$WORK/cutvol.img"
    if mount -t ext4 -o loop "$WORK/cutvol.img" "$mnt" 2>"$WORK/cutvol.log"; then
        state=$(staged_state "$mnt")
        # (the loop device clears itself: umount's complaint about it is noise)
        umount "$mnt" 2>/dev/null || true
    else
        state=nomount
    fi
    rm -f "$WORK/cutvol.img"
    echo "$state"
}

# The flash partitions' images as their FIS records tell (name, data
# length), into DIR.
flash_extract() {
    local dir=$1
    mkdir -p "$dir"
    perl -e '
        my $dir = shift;
        open(my $f, "<", "/dev/mtd5") or exit 1;
        binmode($f);
        my %dev = ("zImage" => "/dev/mtd1", "rd.gz" => "/dev/mtd2");
        while (read($f, my $r, 256) == 256) {
            last if substr($r, 0, 1) eq "\xFF";
            my ($n, undef, undef, undef, undef, $l) = unpack("Z16 V V V V V", $r);
            next unless $dev{$n};
            open(my $p, "<", $dev{$n}) or next;
            binmode($p);
            read($p, my $data, $l);
            open(my $o, ">", "$dir/$n") or exit 1;
            binmode($o);
            print $o $data;
        }' "$dir"
}

running_view() { # DIR: the medium as the running system sees it
    local dir=$1
    rm -rf "$dir"
    mkdir -p "$dir"
    if [[ "$MODEL" == flash ]]; then flash_extract "$dir"; return; fi
    if mountpoint -q /tmp/bootmnt; then
        cp -a /tmp/bootmnt/. "$dir/" 2>/dev/null || true
    else
        mkdir -p "$WORK/mnt"
        mount -o ro /dev/vemoboot2 "$WORK/mnt"
        cp -a "$WORK/mnt/." "$dir/"
        umount "$WORK/mnt"
    fi
}

cut_view() { # DIR: what a power cut left ($WORK/cut.img); prints the e2fsck word
    local dir=$1 n
    rm -rf "$dir"
    mkdir -p "$dir"
    if [[ "$MODEL" == flash ]]; then flash_extract "$dir"; echo "-"; return; fi
    local fsck=clean
    e2fsck -fn "$WORK/cut.img" >"$WORK/fsck.log" 2>&1 || fsck=fsck
    for n in zImage rd.bin vendor checksum.vemo; do
        debugfs -R "dump -p /$n $dir/$n" "$WORK/cut.img" >/dev/null 2>&1 || true
        # debugfs leaves an empty file for a name it cannot find.
        if ! debugfs -R "stat /$n" "$WORK/cut.img" 2>/dev/null | grep -q '^Inode:'; then rm -f "$dir/$n"; fi
    done
    echo "$fsck"
}

# ---------------------------------------------------------------- points
# The points of the chosen mode, one per line, from a first run without a
# kill: for --at-progress the number of the progress write to kill at, for
# --every the milliseconds after the start, for --at-writes the number of
# the boot-medium write after which to kill.
WRITE_CALLS="write,pwrite64,writev,copy_file_range,rename,renameat,renameat2,unlink,unlinkat,fsync,syncfs,ftruncate,ioctl"
# The medium's names: only calls on them are traced (and held).
medium_paths() {
    local n
    if [[ "$MODEL" == usb ]]; then
        echo "-P /tmp/bootmnt -P /dev/vemoboot2"
        for n in zImage rd.bin vendor checksum.vemo; do echo "-P /tmp/bootmnt/$n -P /tmp/bootmnt/.$n.tmp"; done
    else
        for n in 0 1 2 3 4 5; do echo "-P /dev/mtd$n"; done
    fi
    # The staging on the volume and the System-Migration copy.
    echo "-P /volume1"
    for n in VemoUpgrade.tar VemoUpgrade.tar.gz VemoUpgradePackages VemoUpgradeIndexdb.tgz; do
        echo "-P /volume1/$n -P /volume1/.$n.tmp"
    done
    for n in zImage rd.bin rd.gz vendor checksum.vemo; do echo "-P /tmpRoot/.vemo/patch/$n"; done
}

reference_run() {
    new_box
    local start end
    start=$(date +%s%N)
    case "$MODE" in
    progress)
        start_updater strace -qq -o "$WORK/ref.trace" -P "$PROGRESS" -e trace=pwrite64
        ;;
    writes)
        # shellcheck disable=SC2046
        start_updater strace -f -qq -y -e signal=none -o "$WORK/ref.trace" $(medium_paths) -e trace="$WRITE_CALLS"
        ;;
    every)
        start_updater
        ;;
    esac
    local pid rc=0
    pid=$(cat "$WORK/pid")
    wait "$pid" || rc=$?
    end=$(date +%s%N)
    if ((rc != 0)); then
        echo "killtest: the run without a kill failed ($rc)" >&2
        cat "$WORK/updater.out" >&2
        exit 1
    fi
    case "$MODE" in
    progress)
        # Kill as the first write of each new value starts.
        awk -F'"' '/pwrite64/ { v = $2; gsub(/ /, "", v); n++; if (v != last) print n; last = v }' "$WORK/ref.trace"
        ;;
    writes)
        boot_writes "$WORK/ref.trace" | awk -v s="$STAGING" '!s || /\/volume1|\/tmpRoot/ {print NR}'
        ;;
    every)
        local ms=$(((end - start) / 1000000)) t
        for ((t = EVERY; t < ms; t += EVERY)); do echo "$t"; done
        ;;
    esac
}

# The calls of a trace that changed the boot medium.
boot_writes() { grep -v -e ' = -1 ' -e '<unfinished' "$1" || true; }

# Runs the updater to point $1 and kills it there; true when the kill fell
# before the run's end.
kill_at() {
    local point=$1 pid
    if [[ "$point" =~ ^end\+([0-9]+)$ ]]; then
        start_updater
        pid=$(cat "$WORK/pid")
        { wait "$pid"; } 2>/dev/null || return 1
        sleep "${BASH_REMATCH[1]}"
        return 0
    fi
    case "$MODE" in
    progress)
        start_updater strace -qq -o /dev/null -P "$PROGRESS" -e trace=pwrite64 \
            -e inject=pwrite64:signal=KILL:when="$point"
        pid=$(cat "$WORK/pid")
        local rc=0
        { wait "$pid"; } 2>/dev/null || rc=$?
        kill_run "$pid"
        grep -q 'killed by SIGKILL' "$WORK/updater.out" && return 0
        # strace reports the tracee's end on its standard error.
        ((rc == 137)) && return 0
        return 1
        ;;
    every)
        start_updater
        pid=$(cat "$WORK/pid")
        sleep "$(printf '%d.%03d' $((point / 1000)) $((point % 1000)))"
        if ! kill -0 "$pid" 2>/dev/null; then { wait "$pid"; } 2>/dev/null || true; return 1; fi
        kill_run "$pid"
        return 0
        ;;
    writes)
        # strace reports a call once it is done, and holds the next call on
        # the medium 0.3 s before it starts: the kill lands after the
        # change that was reported and before the next one.
        mkfifo "$WORK/trace.fifo"
        # shellcheck disable=SC2046
        start_updater strace -f -qq -y -e signal=none -o "$WORK/trace.fifo" $(medium_paths) -e trace="$WRITE_CALLS" \
            -e inject="$WRITE_CALLS":delay_enter=300000
        pid=$(cat "$WORK/pid")
        local n=0 line hit=1
        while IFS= read -r line; do
            if [[ "$line" != *" = -1 "* && "$line" != *"<unfinished"* ]]; then
                n=$((n + 1))
                if ((n == point)); then hit=0; kill_run "$pid"; break; fi
            fi
        done <"$WORK/trace.fifo"
        kill_run "$pid"
        rm -f "$WORK/trace.fifo"
        return "$hit"
        ;;
    esac
}

# Whether the progress WHERE lies in the window where the images are new
# before the staged set is: on USB from P 40 to C 70 of a run that installs
# the images before the staging for want of room to keep them under a
# second name. The flash has none: its set is staged before the first
# erase.
staging_window() {
    local where=$1 letter value
    [[ "$MODEL" == usb && "$where" =~ ^([PC]):([0-9]+): ]] || return 1
    letter=${BASH_REMATCH[1]} value=${BASH_REMATCH[2]}
    grep -q 'they are installed before the staging' "$BOX_DIR/syslog" || return 1
    [[ "$letter" == C && "$value" -le 70 ]] || [[ "$letter" == P && "$value" -ge 40 ]]
}

FAILED=0
# A box that cannot be made or a run without a kill that fails ends the test.
reference_run >"$WORK/points" || exit $?
mapfile -t POINTS <"$WORK/points"
if ((MAX > 0 && ${#POINTS[@]} > MAX)); then
    # Spread over the whole run.
    picked=()
    for ((i = 0; i < MAX; i++)); do picked+=("${POINTS[i * ${#POINTS[@]} / MAX]}"); done
    POINTS=("${picked[@]}")
fi
POINTS+=(end+0 end+3 end+8)
if [[ -n "$ONLY" ]]; then IFS=, read -r -a POINTS <<<"$ONLY"; fi
what=$MODE
if [[ "$MODE" == every ]]; then what="every $EVERY ms"; fi
echo "== kill-point test: model $MODEL, ${#POINTS[@]} points ($what)"
printf '%-8s %-10s %-22s %-7s %-16s %-6s %-6s\n' point progress cut staged running rerun reboot

index=0
for point in "${POINTS[@]}"; do
    variants=(rerun reboot)
    if ((SAMPLE)); then
        if ((index % 2 == 0)); then variants=(rerun); else variants=(reboot); fi
    fi
    index=$((index + 1))
    declare -A result=([rerun]="-" [reboot]="-")
    where="" cut="" staged="" running="" bad=0
    for variant in "${variants[@]}"; do
        new_box
        if ! kill_at "$point"; then where="(ended)"; break; fi
        # What a power cut now would leave on every device.
        if [[ "$MODEL" == usb ]]; then cp --sparse=always "$BOX_DIR/boot.img" "$WORK/cut.img"; fi
        cp --sparse=always "$BOX_DIR/volume.img" "$WORK/cut-volume.img"
        cp --sparse=always "$BOX_DIR/disk.img" "$WORK/cut-disk.img"
        where=$(progress_now)
        where=${where:--}
        if [[ -z "$cut" ]]; then
            fsck=$(cut_view "$WORK/cut")
            read -r cstate cboot < <(classify "$WORK/cut")
            running_view "$WORK/running"
            read -r rstate rboot < <(classify "$WORK/running")
            cut="$cstate/$cboot"
            [[ "$fsck" == "-" ]] || cut="$cut/$fsck"
            running="$rstate/$rboot"
            window=0
            if [[ "$MODEL" == flash && "$where" =~ ^P:([0-9]+): ]] && ((BASH_REMATCH[1] >= 60 && BASH_REMATCH[1] < 100)); then
                window=1
            fi
            # A USB boot partition without the room for a second copy gets
            # its images in place, between P 40 and P 60.
            if [[ "$MODEL" == usb && "$where" =~ ^P:40: ]] &&
                grep -q 'the images are written in place' "$BOX_DIR/syslog"; then
                window=1
            fi
            if [[ "$cstate" == broken || "$rstate" == broken ]] && ((!window)); then bad=1; fi
            if [[ "$cstate" == broken || "$rstate" == broken ]] && ((window)); then cut="$cut(window)"; fi
            # New images need the whole staged set: outside the window
            # where the images are new before the set is.
            staged=$(cut_staged)
            if [[ "$cstate" == new || "$cstate" == mixed ]] && [[ "$staged" != whole ]]; then
                if staging_window "$where"; then staged="$staged(w)"; else bad=1; fi
            fi
        fi
        if [[ "$variant" == reboot ]]; then power_cut_reboot; fi
        rc=$(run_plain)
        running_view "$WORK/after"
        read -r astate _ < <(classify "$WORK/after")
        result[$variant]=$rc
        if [[ "$rc" != 0 ]]; then
            bad=1
            sed 's/^/    /' "$BOX_DIR/syslog" | tail -n 15 >"$WORK/last-failure.log" || true
            # What the power cut had left of the file system.
            if [[ "$MODEL" == usb ]]; then
                e2fsck -fn "$WORK/cut.img" 2>&1 | sed 's/^/    cut: /' >>"$WORK/last-failure.log" || true
            fi
        elif [[ "$astate" != new ]]; then
            bad=1
            result[$variant]="$rc:$astate"
        elif [[ "$(staged_state /volume1)" != whole ]]; then
            bad=1
            result[$variant]="$rc:part"
        elif [[ "$MODEL" == usb ]] && ! e2fsck -fn /dev/vemoboot2 >"$WORK/fsck.log" 2>&1; then
            # The finished run leaves a file system without errors.
            bad=1
            result[$variant]="$rc:fsck"
            sed 's/^/    /' "$WORK/fsck.log" >"$WORK/last-failure.log"
        fi
    done
    if [[ "$where" == "(ended)" ]]; then continue; fi
    printf '%-8s %-10s %-22s %-7s %-16s %-6s %-6s%s\n' "$point" "$where" "$cut" "$staged" "$running" "${result[rerun]}" \
        "${result[reboot]}" "$( ((bad)) && echo '  FAIL' )"
    if ((bad)); then
        FAILED=1
        if [[ -s "$WORK/last-failure.log" ]]; then cat "$WORK/last-failure.log"; rm -f "$WORK/last-failure.log"; fi
    fi
    unset result
done
if ((FAILED)); then
    echo "== kill-point test: FAILED"
    exit 1
fi
echo "== kill-point test: passed"
