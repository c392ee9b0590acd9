# shellcheck shell=bash disable=SC2034
# The USB-boot model of the simulated box (sourced by box.sh): the kernel,
# the ramdisk and the vendor file live on the second partition of a USB boot
# device, an ext2 image on a loop device named /dev/vemoboot2, next to the
# partition's checksum.vemo; /proc/sys/kernel/vemo_dyn_module says "1".

USB_BAD_CHECKSUM=0
USB_NO_CHECKSUM_LINE=0
USB_NO_VENDOR=0
USB_NO_ZIMAGE=0
USB_OLD_WITHOUT_VENDOR=0
USB_BOOT_BUSY=0
USB_BOOT_FREE=""
USB_BOOT_SIZE=8M

MODEL_HELP=$(cat <<'HELP'

The USB boot device (--model usb):
  --bad-checksum        the patch's checksum.vemo lists a wrong checksum for
                        rd.bin: the verification fails (exit 21) and the old
                        images come back
  --no-checksum-line    the patch's checksum.vemo has no line for rd.bin: the
                        install fails (exit 16) and the old images come back
  --no-vendor           the patch carries no vendor file (it is kept)
  --no-zimage           the patch carries no zImage (exit 19)
  --old-without-vendor  the boot device holds no vendor file before the run
  --boot-busy           the boot partition is mounted at /tmp/bootmnt already
                        (exit 21)
  --boot-free SIZE      fill the boot partition (file simbox.filler) until
                        about SIZE stays free: with less than the new images
                        need beside the old ones (try 100K) each image is
                        written in place; with less than the images grow by
                        (try 8K) the install fails (exit 16)
HELP
)

model_option() {
    case "$1" in
    --bad-checksum) USB_BAD_CHECKSUM=1 ;;
    --no-checksum-line) USB_NO_CHECKSUM_LINE=1 ;;
    --no-vendor) USB_NO_VENDOR=1 ;;
    --no-zimage) USB_NO_ZIMAGE=1 ;;
    --old-without-vendor) USB_OLD_WITHOUT_VENDOR=1 ;;
    --boot-busy) USB_BOOT_BUSY=1 ;;
    --boot-free)
        [[ $# -ge 2 && "$2" =~ ^[0-9]+[KM]?$ ]] || { echo "simbox: $1 needs a size (100K)" >&2; return 1; }
        USB_BOOT_FREE=$2
        MODEL_USED=2
        return 0
        ;;
    *) return 1 ;;
    esac
    MODEL_USED=1
}

model_describe() { echo "USB-boot model (boot partition /dev/vemoboot2, ext2, $USB_BOOT_SIZE)"; }

model_teardown() {
    box_umount /tmp/bootmnt
    box_umount "$BOX_DIR/mnt/boot"
    rm -f /dev/vemoboot2
}

# The images of one build into DIR: zImage, rd.bin and (unless told
# otherwise) vendor.
usb_images() { # DIR BUILD WITH-ZIMAGE WITH-VENDOR SIZE-STEP
    local dir=$1 build=$2 step=$5
    if (($3)); then box_image "$dir/zImage" zImage "$build" $((300000 + step)); fi
    box_image "$dir/rd.bin" rd.bin "$build" $((600000 + step))
    if (($4)); then box_image "$dir/vendor" vendor "$build" 2048; fi
}

usb_present() { # DIR: the image names present, in table order
    local n
    for n in zImage rd.bin vendor; do
        if [[ -e "$1/$n" ]]; then echo "$n"; fi
    done
}

model_setup() {
    local img="$BOX_DIR/boot.img" dev mnt="$BOX_DIR/mnt/boot" names
    truncate -s "$(bytes_of "$USB_BOOT_SIZE")" "$img"
    mkfs.ext2 -q -F "$img" >/dev/null
    dev=$(box_loop_attach "$img")
    box_node vemoboot2 "$dev"
    box_mount_ro /dev/vemoboot2 "$mnt"
    mount -o remount,rw "$mnt"
    rmdir "$mnt/lost+found" 2>/dev/null || true
    usb_images "$mnt" "$SYSTEM_BUILD" 1 $((!USB_OLD_WITHOUT_VENDOR)) 0
    mapfile -t names < <(usb_present "$mnt")
    box_checksum_list "$mnt" "${names[@]}" >"$mnt/checksum.vemo"
    if [[ -n "$USB_BOOT_FREE" ]]; then
        local avail want
        # As root sees it: the blocks kept for root are room too.
        avail=$(($(stat -f -c '%f * %S' "$mnt")))
        want=$(bytes_of "$USB_BOOT_FREE")
        if ((avail > want)); then head -c $((avail - want)) /dev/zero >"$mnt/simbox.filler" 2>/dev/null || true; fi
    fi
    umount "$mnt"

    printf '1\n' >/proc/sys/kernel/vemo_dyn_module
    printf '0\n' >/proc/sys/kernel/vemo_install_flag
    if ((USB_BOOT_BUSY)); then
        mkdir -p /tmp/bootmnt
        mount /dev/vemoboot2 /tmp/bootmnt
    fi
}

model_patch_images() {
    local dir=$1 names list ck rest
    usb_images "$dir" "$PATCH_BUILD" $((!USB_NO_ZIMAGE)) $((!USB_NO_VENDOR)) 20000
    mapfile -t names < <(usb_present "$dir")
    list=$(box_checksum_list "$dir" "${names[@]}")
    if ((USB_BAD_CHECKSUM)); then
        list=$(while read -r ck rest; do
            if [[ "$rest" == *" rd.bin "* ]]; then ck=$(((ck + 1) % 4294967296)); fi
            echo "$ck $rest"
        done <<<"$list")
    fi
    if ((USB_NO_CHECKSUM_LINE)); then
        list=$(grep -v ' rd\.bin ' <<<"$list")
    fi
    printf '%s\n' "$list" >"$dir/checksum.vemo"
}

model_report() {
    local mnt="$BOX_DIR/mnt/boot" n
    if box_is_mounted /tmp/bootmnt; then
        mnt=/tmp/bootmnt
    else
        box_mount_ro /dev/vemoboot2 "$mnt"
    fi
    echo "== boot device /dev/vemoboot2"
    for n in zImage rd.bin vendor; do
        if [[ -e "$mnt/$n" ]]; then
            printf '  %-14s %s\n' "$n" "$(box_header "$mnt/$n")"
        else
            printf '  %-14s (none)\n' "$n"
        fi
    done
    echo "  checksum.vemo:"
    sed 's/^/    /' "$mnt/checksum.vemo" 2>/dev/null || echo "    (none)"
    printf '  install flag:  %s\n' "$(tr -d '\n' </proc/sys/kernel/vemo_install_flag)"
    if [[ "$mnt" != /tmp/bootmnt ]]; then umount "$mnt"; fi
}
