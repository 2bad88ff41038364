#!/bin/bash
# usage: bash scripts/vm32/build-image.sh   (as root)
# Builds (once, cached) a small Debian 12 amd64 machine image that
# runs 32-bit Windows programs under 32-bit Wine (wine32:i386), for hosts whose
# kernel cannot run 32-bit code (no IA32 emulation, no KVM). The test command
# runs the 32-bit player and vdxrender in it (tests/vm32/).
#
# Nothing here touches the host's own packages except installing
# qemu-system-x86 / qemu-utils / debootstrap (waits for the apt lock).
# The VM's packages are installed into a chroot under $VM32_DIR/rootfs.
#
# A second run does only what changed: each stage is stamped in $VM32_DIR/.stamp-*;
# FORCE_IMAGE=1 re-makes disk.raw from rootfs.
# Each stamp holds the hash of the recipe it was made from: changing the package
# lists redoes the packages and everything after them; changing anything else in
# this script or in run-in-vm.sh re-makes disk.raw and re-runs the first boot
# (a few minutes; comments do not count). The first build takes 10-19 minutes, mostly apt.
# Output: $VM32_DIR/{vmlinuz,initrd.img,disk.raw}  (disk.raw holds a ready
#         32-bit Wine prefix in /root/.wine, created by a first boot)
set -euo pipefail
source "$(dirname "$0")/../lib/help.sh" "$@"
no_arguments "$@"

W=${VM32_DIR:-${AUTORUN_DEPS:-$HOME/.cache/autorun-deps}/vm32}
HERE=$(cd "$(dirname "$0")" && pwd)
ROOT=$W/rootfs
IMG=$W/disk.raw
LOG=$W/logs
SUITE=bookworm
mkdir -p "$W" "$LOG"
cd "$W"

