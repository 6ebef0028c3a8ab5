#!/bin/sh
# Makes a certificate authority and a server certificate for the name
# "localhost" alone, signed by it, in the folder $1: ca.pem, server.pem and
# server.key (EC P-256), valid for two days.
set -eu
dir=$1
ec="-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes"
printf 'subjectAltName=DNS:localhost\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n' >"$dir/server.ext"
# shellcheck disable=SC2086 # $ec is a list of options
openssl req -x509 -days 2 -subj "/CN=Download Test CA" -addext basicConstraints=critical,CA:TRUE \
  -addext keyUsage=critical,keyCertSign,cRLSign -keyout "$dir/ca.key" -out "$dir/ca.pem" $ec
# shellcheck disable=SC2086
openssl req -subj /CN=localhost -keyout "$dir/server.key" -out "$dir/server.csr" $ec
openssl x509 -req -days 2 -in "$dir/server.csr" -CA "$dir/ca.pem" -CAkey "$dir/ca.key" -CAcreateserial \
  -extfile "$dir/server.ext" -out "$dir/server.pem"
