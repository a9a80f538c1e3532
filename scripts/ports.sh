# Sourced by the scripts that start servers on loopback.
# port_is_free PORT: nothing listens on 127.0.0.1:PORT (a refused
# connection means free).
port_is_free() { ! (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }
# free_port: prints a free port from 20000-39999, below the ephemeral
# range; fails after 50 tries.
free_port() {
  local candidate
  for _ in $(seq 1 50); do
    candidate=$((20000 + RANDOM % 20000))
    if port_is_free "$candidate"; then
      echo "$candidate"
      return 0
    fi
  done
  return 1
}
