#!/usr/bin/env bash
# A pair of network namespaces joined by a veth link, for tests that need real
# broadcasts (255.255.255.255) without touching any outside network.
#
#   netns.sh create NAME N   namespaces NAME-dev (10.213.N.1/24, interface vdev)
#                            and NAME-app (10.213.N.2/24, interface vapp), N = 0-255;
#                            each has lo up and its default route on the link, so
#                            broadcasts from one reach only the other
#   netns.sh destroy NAME    removes both namespaces (and with them the link)
#   netns.sh check           tells whether namespaces can be made here
#
# Run programs inside with: ip netns exec NAME-dev gatewaysim --any-address ...
# Exit status: 0 done; 77 namespaces cannot be made here (not root, no `ip`,
# no namespace or veth support), with the reason on standard error; 1 other
# failures (after cleaning up) or bad arguments. create prints one line:
#   dev=NAME-dev app=NAME-app dev_ip=10.213.N.1 app_ip=10.213.N.2
set -u

skip() { echo "netns.sh: cannot use network namespaces here: $*" >&2; exit 77; }
fail() { echo "netns.sh: $*" >&2; exit 1; }

usable() {
    [ "$(id -u)" = 0 ] || skip "not running as root"
    command -v ip >/dev/null 2>&1 || skip "the ip command is missing"
}

destroy() {
    ip netns del "$1-dev" 2>/dev/null
    ip netns del "$1-app" 2>/dev/null
    return 0
}

create() {
    local name=$1 n=$2
    [[ $name =~ ^[A-Za-z0-9_.]{1,40}$ ]] || fail "bad name '$name'"
    [[ $n =~ ^[0-9]{1,3}$ ]] && [ "$n" -le 255 ] || fail "bad subnet number '$n'"
    usable
    ip netns add "$name-dev" 2>/dev/null || skip "ip netns add failed"
    if ! ip netns add "$name-app" 2>/dev/null; then
        destroy "$name"
        skip "ip netns add failed"
    fi
    if ! ip link add vdev netns "$name-dev" type veth peer name vapp netns "$name-app" 2>/dev/null; then
        destroy "$name"
        skip "veth links are not available"
    fi
    local side ifc addr
    for side in dev app; do
        ifc=v$side
        [ $side = dev ] && addr=10.213.$n.1 || addr=10.213.$n.2
        if ! { ip -n "$name-$side" link set lo up &&
               ip -n "$name-$side" link set "$ifc" up &&
               ip -n "$name-$side" addr add "$addr/24" broadcast "10.213.$n.255" dev "$ifc" &&
               ip -n "$name-$side" route add default dev "$ifc"; }; then
            destroy "$name"
            fail "could not set up $name-$side"
        fi
    done
    echo "dev=$name-dev app=$name-app dev_ip=10.213.$n.1 app_ip=10.213.$n.2"
}

case "${1:-}" in
create) [ $# -eq 3 ] || fail "usage: netns.sh create NAME N"; create "$2" "$3" ;;
destroy) [ $# -eq 2 ] || fail "usage: netns.sh destroy NAME"; usable; destroy "$2" ;;
check) usable; n=check$$; ip netns add "$n" 2>/dev/null || skip "ip netns add failed"; ip netns del "$n"; echo ok ;;
*) fail "usage: netns.sh create NAME N | destroy NAME | check" ;;
esac