# Same mirror as the host's apt (deb822 or one-line format).
mirror() {
    local m
    m=$(grep -h -E '^URIs:' /etc/apt/sources.list.d/*.sources 2>/dev/null |
        awk '{print $2}' | grep -v -- '-security' | head -1 || true)
    [ -n "$m" ] || m=$(grep -h -E '^deb ' /etc/apt/sources.list 2>/dev/null |
        awk '{print $2}' | grep -v -- '-security' | head -1 || true)
    [ -n "$m" ] || { echo "no Debian mirror in this machine's apt sources" >&2; return 1; }
    echo "$m"
}
MIRROR=${VM32_MIRROR:-$(mirror)}
SECMIRROR=${MIRROR%/debian}/debian-security

# What the machine holds (amd64 part, then 32-bit Wine and what a GUI program needs).
BASE_PACKAGES="linux-image-amd64 initramfs-tools xvfb xauth x11-utils x11-xserver-utils xdotool imagemagick
    fonts-dejavu-core fonts-liberation file alsa-utils python3"
WINE_PACKAGES="wine wine32:i386 libwine:i386 fonts-wine
    libgl1:i386 libgl1-mesa-dri:i386 libgnutls30:i386 libdbus-1-3:i386
    libxcomposite1:i386 libxcursor1:i386 libxfixes3:i386 libxi6:i386
    libxinerama1:i386 libxrandr2:i386 libxrender1:i386 libxxf86vm1:i386
    libasound2-plugins:i386
    gstreamer1.0-plugins-base:i386 gstreamer1.0-plugins-good:i386"

# Recipes: a stage is redone when the recipe it was made from changed.
RECIPE_PACKAGES=$(printf '%s\n' "$SUITE" "$BASE_PACKAGES" "$WINE_PACKAGES" | sha256sum | cut -c1-16)
RECIPE_IMAGE=$(cat "$HERE/build-image.sh" "$HERE/run-in-vm.sh" | grep -v '^[[:space:]]*#' | sha256sum | cut -c1-16)

t0=$SECONDS
stamp() { echo "$2" >"$W/.stamp-$1"; echo "== stage $1 done ($((SECONDS - t0)) s so far)"; }
have()  { [ -e "$W/.stamp-$1" ] && [ "$(cat "$W/.stamp-$1")" = "$2" ]; }

# ---------------------------------------------------------------- 0. host tools
if ! command -v qemu-system-x86_64 >/dev/null || ! command -v debootstrap >/dev/null; then
    apt-get -o DPkg::Lock::Timeout=900 install -y -q --no-install-recommends \
        qemu-system-x86 qemu-utils debootstrap e2fsprogs
fi

# ---------------------------------------------------------------- 1. debootstrap
if ! have debootstrap "$SUITE"; then
    rm -f "$W"/.stamp-*
    rm -rf "$ROOT"
    echo "== debootstrap $SUITE from $MIRROR"
    debootstrap --variant=minbase --arch=amd64 \
        --include=ca-certificates,kmod,procps,psmisc \
        "$SUITE" "$ROOT" "$MIRROR" >"$LOG/debootstrap.log" 2>&1
    stamp debootstrap "$SUITE"
fi

# ---------------------------------------------------------------- 2. packages
in_chroot() {
    mountpoint -q "$ROOT/proc" || mount -t proc proc "$ROOT/proc"
    mountpoint -q "$ROOT/sys"  || mount -t sysfs sys "$ROOT/sys"
    mountpoint -q "$ROOT/dev/pts" || mount -t devpts devpts "$ROOT/dev/pts"
    DEBIAN_FRONTEND=noninteractive LANG=C.UTF-8 chroot "$ROOT" "$@"
}
umount_chroot() {
    for m in dev/pts sys proc; do
        mountpoint -q "$ROOT/$m" && umount "$ROOT/$m" || true
    done
}
trap umount_chroot EXIT

if ! have packages "$RECIPE_PACKAGES"; then
    rm -f "$W/.stamp-initrd" "$W/.stamp-image" "$W/.stamp-firstboot"
    cat >"$ROOT/etc/apt/sources.list" <<EOF
deb $MIRROR $SUITE main
deb $MIRROR $SUITE-updates main
deb $SECMIRROR $SUITE-security main
EOF
    # no services may start inside the chroot
    printf '#!/bin/sh\nexit 101\n' >"$ROOT/usr/sbin/policy-rc.d"
    chmod +x "$ROOT/usr/sbin/policy-rc.d"
    echo 'APT::Install-Recommends "false";' >"$ROOT/etc/apt/apt.conf.d/90norecommends"
    in_chroot dpkg --add-architecture i386
    in_chroot apt-get update -q >"$LOG/chroot-apt.log" 2>&1
    # The boot/X/tools part (amd64)
    # shellcheck disable=SC2086
    in_chroot apt-get install -y -q $BASE_PACKAGES >>"$LOG/chroot-apt.log" 2>&1
    # 32-bit Wine plus the parts of its Recommends a GUI program needs.
    # Maintainer scripts that exec i386 binaries cannot run in this chroot
    # (host kernel has no IA32 emulation); such packages are configured at
    # first boot inside the VM (dpkg --configure -a), so do not fail here.
    # shellcheck disable=SC2086
    in_chroot apt-get install -y -q $WINE_PACKAGES >>"$LOG/chroot-apt.log" 2>&1 || echo "!! apt in chroot reported errors (see $LOG/chroot-apt.log); will finish with dpkg --configure -a at first boot"
    # postinst scripts that could not exec i386 helpers: re-run at first boot
    grep -a 'Exec format error' "$LOG/chroot-apt.log" |
        sed -n 's|^/var/lib/dpkg/info/\([^ ]*\)\.postinst:.*|\1|p' | sort -u \
        >"$ROOT/etc/vm32-rerun-postinst" || true
    in_chroot apt-get clean
    rm -rf "$ROOT"/var/lib/apt/lists/*_Packages "$ROOT"/var/cache/apt/*.bin
    stamp packages "$RECIPE_PACKAGES"
fi
# ---------------------------------------------------------------- 2b. small initrd
# Only what is needed to mount the root disk (MODULES=most made a 36 MB initrd
# that took ~10 s more to load and probe under TCG).
if ! have initrd "$RECIPE_PACKAGES"; then
    echo 'MODULES=list' >"$ROOT/etc/initramfs-tools/conf.d/vm32"
    printf '%s\n' virtio_pci virtio_blk ext4 >"$ROOT/etc/initramfs-tools/modules"
    in_chroot update-initramfs -u -k all >"$LOG/initramfs.log" 2>&1
    stamp initrd "$RECIPE_PACKAGES"
fi
umount_chroot

# ---------------------------------------------------------------- 3. VM files
# PID 1 of the VM: mount things, start Xvfb, run /job/run.sh, power off.
cat >"$ROOT/sbin/vmrun.sh" <<'EOF'
#!/bin/sh
# PID 1 inside the VM (kernel cmdline init=/sbin/vmrun.sh)
export PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin
export HOME=/root LANG=C.UTF-8 TERM=dumb
up() { cut -d' ' -f1 /proc/uptime; }
# (the initramfs has already moved /proc /sys /dev here)
mountpoint -q /proc || mount -t proc proc /proc
mountpoint -q /sys  || mount -t sysfs sys /sys
mountpoint -q /dev  || mount -t devtmpfs dev /dev
mkdir -p /dev/pts /dev/shm
mountpoint -q /dev/pts || mount -t devpts devpts /dev/pts
mount -t tmpfs tmpfs /dev/shm
mount -t tmpfs tmpfs /tmp
mount -t tmpfs tmpfs /run
mount -o remount,rw / 2>/dev/null
hostname vm32
ip link set lo up 2>/dev/null || true
echo "VMRUN: init started, uptime $(up) s"
modprobe -q 9pnet_virtio; modprobe -q 9p
for s in snd-hda-intel; do modprobe -q $s 2>/dev/null || true; done
mkdir -p /job /out /mnt/jobshare
# /job is a LOCAL copy (tmpfs) of the shared job folder: Wine loading a .exe
# straight from the 9p share got zero-filled code pages (crash at a jmp thunk).
if mount -t 9p -o trans=virtio,version=9p2000.L,msize=262144,ro job /mnt/jobshare 2>/dev/null; then
    mount -t tmpfs -o size=75% tmpfs /job && cp -a /mnt/jobshare/. /job/ &&
        echo "VMRUN: job folder copied ($(du -sh /job | cut -f1)), uptime $(up) s"
    umount /mnt/jobshare
else
    echo "VMRUN: no /job share"
fi
mount -t 9p -o trans=virtio,version=9p2000.L,msize=262144 out /out 2>/dev/null || echo "VMRUN: no /out share"
echo "init $(up)" >/out/timing.txt 2>/dev/null
export DISPLAY=:0 WINEPREFIX=/root/.wine WINEARCH=win32 WINEDEBUG=${WINEDEBUG:--all}
export GEOMETRY=${GEOMETRY:-1280x1024x24}
[ -f /job/vm.env ] && . /job/vm.env
if [ ! -e /job/noX ]; then
    Xvfb :0 -screen 0 "$GEOMETRY" -nolisten tcp -ac >/tmp/Xvfb.log 2>&1 &
    i=0; while [ ! -e /tmp/.X11-unix/X0 ] && [ $i -lt 300 ]; do sleep 0.1; i=$((i+1)); done
    xdpyinfo >/dev/null 2>&1 && echo "VMRUN: Xvfb ready, uptime $(up) s" || echo "VMRUN: Xvfb NOT ready"
fi
echo "shell $(up)" >>/out/timing.txt 2>/dev/null
echo "VMRUN: ready for job, uptime $(up) s"
JOBSH=/job/run.sh; [ -f $JOBSH ] || JOBSH=/out/.cmd.sh    # run-in-vm.sh DIR OUT -- CMD
if [ -f $JOBSH ]; then
    ( cd /job && sh $JOBSH ) >/out/job.log 2>&1
    echo "VMRUN: job exit code $?, uptime $(up) s"
else
    echo "VMRUN: no /job/run.sh"
fi
echo "end $(up)" >>/out/timing.txt 2>/dev/null
wineserver -k 2>/dev/null
cp /tmp/Xvfb.log /out/ 2>/dev/null
dmesg >/out/dmesg.txt 2>/dev/null
grep -q -E 'Oops|BUG:|segfault' /out/dmesg.txt 2>/dev/null && echo "VMRUN: kernel reported Oops/BUG/segfault, see dmesg.txt"
sync; umount /out 2>/dev/null; mount -o remount,ro / 2>/dev/null; sync
echo "VMRUN: powering off, uptime $(up) s"
sleep 30 &          # started before power-off: nothing is read from disk after it
echo o >/proc/sysrq-trigger
wait
EOF
chmod +x "$ROOT/sbin/vmrun.sh"

# helper usable by jobs: screenshot to /out/NAME.png and print a pixel
cat >"$ROOT/usr/local/bin/shot" <<'EOF'
#!/bin/sh
# shot NAME [X Y] — screenshot of the whole Xvfb screen to /out/NAME.png;
# with X Y, also prints the colour of that pixel.
import -window root "/out/$1.png" && echo "shot: /out/$1.png"
[ -n "$3" ] && convert "/out/$1.png" -format "pixel($2,$3)=%[pixel:p{$2,$3}]\n" info:
EOF
chmod +x "$ROOT/usr/local/bin/shot"
echo vm32 >"$ROOT/etc/hostname"
printf '/dev/vda / ext4 rw,noatime 0 1\n' >"$ROOT/etc/fstab"

# kernel + initrd next to the image
K=$(ls "$ROOT"/boot/vmlinuz-* | sort -V | tail -1)
I=$(ls "$ROOT"/boot/initrd.img-* | sort -V | tail -1)
cp -u "$K" "$W/vmlinuz"; cp -u "$I" "$W/initrd.img"

# ---------------------------------------------------------------- 4. disk image
if [ ! -e "$IMG" ] || [ -n "${FORCE_IMAGE:-}" ] || ! have image "$RECIPE_PACKAGES-$RECIPE_IMAGE"; then
    rm -f "$W/.stamp-firstboot"
    used=$(du -sm "$ROOT" | cut -f1)
    size=$(( used + 1024 + used / 2 ))         # MiB, room for prefix & runs
    rm -f "$IMG.tmp"
    truncate -s "${size}M" "$IMG.tmp"
    mkfs.ext4 -q -F -L vm32root -d "$ROOT" "$IMG.tmp"
    mv "$IMG.tmp" "$IMG"
    stamp image "$RECIPE_PACKAGES-$RECIPE_IMAGE"
fi

# ---------------------------------------------------------------- 5. first boot
# Boots the image read-write once: finishes dpkg configuration and creates the
# 32-bit Wine prefix, so every later run (-snapshot) starts with it ready.
if ! have firstboot "$RECIPE_PACKAGES-$RECIPE_IMAGE"; then
    J=$(mktemp -d "$W/firstboot-job.XXXX")
    cat >"$J/run.sh" <<'EOF'
set -x
# finish what the chroot could not do (maintainer scripts that exec i386 code)
dpkg --configure -a
for p in $(cat /etc/vm32-rerun-postinst 2>/dev/null); do
    sh "/var/lib/dpkg/info/$p.postinst" configure && echo "re-ran $p.postinst"
done
rm -rf /root/.wine
wine --version
file /usr/lib/wine/wine /usr/lib/wine/wineserver32 2>/dev/null
t=$(cut -d' ' -f1 /proc/uptime)
# On a loaded host the emulated machine is slow enough for Wine's own start-up waits to time out (the explorer
# process, the boot event): the prefix is then half made. Update it again until a program starts in it.
rc=1
for try in 1 2 3; do
    mode=-i; [ $try -gt 1 ] && mode=-u
    WINEDLLOVERRIDES="mscoree=;mshtml=" WINEDEBUG=err+all wineboot $mode
    wineserver -w
    if wine cmd /c echo vm32-prefix-ready 2>/dev/null | grep -q vm32-prefix-ready; then rc=0; break; fi
    echo "prefix not ready after wineboot $mode (try $try)"
done
t2=$(cut -d' ' -f1 /proc/uptime)
# No window manager under Xvfb: tell Wine's X11 driver not to wait for one
# (else every window destruction waits 2 s); Wine draws the frames itself.
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f
# A crashing program ends instead of waiting forever on winedbg's "Program
# Error" dialog (the report goes to winedbg's own hidden console, not to the
# log: for a backtrace run the program under winedbg, see jobs/autorun-debug).
wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f
wineserver -w
echo "prefix_creation_seconds $(awk "BEGIN{print $t2-$t}") rc=$rc" | tee /out/prefix-time.txt
ls /root/.wine/drive_c/windows/system32 | wc -l
grep -m1 -i arch /root/.wine/system.reg
EOF
    OUT=$W/logs/firstboot
    rm -rf "$OUT"; mkdir -p "$OUT"
    VM32_PERSIST=1 VM32_NICE=0 VM32_TIMEOUT=${VM32_FIRSTBOOT_TIMEOUT:-3600} \
        bash "$HERE/run-in-vm.sh" "$J" "$OUT" || true      # judged by prefix-time.txt below
    cat "$OUT/job.log" || true
    if grep -q 'prefix_creation_seconds .* rc=0' "$OUT/prefix-time.txt" 2>/dev/null; then
        stamp firstboot "$RECIPE_PACKAGES-$RECIPE_IMAGE"
    else
        echo "!! first boot did not create the Wine prefix; see $OUT"; exit 1
    fi
    rm -rf "$J"
fi
echo "== image ready: $IMG ($(du -h --apparent-size "$IMG" | cut -f1) apparent, $(du -h "$IMG" | cut -f1) on disk); total $((SECONDS - t0)) s"
