#!/bin/sh
# Runs a command in a network namespace of its own whose only interface is a private loopback:
# the WebRTC peers of the browser tests then meet on 127.0.0.1 and nothing leaves the machine,
# and no port is shared with a test running beside it. Without the right to make one, the
# command runs as it is and the WebRTC suite says why it cannot run.
if unshare -n true 2>/dev/null; then
  exec unshare -n sh -c 'ip link set lo up && exec "$@"' sh "$@"
fi
exec "$@"
