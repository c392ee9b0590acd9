# The flash model of the simulated box (sourced by box.sh): the boot loader,
# the kernel, the ramdisk, the vendor data, the boot-loader configuration and
# the RedBoot FIS directory live in six partitions of a NOR flash with 64K
# erase blocks, the plain files /dev/mtd0 ... /dev/mtd5 that the updater's
# MTD layer emulates (platform/mtd_device.h): their layout, lock flags and
# fault counters are in /dev/mtd-flash.conf, the flash's own bytes in
# /dev/mtd-flash.img. /dev/mtd5 holds the FIS directory: one 256-byte record
# per partition (name, flash base, size, data length; little-endian), ended
# by a record of 0xFF. Every partition starts locked.
#
#   mtd0 RedBoot         2 blocks    mtd3 vendor           1 block
#   mtd1 zImage          6 blocks    mtd4 RedBoot Config   1 block
#   mtd2 rd.gz           6 blocks    mtd5 FIS Directory    1 block

FLASH_BLOCK=65536
FLASH_GROW_RAMDISK=0
FLASH_GROW_KERNEL=0
FLASH_NO_ROOM=0
FLASH_NO_RAMDISK=0
FLASH_NO_KERNEL=0
FLASH_WITH_VENDOR=0
FLASH_WITH_BOOTLOADER=0
FLASH_WRITE_FAULTS=()
FLASH_ERASE_FAULTS=()

MODEL_HELP=$(cat <<'HELP'

The flash (--model flash):
  --grow-ramdisk        the patch's rd.bin needs two blocks more than the
                        rd.gz partition holds; zImage (three spare blocks)
                        gives them: zImage shrinks, rd.gz moves down and grows
  --grow-kernel         the patch's zImage needs one block more than its
                        partition holds; rd.gz gives it and moves up
  --no-room             the patch's rd.bin needs more blocks than any
                        partition can give (exit 20 after the rollback)
  --no-ramdisk          the patch carries no rd.bin (rd.gz is kept, or only
                        moved)
  --no-kernel           the patch carries no zImage
  --with-vendor         the patch carries a vendor file
  --with-bootloader     the patch carries RedBoot.msys (written only when the
                        running build is 3798 or older: --system-build 3798)
  --write-fault MTD[:N] the next N (default 3, every try) writes of /dev/MTD
                        fail, e.g. --write-fault mtd2 (exit 20 after the
                        rollback)
  --erase-fault MTD[:N] the next N (default 3) erases of /dev/MTD fail
HELP
)

model_option() {
    case "$1" in
    --grow-ramdisk) FLASH_GROW_RAMDISK=1 ;;
    --grow-kernel) FLASH_GROW_KERNEL=1 ;;
    --no-room) FLASH_NO_ROOM=1 ;;
    --no-ramdisk) FLASH_NO_RAMDISK=1 ;;
    --no-kernel) FLASH_NO_KERNEL=1 ;;
    --with-vendor) FLASH_WITH_VENDOR=1 ;;
    --with-bootloader) FLASH_WITH_BOOTLOADER=1 ;;
    --write-fault | --erase-fault)
        [[ $# -ge 2 && "$2" =~ ^mtd[0-5](:[0-9]+)?$ ]] ||
            { echo "simbox: $1 needs mtd0 ... mtd5, optionally :N" >&2; return 1; }
        if [[ "$1" == --write-fault ]]; then FLASH_WRITE_FAULTS+=("$2"); else FLASH_ERASE_FAULTS+=("$2"); fi
        MODEL_USED=2
        return 0
        ;;
    *) return 1 ;;
    esac
    MODEL_USED=1
}

model_describe() { echo "flash model (RedBoot FIS directory, /dev/mtd0 ... /dev/mtd5, emulated NOR flash, 64K erase blocks)"; }

model_teardown() {
    rm -f /dev/mtd0 /dev/mtd1 /dev/mtd2 /dev/mtd3 /dev/mtd4 /dev/mtd5 /dev/mtd-flash.conf /dev/mtd-flash.img
}

FLASH_NAMES=("RedBoot" "zImage" "rd.gz" "vendor" "RedBoot Config" "FIS Directory")
FLASH_BLOCKS=(2 6 6 1 1 1)

