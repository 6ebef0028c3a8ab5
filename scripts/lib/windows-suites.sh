#!/usr/bin/env bash
# Runs the suites of the cross build in build-windows/ under Wine (ctest, with
# the arguments given) in a fresh prefix, with the Linux peers they need: a
# private X display, nginx, and the TLS tests' two authorities. scripts/windows
# runs it in a private view of the system's trust store
# (tests/support/private_trust_store.sh), where the second authority goes into
# the store that Wine reads its root certificates from; outside such a view
# the cases that need it skip, saying why.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
# shellcheck source=windows-build.sh
source "$root/scripts/lib/windows-build.sh"
# shellcheck source=nginx.sh
source "$root/scripts/lib/nginx.sh"
# shellcheck source=xsession.sh
source "$root/scripts/lib/xsession.sh"

# True in a view that private_trust_store.sh made: in another mount namespace
# than the one it was made from, the store's folders on a tmpfs of their own.
in_private_trust_view() {
  [ -n "${UPDATER_TEST_TRUST_VIEW:-}" ] &&
    [ "$(readlink /proc/self/ns/mnt)" != "$UPDATER_TEST_TRUST_VIEW" ] &&
    [ "$(stat -f -c %T /etc/ssl/certs)" = tmpfs ] &&
    [ "$(stat -f -c %T /usr/local/share/ca-certificates)" = tmpfs ]
}

run=$WINDOWS_BUILD_DIR/test-run
rm -rf "$run" "$WINDOWS_BUILD_DIR/test-results" "$WINDOWS_BUILD_DIR/wine-prefix"
mkdir -p "$run/nginx/html"
# The authorities' keys live in the temporary folder: in the view, a tmpfs
# that goes with it however the run ends.
keys=$(mktemp -d)

export WINEPREFIX=$WINDOWS_BUILD_DIR/wine-prefix
stop_test_peers() {
  loopback_nginx_stop
  stop_x_session
  WINEPREFIX=$WINEPREFIX "$WINESERVER" -k 2>/dev/null || true
  rm -rf "$keys"
}
trap stop_test_peers EXIT

# Two authorities for the TLS tests: one that no system trusts, and one that
# the view's store trusts. The server sends the authority with its
# certificate: under Wine, Schannel finds no issuer among the certificates the
# client itself trusts.
for tls in "$keys/tls" "$keys/tls-system"; do
  mkdir "$tls"
  sh "$root/tests/download/make_test_authority.sh" "$tls" >"$run/authority.log" 2>&1 \
    || { cat "$run/authority.log" >&2; exit 1; }
  cat "$tls/server.pem" "$tls/ca.pem" >"$tls/chain.pem"
done
system_trusted=false
if in_private_trust_view; then
  cp "$keys/tls-system/ca.pem" /usr/local/share/ca-certificates/updater-wine-test.crt
  update-ca-certificates >"$run/trust-store.log" 2>&1 || { cat "$run/trust-store.log" >&2; exit 1; }
  system_trusted=true
else
  echo "windows: ${UPDATER_TEST_NO_TRUST_VIEW:-not in a private view of the trust store}; the cases that need the system's store skip" >&2
fi

# The display first: the prefix's desktop, started with the prefix, draws there.
start_x_session
start_wine_prefix "$run/wineboot.log"

# nginx: the download suite's documents on one port, and TLS in front of that
# suite's plain server on two others, one per authority.
tls_port=$(loopback_free_port)
system_tls_port=$(loopback_free_port)
backend_port=$(loopback_free_port)
loopback_nginx_start "$run/nginx" \
  "default_type application/octet-stream; root $run/nginx/html; location = /moved { return 302 /standings.html; }" \
  "load_module /usr/lib/nginx/modules/ngx_stream_module.so;
stream {
  server {
    listen 127.0.0.1:$tls_port ssl;
    ssl_certificate $keys/tls/chain.pem;
    ssl_certificate_key $keys/tls/server.key;
    proxy_pass 127.0.0.1:$backend_port;
  }
  server {
    listen 127.0.0.1:$system_tls_port ssl;
    ssl_certificate $keys/tls-system/chain.pem;
    ssl_certificate_key $keys/tls-system/server.key;
    proxy_pass 127.0.0.1:$backend_port;
  }
}"
export UPDATER_TEST_NGINX_PORT=$LOOPBACK_NGINX_PORT
export UPDATER_TEST_NGINX_ROOT=Z:$run/nginx/html
export UPDATER_TEST_TLS_DIR=Z:$keys/tls
export UPDATER_TEST_TLS_PORT=$tls_port
export UPDATER_TEST_TLS_BACKEND_PORT=$backend_port
export UPDATER_TEST_SYSTEM_TLS_DIR=Z:$keys/tls-system
! "$system_trusted" || export UPDATER_TEST_SYSTEM_TLS_PORT=$system_tls_port

# One suite after another: they share the display (see tests/CMakeLists.txt).
(cd "$WINDOWS_BUILD_DIR" && ctest --output-on-failure --timeout 600 "$@")
