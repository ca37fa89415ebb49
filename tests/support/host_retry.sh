# For test scripts on the wire: whether a run's output shows the handset's account blaming a gap
# on the host (a pause or the driver stalled), the one failure a script may run again for.
HOST_RETRY_ATTEMPTS=3

host_disturbed() {
  grep -qE '^wire: .*: (host stall inside a pause|stall inside the driver)$' "$1"
}