flash_faults() { # MTD: "erase-faults write-faults" of the options
    local f erase=0 write=0 n
    for f in "${FLASH_ERASE_FAULTS[@]}"; do
        n=3
        if [[ "$f" == *:* ]]; then n=${f#*:}; fi
        if [[ "${f%%:*}" == "$1" ]]; then erase=$n; fi
    done
    for f in "${FLASH_WRITE_FAULTS[@]}"; do
        n=3
        if [[ "$f" == *:* ]]; then n=${f#*:}; fi
        if [[ "${f%%:*}" == "$1" ]]; then write=$n; fi
    done
    echo "$erase $write"
}

# One FIS record: NAME BASE SIZE DATALEN (256 bytes on standard output).
flash_fis_record() {
    perl -e 'my ($n, $b, $s, $l) = @ARGV;
             print pack("a16 V V V V V", $n, $b, 0x8000 + $b, $s, 0x8000, $l), "\0" x 220;' "$@"
}

model_setup() {
    local i start=0 size dev faults dir="$BOX_DIR/flash"
    local sizes=(98304 230000 300000 2048 4096 0)
    mkdir -p "$dir"
    box_image "$dir/RedBoot" RedBoot "$SYSTEM_BUILD" "${sizes[0]}"
    box_image "$dir/zImage" zImage "$SYSTEM_BUILD" "${sizes[1]}"
    box_image "$dir/rd.gz" rd.bin "$SYSTEM_BUILD" "${sizes[2]}"
    box_image "$dir/vendor" vendor "$SYSTEM_BUILD" "${sizes[3]}"
    box_image "$dir/RedBoot Config" config "$SYSTEM_BUILD" "${sizes[4]}"

    : >"$dir/fis"
    {
        printf '# the flash of the simulated box\nerasesize %d\nflashsize %d\nunits 0\n' \
            "$FLASH_BLOCK" $((17 * FLASH_BLOCK))
        for i in 0 1 2 3 4 5; do
            size=$((FLASH_BLOCKS[i] * FLASH_BLOCK))
            read -r -a faults < <(flash_faults "mtd$i")
            printf 'part mtd%d 0x%08X 0x%08X 0x0 1 %d %d\n' "$i" "$start" "$size" "${faults[0]}" "${faults[1]}"
            flash_fis_record "${FLASH_NAMES[i]}" "$start" "$size" "${sizes[i]}" >>"$dir/fis"
            start=$((start + size))
        done
    } >/dev/mtd-flash.conf
    head -c 256 /dev/zero | tr '\0' '\377' >>"$dir/fis"

    for i in 0 1 2 3 4 5; do
        dev=/dev/mtd$i
        size=$((FLASH_BLOCKS[i] * FLASH_BLOCK))
        if ((i == 5)); then cp "$dir/fis" "$dev"; else cp "$dir/${FLASH_NAMES[i]}" "$dev"; fi
        # The rest of each partition is erased flash.
        head -c $((size - $(stat -c %s "$dev"))) /dev/zero | tr '\0' '\377' >>"$dev"
    done
    rm -f /dev/mtd-flash.img
    printf '0\n' >/proc/sys/kernel/vemo_dyn_module
}

model_patch_images() {
    local dir=$1 kernel=240000 ramdisk=310000
    if ((FLASH_GROW_RAMDISK)); then kernel=190000 ramdisk=$((7 * FLASH_BLOCK + 40000)); fi
    if ((FLASH_GROW_KERNEL)); then kernel=$((6 * FLASH_BLOCK + 30000)); fi
    if ((FLASH_NO_ROOM)); then ramdisk=$((11 * FLASH_BLOCK)); fi
    if ((!FLASH_NO_KERNEL)); then box_image "$dir/zImage" zImage "$PATCH_BUILD" "$kernel"; fi
    if ((!FLASH_NO_RAMDISK)); then box_image "$dir/rd.bin" rd.bin "$PATCH_BUILD" "$ramdisk"; fi
    if ((FLASH_WITH_VENDOR)); then box_image "$dir/vendor" vendor "$PATCH_BUILD" 3000; fi
    if ((FLASH_WITH_BOOTLOADER)); then box_image "$dir/RedBoot.msys" RedBoot "$PATCH_BUILD" 100000; fi
    # The patch's list of its images, checked before the flash is touched.
    local names=() n
    for n in RedBoot.msys zImage rd.bin vendor; do
        if [[ -e "$dir/$n" ]]; then names+=("$n"); fi
    done
    if ((${#names[@]})); then box_checksum_list "$dir" "${names[@]}" >"$dir/checksum.vemo"; fi
}

model_report() {
    local i line
    echo "== flash (FIS directory in /dev/mtd5; emulated layout in /dev/mtd-flash.conf)"
    perl -e '
        open(my $f, "<", "/dev/mtd5") or die "/dev/mtd5: $!\n";
        binmode($f);
        while (read($f, my $r, 256) == 256) {
            last if substr($r, 0, 1) eq "\xFF";
            my ($n, $b, undef, $s, undef, $l) = unpack("Z16 V V V V V", $r);
            printf("  %-16s base 0x%08X  size 0x%08X  data length 0x%08X\n", $n, $b, $s, $l);
        }'
    for i in 0 1 2 3 4; do
        printf '  /dev/mtd%d  %s\n' "$i" "$(box_header "/dev/mtd$i")"
    done
    while read -r line; do
        if [[ "$line" == part* ]]; then echo "  layout: $line"; fi
    done </dev/mtd-flash.conf
    if [[ -d "$VOLUME/upd@te/b@ckup" ]]; then
        echo "  the partition backup $VOLUME/upd@te/b@ckup is still there"
    fi
}
