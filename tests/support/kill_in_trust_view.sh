#!/usr/bin/env bash
# Kills a run of https cases at its worst moment and shows that nothing
# outside the run changed:
#   kill_in_trust_view.sh PROGRAM TREE COMMAND [ARGUMENT...]
# COMMAND runs the cases through private_trust_store.sh. Once the view's
# store trusts an authority that the run put into
# /usr/local/share/ca-certificates, and a process of the view runs PROGRAM,
# every process of the run gets SIGKILL at once. Then no process of the view
# may be left, the machine's trust store (/etc/ssl/certs,
# /usr/local/share/ca-certificates, /etc/ca-certificates.conf and the hooks in
# /etc/ca-certificates) must be as it was, byte for byte, the machine must not
# trust the run's authority, and no key may be left in the folder TREE or the
# temporary folder. Exits with 77, skipped, where no view can be made.
set -euo pipefail
program=$1 tree=$2
shift 2
store=(/etc/ssl/certs /usr/local/share/ca-certificates /etc/ca-certificates.conf /etc/ca-certificates)
work=$(mktemp -d)
run=
cleanup() {
  [ -z "$run" ] || kill -KILL -- "-$run" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  echo "--- the run said:" >&2
  tail -n 30 "$work/output" >&2
  exit 1
}

if ! why=$(unshare --mount --pid --fork true 2>&1); then
  echo "skipped: no private view of the trust store can be made here: $why"
  exit 77
fi

# Each file, folder and link of the store with its type, mode, owner and
# link target, then each file's SHA-256.
snapshot() {
  find "${store[@]}" -printf '%p %y %m %u:%g %l\n' | sort
  find "${store[@]}" -type f -exec sha256sum {} + | sort -k2
}

# The processes that the run started in a mount namespace other than this one.
view_processes() {
  local pid ours=$1
  for pid in $(pgrep -P "$run"); do
    [ "$(readlink "/proc/$pid/ns/mnt" 2>/dev/null || echo "$ours")" = "$ours" ] || echo "$pid"
  done
}

# The processes of the view of the process $1 named $2 (a name is cut to
# 15 bytes), zombies left out.
in_view() {
  pgrep --ns "$1" --nslist mnt -r R,S,D,T -x -- "${2:0:15}"
}

# True when the store that the process $1 sees trusts an authority that the
# machine's did not hold (update-ca-certificates has put it into the bundle
# /etc/ssl/certs/ca-certificates.crt), and a process of its view runs PROGRAM.
# Keeps the authority's certificate in $work/authority.pem.
at_worst_moment() {
  local root=/proc/$1/root crt
  in_view "$1" "$program" >/dev/null || return 1
  for crt in "$root"/usr/local/share/ca-certificates/*.crt; do
    ! cmp -s "$crt" "$work/local-before/${crt##*/}" || continue
    cp "$crt" "$work/authority.pem" 2>/dev/null || continue
    grep -qxF "$(sed -n 2p "$work/authority.pem")" "$root/etc/ssl/certs/ca-certificates.crt" && return 0
  done
  return 1
}

# True while a process is in the mount namespace $1.
any_process_in() {
  find /proc -mindepth 3 -maxdepth 3 -path '/proc/[0-9]*/ns/mnt' -printf '%l\n' 2>/dev/null |
    grep -qxF -- "$1"
}

snapshot >"$work/before"
cp -a /usr/local/share/ca-certificates "$work/local-before"
touch "$work/start"
# A case that puts its authority in stops itself once it is trusted
# (tests/support/tls_peer.cpp); where a runner puts it in before its cases
# start (the Windows lane), the moment lasts while they run.
UPDATER_TEST_STOP_WHEN_TRUSTED=1 setsid "$@" >"$work/output" 2>&1 &
run=$!
ours=$(readlink /proc/self/ns/mnt)
view=
deadline=$((SECONDS + 300))
while [ "$SECONDS" -lt "$deadline" ]; do
  kill -0 "$run" 2>/dev/null || fail "the run ended before its authority was trusted while $program ran"
  for pid in $(view_processes "$ours"); do
    if at_worst_moment "$pid"; then
      view=$pid
      break 2
    fi
  done
  sleep 0.01
done
[ -n "$view" ] || fail "the run's authority was not trusted while $program ran within five minutes"
view_namespace=$(readlink "/proc/$view/ns/mnt")
kill -KILL -- "-$run" "$view" 2>/dev/null || true
{ wait "$run" || true; } 2>/dev/null  # no word from bash on the job it killed
run=
echo "Killed the run with SIGKILL while its view trusted its authority and ran $program"

for _ in $(seq 100); do any_process_in "$view_namespace" || break; sleep 0.1; done
! any_process_in "$view_namespace" || fail "processes of the killed run's view are still running"
snapshot >"$work/after"
echo "trust store before: $(sha256sum <"$work/before" | cut -c1-64)"
echo "trust store after:  $(sha256sum <"$work/after" | cut -c1-64)"
diff "$work/before" "$work/after" >&2 || fail "the machine's trust store changed"
for trusted in "-no-CAfile -CApath /etc/ssl/certs" "-no-CApath -CAfile /etc/ssl/certs/ca-certificates.crt"; do
  # shellcheck disable=SC2086 # $trusted is a list of options
  if openssl verify $trusted "$work/authority.pem" >/dev/null 2>&1; then
    fail "the machine trusts the killed run's authority ($trusted)"
  fi
done
keys=$(find "$tree" "${TMPDIR:-/tmp}" -newer "$work/start" -name '*.key' ! -path "$work/*" 2>/dev/null || true)
[ -z "$keys" ] || fail "the killed run left keys: $keys"
echo "The machine's trust store is as it was, it does not trust the run's authority, and no key is left"
