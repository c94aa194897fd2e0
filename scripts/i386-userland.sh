# Sourced after common.sh by i386-tests.sh: the emulated 32-bit Debian
# userland in which the shipped (i686) kestrune.exe runs under Debian's own
# 32-bit Wine, on a kernel that executes no 32-bit code.
#
# Everything lives in one folder, build/i386-wine/, which may be deleted at
# any time: qemu-i386 and debootstrap from bookworm-backports (unpacked, not
# installed), an i386 bookworm root with Wine 8.0 inside, and a booted Wine
# prefix that each run copies. The folder is reused while a stamp holds the
# hash of the recipe that made it, and made again when the recipe changes.
#
# Nothing on the host changes how its own Wine runs: no i386 architecture, no
# 32-bit Wine, no apt source. The binfmt_misc entry that sends i386 programs
# to qemu has a name of its own and lives only as long as the run.

I386=$(realpath -m "$BUILD/i386-wine")  # as /proc shows the root of a process
I386_ROOT=$I386/root
I386_QEMU=$I386/tools/qemu/usr/bin/qemu-i386
I386_TEMPLATE=/kestrune/template   # inside the root
BINFMT_DIR=/proc/sys/fs/binfmt_misc
BINFMT_NAME=kestrune-i386
DEBIAN_KEYRING=/usr/share/keyrings/debian-archive-keyring.gpg

# Wine and the X client libraries it loads at run time (recommended only,
# and recommendations are left out to keep the root small).
I386_PACKAGES=(wine wine32 libwine fonts-wine
               libx11-6 libxext6 libxrender1 libxrandr2 libxi6 libxcursor1 libxcomposite1
               libxfixes3 libxinerama1 libfreetype6 libfontconfig1 fontconfig-config
               fonts-dejavu-core)

# A command in the root, with an environment of its own: the host's paths and
# prefix mean nothing there. Callers add VAR=VALUE words before the command.
IN_ROOT=(chroot "$I386_ROOT" /usr/bin/env -i PATH=/usr/bin:/bin:/usr/sbin:/sbin HOME=/root
         LANG=C.UTF-8 WINEDEBUG="$WINEDEBUG" WINEDLLOVERRIDES="$WINEDLLOVERRIDES")

# Why the 32-bit tests cannot run on this machine; nothing when they can.
i386_unavailable() {
  if [ "$(id -u)" -ne 0 ]; then
    echo "not root (a chroot and binfmt_misc need it)"
  elif [ "$(. /etc/os-release && echo "${VERSION_CODENAME:-}")" != bookworm ]; then
    echo "not Debian 12 (bookworm), whose packages the 32-bit userland is made of"
  elif ! grep -qw binfmt_misc /proc/filesystems && ! modprobe binfmt_misc 2>/dev/null; then
    echo "this kernel has no binfmt_misc"
  elif [ ! -r "$DEBIAN_KEYRING" ]; then
    echo "no Debian archive keyring ($DEBIAN_KEYRING)"
  fi
}

# The Debian mirror apt already uses for bookworm, read from the system's
# own sources; no host name is written into the repository.
debian_mirror() {
  apt-get update --print-uris 2>/dev/null |
    sed -n "s|^'\([^']*\)/dists/bookworm/InRelease'.*|\1|p" | head -n 1
}

# apt-get on a private state of the folder's own, which reads only
# bookworm-backports: the host's sources, lists and cache stay as they are.
private_apt() {
  local state=$I386/apt
  mkdir -p "$state/lists/partial" "$state/cache/archives/partial"
  echo "deb [signed-by=$DEBIAN_KEYRING] $MIRROR bookworm-backports main" >"$state/sources.list"
  apt-get -q -o Dir::Etc::SourceList="$state/sources.list" -o Dir::Etc::SourceParts=/nonexistent \
    -o Dir::State::Lists="$state/lists" -o Dir::Cache="$state/cache" \
    -o APT::Sandbox::User=root "$@"
}

# qemu-i386 10 (bookworm's 7.2 crashes on a GUI program under Wine) and a
# debootstrap that knows bookworm, unpacked into the folder.
i386_fetch_tools() {
  private_apt update >/dev/null
  mkdir -p "$I386/debs" "$I386/tools"
  (cd "$I386/debs" && private_apt download qemu-user/bookworm-backports debootstrap/bookworm-backports >/dev/null)
  dpkg-deb -x "$I386"/debs/qemu-user_*.deb "$I386/tools/qemu"
  dpkg-deb -x "$I386"/debs/debootstrap_*.deb "$I386/tools/debootstrap"
  rm -rf "$I386/debs" "$I386/apt"
  "$I386_QEMU" --version | head -n 1
}

# Sends i386 ELF executables to qemu-i386. The flag F opens qemu now, so that
# it also runs programs inside the root, where its path does not exist.
binfmt_on() {
  if ! mountpoint -q "$BINFMT_DIR"; then
    mount -t binfmt_misc binfmt_misc "$BINFMT_DIR"
    touch "$I386/.binfmt-mounted"
  fi
  # An entry left by a run that was killed may name another qemu.
  [ ! -e "$BINFMT_DIR/$BINFMT_NAME" ] || echo -1 >"$BINFMT_DIR/$BINFMT_NAME"
  local magic='\x7f\x45\x4c\x46\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00'
  local mask='\xff\xff\xff\xff\xff\xfe\xfe\xfc\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'
  echo ":$BINFMT_NAME:M::$magic:$mask:$I386_QEMU:F" >"$BINFMT_DIR/register"
}

