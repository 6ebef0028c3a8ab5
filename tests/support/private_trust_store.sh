#!/bin/sh
# Runs a command in a private view of the system's trust store, so that it may
# add an authority and run update-ca-certificates while every other program
# on the machine goes on trusting what it trusted before:
#   private_trust_store.sh SCRATCH COMMAND [ARGUMENT...]
# The view is a mount and process namespace of the command's own. In it,
# /etc/ssl/certs and /usr/local/share/ca-certificates are copies on a tmpfs,
# so a program still finds the system's roots where a user's does, the hooks
# of /etc/ca-certificates/update.d (Java's keystore, which writes outside the
# store) are an empty folder, and TMPDIR is a tmpfs of its own mounted on
# SCRATCH, an empty folder, for the run's keys. When the command ends or is
# killed, the kernel ends every process of the view and drops its files.
# UPDATER_TEST_TRUST_VIEW then names the mount namespace that the view was made
# from.
#
# Where no view can be made (no unshare, no CAP_SYS_ADMIN), the command runs
# as it is, with UPDATER_TEST_NO_TRUST_VIEW saying why and no
# UPDATER_TEST_TRUST_VIEW, and the cases that need the store skip.
set -eu

# Mounts a tmpfs over the folder $1 and copies the folder's files into it:
# the shell that runs the copy stands in the folder, which it still sees
# below the new mount.
private_copy() {
  (cd "$1" && mount -t tmpfs -o "mode=$(stat -c %a .)" updater-trust-view "$1" && cp -a ./. "$1/")
}

make_view() {
  mount -t tmpfs -o mode=700 updater-trust-view "$1"
  private_copy /etc/ssl/certs
  private_copy /usr/local/share/ca-certificates
  [ ! -d /etc/ca-certificates/update.d ] ||
    mount -t tmpfs -o ro,mode=755 updater-trust-view /etc/ca-certificates/update.d
}

if [ "${1:-}" != --inside ]; then
  [ $# -ge 2 ] || { echo "usage: $0 SCRATCH COMMAND [ARGUMENT...]" >&2; exit 2; }
  # TMPDIR names it, so from wherever the command goes.
  scratch=$(cd "$1" 2>/dev/null && pwd) || scratch=$1
  shift
  view="unshare --mount --propagation private --pid --fork --kill-child --mount-proc"
  # shellcheck disable=SC2086 # $view is a list of words
  if why=$($view true 2>&1); then
    # shellcheck disable=SC2086
    exec $view sh "$0" --inside "$(readlink /proc/self/ns/mnt)" "$scratch" "$@"
  fi
  UPDATER_TEST_NO_TRUST_VIEW="no private view of the trust store could be made: ${why:-unshare failed}"
  export UPDATER_TEST_NO_TRUST_VIEW
  exec "$@"
fi

outer=$2 scratch=$3
shift 3
if [ "$(readlink /proc/self/ns/mnt)" = "$outer" ]; then
  echo "private_trust_store.sh: --inside is for the view's own start" >&2
  exit 2
fi
if why=$(make_view "$scratch" 2>&1); then
  UPDATER_TEST_TRUST_VIEW=$outer TMPDIR=$scratch
  export UPDATER_TEST_TRUST_VIEW TMPDIR
else
  UPDATER_TEST_NO_TRUST_VIEW="no private view of the trust store could be made: $why"
  export UPDATER_TEST_NO_TRUST_VIEW
fi
# Not exec: the command is not to be the first process of its namespace,
# which ignores the signals it has no handler for.
status=0
"$@" || status=$?
exit "$status"
