# A private nginx on a free loopback port, for the demo and the benchmarks.
# Source this file. Everything nginx writes (pid, logs, temp files) stays in the
# folder given to loopback_nginx_start.

# Debian keeps nginx in /usr/sbin, which is not on an ordinary user's PATH.
LOOPBACK_NGINX=$(command -v nginx || echo /usr/sbin/nginx)

# Prints a configuration for the folder $1 and port $2 whose server block
# holds the directives $3; $4, when given, goes first (other top-level blocks).
loopback_nginx_conf() {
  local dir=$1 port=$2 server=$3 main=${4:-}
  # As root nginx would hand its workers to nobody, who may not read the files.
  [ "$(id -u)" -eq 0 ] && echo "user root;"
  [ -n "$main" ] && echo "$main"
  cat <<CONF
daemon off;
master_process on;
worker_processes 1;
pid "$dir/nginx.pid";
error_log "$dir/error.log" warn;
events { worker_connections 64; }
http {
  access_log "$dir/access.log";
  sendfile on;
  client_body_temp_path "$dir/body";
  proxy_temp_path "$dir/proxy";
  fastcgi_temp_path "$dir/fastcgi";
  uwsgi_temp_path "$dir/uwsgi";
  scgi_temp_path "$dir/scgi";
  server {
    listen 127.0.0.1:$port;
    $server
  }
}
CONF
}

# True when something accepts connections on 127.0.0.1:$1.
loopback_port_open() {
  (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
}

# Prints a port on 127.0.0.1 that nothing listens on just now.
loopback_free_port() {
  local port
  for _ in $(seq 50); do
    port=$((20000 + RANDOM % 40000))
    loopback_port_open "$port" || { echo "$port"; return 0; }
  done
  return 1
}

# Starts nginx in the folder $1 with the server directives $2 on a free port,
# and the top-level directives $3 when given.
# Sets LOOPBACK_NGINX_PID and LOOPBACK_NGINX_PORT. Fails, saying why in one
# line, when nginx is missing, refuses to start for another reason than a
# taken port, or found no free port.
loopback_nginx_start() {
  local dir=$1 server=$2 main=${3:-} port
  if [ ! -x "$LOOPBACK_NGINX" ]; then
    echo "nginx did not start: it is not installed (no $LOOPBACK_NGINX; the package nginx-light has it)" >&2
    return 1
  fi
  mkdir -p "$dir"
  for _ in $(seq 20); do
    port=$(loopback_free_port) || break
    loopback_nginx_conf "$dir" "$port" "$server" "$main" > "$dir/nginx.conf"
    # -e: what nginx says before it has read the configuration goes there too,
    # not to the system's log folder, which an ordinary user may not write.
    "$LOOPBACK_NGINX" -p "$dir" -e "$dir/error.log" -c "$dir/nginx.conf" 2>"$dir/start.log" &
    LOOPBACK_NGINX_PID=$!
    # Wait until it listens; if it ended because the port was taken meanwhile,
    # try another; any other reason ends the attempts.
    while kill -0 "$LOOPBACK_NGINX_PID" 2>/dev/null; do
      if loopback_port_open "$port"; then
        LOOPBACK_NGINX_PORT=$port
        return 0
      fi
      sleep 0.05
    done
    wait "$LOOPBACK_NGINX_PID" 2>/dev/null || true
    LOOPBACK_NGINX_PID=
    grep -q "Address already in use" "$dir/start.log" || {
      echo "nginx did not start: $(loopback_nginx_reason "$dir")" >&2
      return 1
    }
  done
  LOOPBACK_NGINX_PID=
  echo "nginx did not start: no free port on 127.0.0.1" >&2
  return 1
}

# The last thing nginx said when it ended in the folder $1, on one line.
loopback_nginx_reason() {
  local said
  said=$(grep -v '^[[:space:]]*$' "$1/start.log" | tail -n1)
  echo "${said:-it ended without a word (see $1/error.log)}"
}

loopback_nginx_stop() {
  [ -n "${LOOPBACK_NGINX_PID:-}" ] || return 0
  kill "$LOOPBACK_NGINX_PID" 2>/dev/null || true
  wait "$LOOPBACK_NGINX_PID" 2>/dev/null || true
  LOOPBACK_NGINX_PID=
}