binfmt_off() {
  [ ! -e "$BINFMT_DIR/$BINFMT_NAME" ] || echo -1 >"$BINFMT_DIR/$BINFMT_NAME"
  if [ -e "$I386/.binfmt-mounted" ]; then
    umount "$BINFMT_DIR" 2>/dev/null || true
    rm -f "$I386/.binfmt-mounted"
  fi
}

i386_make_root() {
  DEBOOTSTRAP_DIR=$I386/tools/debootstrap/usr/share/debootstrap \
    nice -n 10 "$I386/tools/debootstrap/usr/sbin/debootstrap" --arch=i386 --variant=minbase \
    --keyring="$DEBIAN_KEYRING" bookworm "$I386_ROOT" "$MIRROR" >"$I386/debootstrap.log" 2>&1 ||
    { tail -n 20 "$I386/debootstrap.log"; return 1; }
}

# What programs in the root need of the host: /proc, /sys, /dev, and the X
# servers' sockets. /dev is a slave copy, so that unmounting it never
# reaches the host's own.
i386_mount() {
  local root=$I386_ROOT
  cp /etc/resolv.conf "$root/etc/resolv.conf"
  mountpoint -q "$root/proc" || mount -t proc proc "$root/proc"
  mountpoint -q "$root/sys" || mount -t sysfs sysfs "$root/sys"
  if ! mountpoint -q "$root/dev"; then
    mount --rbind /dev "$root/dev"
    mount --make-rslave "$root/dev"
  fi
  mkdir -p /tmp/.X11-unix "$root/tmp/.X11-unix"
  chmod 1777 /tmp/.X11-unix
  if ! mountpoint -q "$root/tmp/.X11-unix"; then
    mount --bind /tmp/.X11-unix "$root/tmp/.X11-unix"
    mount --make-slave "$root/tmp/.X11-unix"
  fi
}

# unmount_under FOLDER: every mount under it, the deepest first: ours,
# debootstrap's, and those a test made inside the root.
unmount_under() {
  local target
  findmnt -rn -o TARGET | sed 's/\\x20/ /g' | awk -v folder="$1/" 'index($0, folder) == 1' | sort -r |
    while IFS= read -r target; do
      umount "$target" 2>/dev/null || umount -l "$target"
    done
}

i386_install_wine() {
  nice -n 10 "${IN_ROOT[@]}" DEBIAN_FRONTEND=noninteractive sh -c '
    apt-get update -q &&
    apt-get install -y -q --no-install-recommends "$@" &&
    apt-get clean' sh "${I386_PACKAGES[@]}" >"$I386/wine-install.log" 2>&1 ||
    { tail -n 20 "$I386/wine-install.log"; return 1; }
  "${IN_ROOT[@]}" wine --version
}

# A 32-bit prefix booted once, with the virtual desktop: each run copies it
# rather than waiting for wineboot under emulation. The prefix is made by the
# same new_prefix as the 64-bit one.
i386_make_template() {
  nice -n 10 "${IN_ROOT[@]}" WINEARCH=win32 bash -c "$(declare -f new_prefix)
    new_prefix $I386_TEMPLATE"
}

# The functions and lists the folder is made of, and the mirror: when any
# of them changes, so does the hash in the stamp, and the folder is made again.
i386_recipe() {
  {
    declare -f i386_fetch_tools private_apt binfmt_on i386_make_root i386_mount i386_install_wine \
      i386_make_template new_prefix
    declare -p I386_PACKAGES
    echo "$MIRROR"
  } | sha256sum | cut -d' ' -f1
}

# Ends what runs in the root (Wine's server and programs, under qemu), then
# unmounts everything under the folder and takes the binfmt entry out.
i386_stop() {
  local pid
  if [ -d "$I386_ROOT" ]; then
    for pid in $(ls /proc | grep -E '^[0-9]+$'); do
      [ "$(readlink "/proc/$pid/root" 2>/dev/null)" != "$I386_ROOT" ] || kill -KILL "$pid" 2>/dev/null || true
    done
  fi
  unmount_under "$I386"
  binfmt_off
}

# timed NAME COMMAND...: runs a step of the making and says how long it took.
timed() {
  local name=$1 started=$SECONDS
  shift
  "$@"
  echo "  $name: $((SECONDS - started)) s"
}

# Makes the folder when it is missing, incomplete or of another recipe, then
# starts it: binfmt entry and mounts. The caller stops it (i386_stop).
i386_start() {
  MIRROR=$(debian_mirror)
  [ -n "$MIRROR" ] || { echo "no Debian bookworm mirror in the system's apt sources" >&2; return 1; }
  local recipe
  recipe=$(i386_recipe)
  i386_stop  # what a run that was killed may have left
  if [ "$(cat "$I386/stamp" 2>/dev/null)" = "$recipe" ]; then
    echo "Reusing the 32-bit userland $I386 (delete it to make it again)"
    binfmt_on
    i386_mount
    return 0
  fi
  local started=$SECONDS
  echo "Making the 32-bit userland $I386 from $MIRROR (5 to 20 minutes, with the machine's load)"
  rm -rf --one-file-system "$I386"
  mkdir -p "$I386"
  timed download i386_fetch_tools
  binfmt_on
  timed "i386 root" i386_make_root
  i386_mount
  timed "Wine 32" i386_install_wine
  timed "template prefix" i386_make_template
  echo "$recipe" >"$I386/stamp"
  echo "  made in $((SECONDS - started)) s"
}
