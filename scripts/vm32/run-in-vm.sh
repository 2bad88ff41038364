#!/bin/bash
# run-in-vm.sh JOBDIR [OUTDIR] [-- COMMAND...]
# Boots the machine made by build-image.sh, runs JOBDIR/run.sh inside it with
# /bin/sh (or, if JOBDIR has no run.sh, COMMAND, e.g. -- wine Foo.exe), as
# root, under Xvfb :0 with a 32-bit Wine prefix in /root/.wine; powers off and
# leaves the results in OUTDIR (default $VM32_DIR/runs/NAME-DATE).
# Exit status: the job's (run.sh / COMMAND) exit code if the VM ran and
# powered off normally; 124 = VM32_TIMEOUT hit; 3 = the job never finished;
# other = qemu failed (see OUTDIR/qemu.stderr).
#
# Inside the VM:  /job = a local (tmpfs) copy of JOBDIR, cd'ed into; changes
#                 are not copied back (run .exe files from here, not from 9p)
#                 /out = OUTDIR (read-write 9p share; write results here)
#                 env DISPLAY=:0 WINEPREFIX=/root/.wine WINEARCH=win32
#                 WINEDEBUG=-all (override in JOBDIR/vm.env, which is sourced)
#                 `shot NAME [X Y]` saves /out/NAME.png (and prints a pixel)
#                 JOBDIR/noX present = do not start Xvfb
# OUTDIR gets:    console.log (serial console, host-elapsed seconds prefixed),
#                 job.log (stdout+stderr of run.sh), timing.txt (guest uptime
#                 at init / ready / end), Xvfb.log, whatever run.sh wrote.
# The disk is used with -snapshot: nothing a job does persists.
# Env: VM32_DIR (~/.cache/vm32) VM32_TIMEOUT (1800 s) VM32_MEM (4096 MiB)
#      VM32_SMP (2) VM32_PERSIST=1 (write to the disk, used by build-image.sh)
#      VM32_NICE (19; the first boot of build-image.sh runs at 0, its Wine start-up times out when starved)
#      VM32_CDROM=ISO: the disc image in two IDE CD-ROM drives (the guest's sr0 and sr1): the first reads at
#      VM32_CDROM_BPS bytes a second (614400, a 4x drive's 600 KB/s), the second as fast as the host gives it
set -euo pipefail
W=${VM32_DIR:-${AUTORUN_DEPS:-$HOME/.cache/autorun-deps}/vm32}
[ -d "${1:-}" ] || { echo "usage: $0 JOBDIR [OUTDIR] [-- COMMAND...]" >&2; exit 2; }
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
