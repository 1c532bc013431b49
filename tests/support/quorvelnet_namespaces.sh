#!/usr/bin/env bash
# Runs a command beside network namespaces for the multi-operator network's tests:
#   quorvelnet_namespaces.sh [--nodes N] [--dns-sd] -- COMMAND [ARGS...]
# Makes the namespaces qlt-<run>-a, -b, ... (N of them, 5 by default) and a switch namespace
# qlt-<run>-sw holding a bridge; each node has eth0, a veth to the bridge, with 10.250.<x>.<n>/24
# and no route out (only the multicast range goes to eth0). With --dns-sd each node also gets
# its own dbus-daemon and avahi-daemon, in a mount namespace of their own.
# The command learns the nodes from QL_NETNS_NODES ("name=address name=address ...") and, with
# DNS-SD, QL_NETNS_DNSSD=1 and QL_NETNS_BUS_<letter>=<bus address>. Everything made is removed when
# the script ends, however it ends. Must run as root with CAP_NET_ADMIN; otherwise it says why
# and exits with 77 (a skipped test).
set -u
nodes=5
dnssd=0
while [[ $# -gt 0 ]]; do
    case "$1" in
    --nodes) nodes="$2"; shift 2 ;;
    --dns-sd) dnssd=1; shift ;;
    --) shift; break ;;
    *) echo "usage: $0 [--nodes N] [--dns-sd] -- COMMAND..." >&2; exit 2 ;;
    esac
done
[[ $# -gt 0 ]] || { echo "usage: $0 [--nodes N] [--dns-sd] -- COMMAND..." >&2; exit 2; }

skip() { echo "SKIPPED: $*"; exit 77; }
[[ $(id -u) -eq 0 ]] || skip "network namespaces need root"
command -v ip >/dev/null || skip "iproute2 (ip) is not installed"
run="$$"
probe="qlt-${run}-probe"
ip netns add "$probe" 2>/dev/null || skip "cannot make a network namespace (no CAP_NET_ADMIN?)"
ip netns del "$probe"

letters=(a b c d e f g h)
(( nodes >= 1 && nodes <= ${#letters[@]} )) || { echo "--nodes must be 1 to ${#letters[@]}" >&2; exit 2; }
subnet="10.250.$(( run % 250 + 1 ))"
switch="qlt-${run}-sw"
made=()
workdir="$(mktemp -d /tmp/qlt-${run}-XXXXXX)"
daemon_pids=()

cleanup() {
    local pid ns
    for pid in "${daemon_pids[@]}"; do kill "$pid" 2>/dev/null; done
    for pid in "${daemon_pids[@]}"; do wait "$pid" 2>/dev/null; done
    for ns in "${made[@]}"; do
        # Whatever still runs inside (a node the test left behind) ends with the namespace.
        for pid in $(ip netns pids "$ns" 2>/dev/null); do kill -9 "$pid" 2>/dev/null; done
        ip netns del "$ns" 2>/dev/null
    done
    rm -rf "$workdir"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

fail() { echo "namespace set-up failed: $*" >&2; exit 1; }

ip netns add "$switch" || fail "switch namespace"
made+=("$switch")
ip -n "$switch" link add br0 type bridge || fail "bridge"
ip -n "$switch" link set br0 up
node_list=""
for (( i = 0; i < nodes; i++ )); do
    ns="qlt-${run}-${letters[$i]}"
    addr="${subnet}.$(( i + 1 ))"
    ip netns add "$ns" || fail "$ns"
    made+=("$ns")
    ip link add "p$i" netns "$switch" type veth peer name eth0 netns "$ns" || fail "veth of $ns"
    ip -n "$switch" link set "p$i" master br0
    ip -n "$switch" link set "p$i" up
    ip -n "$ns" link set lo up
    ip -n "$ns" addr add "${addr}/24" dev eth0
    ip -n "$ns" link set eth0 up
    ip -n "$ns" route add 224.0.0.0/4 dev eth0
    node_list+="${ns}=${addr} "
done
export QL_NETNS_NODES="${node_list% }"

if (( dnssd )); then
    command -v avahi-daemon >/dev/null || skip "avahi-daemon is not installed"
    command -v dbus-daemon >/dev/null || skip "dbus-daemon is not installed"
    for (( i = 0; i < nodes; i++ )); do
        ns="qlt-${run}-${letters[$i]}"
        dir="$workdir/${letters[$i]}"
        mkdir -p "$dir/run-avahi"
        bus="unix:path=$dir/bus"
        cat > "$dir/bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>$bus</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow own="*"/>
    <allow send_type="method_call"/>
    <allow send_type="signal"/>
    <allow send_type="method_return"/>
    <allow send_type="error"/>
    <allow receive_type="method_call"/>
    <allow receive_type="signal"/>
    <allow receive_type="method_return"/>
    <allow receive_type="error"/>
  </policy>
</busconfig>
CONF
        cat > "$dir/avahi.conf" <<CONF
[server]
host-name=qlt${letters[$i]}${run}
use-ipv4=yes
use-ipv6=no
allow-interfaces=eth0
enable-dbus=yes
ratelimit-interval-usec=0
[wide-area]
enable-wide-area=no
[publish]
publish-hinfo=no
publish-workstation=no
[reflector]
[rlimits]
CONF
        # Both daemons return once they are ready (dbus-daemon prints its address and pid,
        # avahi-daemon's parent waits for its child to report).
        out="$(ip netns exec "$ns" dbus-daemon --config-file="$dir/bus.conf" --fork --print-address=1 --print-pid=1)" \
            || fail "dbus-daemon of $ns"
        daemon_pids+=("$(sed -n 2p <<<"$out")")
        # avahi keeps its pid file and socket in /run/avahi-daemon: a private one per node.
        mkdir -p /run/avahi-daemon
        ip netns exec "$ns" unshare -m sh -c "mount --bind '$dir/run-avahi' /run/avahi-daemon && \
            DBUS_SYSTEM_BUS_ADDRESS='$bus' exec avahi-daemon -D --no-drop-root --no-chroot --no-rlimits -f '$dir/avahi.conf'" \
            >"$dir/avahi.log" 2>&1 || { cat "$dir/avahi.log" >&2; fail "avahi-daemon of $ns"; }
        [[ -s "$dir/run-avahi/pid" ]] && daemon_pids+=("$(cat "$dir/run-avahi/pid")")
        export "QL_NETNS_BUS_${letters[$i]}=$bus"
    done
    export QL_NETNS_DNSSD=1
    export QL_NETNS_WORKDIR="$workdir"
fi

"$@"
status=$?
exit "$status"
