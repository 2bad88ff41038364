#!/bin/bash
# usage: bash scripts/vm32/run-in-vm.sh JOBDIR [OUTDIR] [-- COMMAND...]
# Boots the emulated machine that scripts/vm32/build-image.sh made (an amd64 Debian 12 under
# qemu-system-x86_64, no KVM needed), runs one job in it, powers it off and leaves the results in OUTDIR
# (default $VM32_DIR/runs/NAME-DATE). Nothing a job does to the machine's disk persists (-snapshot).
#
# What the job sees:
#   /job       a copy of JOBDIR in memory (tmpfs), the current folder; changes are not copied back
#   /out       OUTDIR itself, shared read-write: what the job writes here is on the host at once
#   runs       /job/run.sh with /bin/sh as root, or without one COMMAND (e.g. -- wine Foo.exe); its standard
#              output and error go to /out/job.log
#   display    Xvfb :0 (1280x1024x24, $GEOMETRY), no window manager; /job/noX: no X server
#   Wine       Debian 12's 32-bit Wine 8 (wine32:i386), a ready prefix in /root/.wine (WINEARCH=win32),
#              WINEDEBUG=-all; /job/vm.env, if there, is sourced first (to change these)
#   installed  python3, xdotool, ImageMagick (import, convert), x11-utils, alsa-utils, fonts (DejaVu,
#              Liberation, Wine's), gstreamer's base and good plug-ins; an Intel HD Audio sound card with no
#              host output; no network
#   `shot NAME [X Y]`  a screenshot of the whole screen to /out/NAME.png (with X Y: that pixel's colour)
#   CD-ROM     with VM32_CDROM=ISO, the disc image in two IDE drives, /dev/sr0 (read at VM32_CDROM_BPS, default
#              614400 bytes a second: a 4x drive) and /dev/sr1 (full speed), not mounted (mount them yourself)
# OUTDIR also gets: console.log (the serial console, host seconds prefixed), timing.txt (the machine's uptime
# at init, ready and end), host-timing.txt, Xvfb.log, dmesg.txt, qemu.stderr.
# Exit status: the job's exit code when the machine ran and powered off; 124 VM32_TIMEOUT was hit; 3 the job
# never finished; another: qemu failed (see OUTDIR/qemu.stderr).
# Environment: VM32_DIR (the image, default $AUTORUN_DEPS/vm32), VM32_TIMEOUT (1800 s), VM32_MEM (4096 MiB),
# VM32_SMP (2 processors), VM32_NICE (19; build-image.sh's first boot runs at 0, its Wine start-up times out
# when starved), VM32_PERSIST=1 (write to the disk: build-image.sh), VM32_CDROM, VM32_CDROM_BPS.
# Example: mkdir job && printf 'wine cmd /c ver\n' >job/run.sh && bash scripts/vm32/run-in-vm.sh job out
set -euo pipefail
W=${VM32_DIR:-${AUTORUN_DEPS:-$HOME/.cache/autorun-deps}/vm32}
source "$(dirname "$0")/../lib/help.sh" "$@"
[ -d "${1:-}" ] || { echo "run-in-vm.sh: ${1:+no folder $1: }the job folder is missing" >&2; usage_text >&2; exit 2; }
JOB=$(realpath "$1"); shift
OUT=$W/runs/$(basename "$JOB")-$(date +%Y%m%d-%H%M%S)
if [ $# -gt 0 ] && [ "$1" != -- ]; then OUT=${1:-$OUT}; shift; fi
mkdir -p "$OUT"; OUT=$(realpath "$OUT")
rm -f "$OUT/.cmd.sh"
if [ "${1:-}" = -- ]; then      # COMMAND, quoted for /bin/sh
    shift; for a in "$@"; do printf "'%s' " "${a//\'/\'\\\'\'}"; done >"$OUT/.cmd.sh"; echo >>"$OUT/.cmd.sh"
fi
for f in vmlinuz initrd.img disk.raw; do
    [ -e "$W/$f" ] || { echo "missing $W/$f: run build-image.sh first" >&2; exit 2; }
done
SNAP=-snapshot; [ -n "${VM32_PERSIST:-}" ] && SNAP=
CDROM=()
if [ -n "${VM32_CDROM:-}" ]; then
    [ -f "$VM32_CDROM" ] || { echo "no disc image $VM32_CDROM" >&2; exit 2; }
    iso=$(realpath "$VM32_CDROM")
    CDROM=(-drive "file=$iso,format=raw,if=ide,index=0,media=cdrom,readonly=on,throttling.bps-read=${VM32_CDROM_BPS:-614400}"
           -drive "file=$iso,format=raw,if=ide,index=1,media=cdrom,readonly=on")
fi
START=${EPOCHREALTIME/./}

# smap=off: QEMU 7.2 TCG emulates the iret that 32-bit Wine uses to return
# to Windows code with kernel-privilege stack reads; with SMAP on (-cpu max)
# the guest kernel Oopses ("supervisor read access in user mode") and kills
# wineboot.exe / start.exe.
set +e
nice -n "${VM32_NICE:-19}" timeout "${VM32_TIMEOUT:-1800}" qemu-system-x86_64 \
    -nodefaults -machine pc -accel tcg,thread=multi -cpu max,smap=off \
    -smp "${VM32_SMP:-2}" -m "${VM32_MEM:-4096}" \
    -kernel "$W/vmlinuz" -initrd "$W/initrd.img" \
    -append "console=ttyS0 root=/dev/vda rw init=/sbin/vmrun.sh panic=1 mitigations=off ${VM32_KERNEL_LOG:-quiet loglevel=3}" \
    -drive "file=$W/disk.raw,format=raw,if=virtio,cache=unsafe" $SNAP "${CDROM[@]}" \
    -virtfs "local,path=$JOB,mount_tag=job,security_model=none,readonly=on" \
    -virtfs "local,path=$OUT,mount_tag=out,security_model=none" \
    -audiodev none,id=snd0 -device intel-hda -device hda-duplex,audiodev=snd0 \
    -display none -serial stdio -monitor none -nic none -no-reboot \
    </dev/null 2>"$OUT/qemu.stderr" |
while IFS= read -r line; do
    now=${EPOCHREALTIME/./}; el=$(( (now - START) / 10000 ))
    printf '[%4d.%02d] %s\n' $((el / 100)) $((el % 100)) "${line%$'\r'}"
done | tee "$OUT/console.log"
rc=${PIPESTATUS[0]}
set -e
END=${EPOCHREALTIME/./}; el=$(( (END - START) / 10000 ))
ready=$(grep -m1 'VMRUN: ready for job' "$OUT/console.log" | sed 's/^\[ *\([0-9.]*\)\].*/\1/')
job=$(grep -m1 -o 'VMRUN: job exit code [0-9]*' "$OUT/console.log" | awk '{print $NF}')
{
    echo "host_wall_seconds $((el / 100)).$(printf %02d $((el % 100)))"
    echo "host_seconds_to_ready ${ready:-?}"
    echo "qemu_exit $rc"
    echo "job_exit ${job:-?}"
} | tee "$OUT/host-timing.txt"
[ "$rc" = 124 ] && echo "!! timed out after ${VM32_TIMEOUT:-1800} s" >&2
echo "results in $OUT"
[ "$rc" = 0 ] && exit "${job:-3}"
exit $rc
