/*
 * Turns the command line into Options and holds the help text. parseOptions walks argv once. Flags
 * stand alone; names in kWithValue take the next argument and hand it to takeValue, which checks
 * and stores it; anything else stops with an error. The first failure returns false with a message
 * in *error. A later option of the same kind overwrites an earlier one, except --fault, which
 * collects. After the loop, --mesh is refused together with --scenario or a family other than
 * zigbee.
 */
#include "options.h"

#include "bytes.h"

#include <algorithm>
#include <cstring>

namespace radiosim {

namespace {

// Accepts 0 to 65535; *out is left as it was when the text is no such number.
bool readPort(const std::string& text, uint16_t* out)
{
    long long value = 0;
    if (!parseNumberIn(text, 0, 65535, &value))
        return false;
    *out = static_cast<uint16_t>(value);
    return true;
}

bool readUdp(const std::string& text, Options* out)
{
    size_t colon = text.rfind(':');
    if (colon == std::string::npos || !readPort(text.substr(colon + 1), &out->udpPort))
        return false;
    out->udpGroup = text.substr(0, colon);
    return !out->udpGroup.empty();
}

// Options that take a value; returns false with a message when the value is bad.
bool takeValue(const std::string& name, const std::string& value, Options* out, std::string* error)
{
    // Scratch value shared by the numeric options; each branch fills it itself.
    long long number = 0;
    if (name == "--pty") {
        // The link kind is set before the value is checked; a bad value ends parsing anyway, and a
        // later link option replaces an earlier one.
        out->link = Options::LinkKind::Pty;
        out->ptyPath = value;
    } else if (name == "--tcp") {
        out->link = Options::LinkKind::Tcp;
        // The `*error = …, false` form sets the message and returns false through the comma
        // operator.
        if (!readPort(value, &out->tcpPort))
            return *error = "--tcp needs a port number (0 picks a free one)", false;
    } else if (name == "--udp") {
        out->link = Options::LinkKind::Udp;
        if (!readUdp(value, out))
            return *error = "--udp needs GROUP:PORT, such as 239.255.0.1:5000", false;
    } else if (name == "--scenario") {
        out->scenarioPath = value;
    } else if (name == "--family") {
        // An unknown name leaves family empty, which the next line turns into an error.
        out->family = familyFromName(value);
        if (!out->family)
            return *error = "--family needs zigbee, lora or trm57x", false;
    } else if (name == "--fault") {
        // Faults accumulate in order; their syntax is not checked here.
        out->faults.push_back(value);
    } else if (name == "--xmodem") {
        if (value != "crc" && value != "sum")
            return *error = "--xmodem needs crc or sum", false;
        // crc selects the CRC start and sum the checksum one.
        out->overrides.xmodemCrc = value == "crc";
    } else if (name == "--backup-block") {
        if (value != "128" && value != "1024")
            return *error = "--backup-block needs 128 or 1024", false;
        // Only 128 and 1024 get this far, so the conversion always has digits to read.
        out->overrides.backupBlockSize = std::stoul(value);
    } else if (name == "--mesh") {
        // The bound equals kMaxMeshNodes (4000) in mesh.h and the range stated in the help text.
        if (!parseNumberText(value, &number) || number < 1 || number > 4000)
            return *error = "--mesh needs a number of nodes (1 to 4000)", false;
        out->meshNodes = static_cast<size_t>(number);
    } else if (name == "--mesh-type") {
        if (value != "QorMesh" && value != "QORNET")
            return *error = "--mesh-type needs QorMesh or QORNET", false;
        // Only the name is checked here; it is kept as text.
        out->meshType = value;
    } else if (name == "--seed") {
        // Negatives are refused before the cast to uint64_t, which would otherwise wrap them to
        // huge seeds.
        if (!parseNumberText(value, &number) || number < 0)
            return *error = "--seed needs a number (0 or more)", false;
        out->overrides.seed = static_cast<uint64_t>(number);
    } else if (name == "--latency") {
        // At most ten seconds per answer.
        if (!parseNumberText(value, &number) || number < 0 || number > 10000)
            return *error = "--latency needs milliseconds (0 to 10000)", false;
        out->latencyMs = static_cast<uint32_t>(number);
    } else {
        // Also reached by a name listed in kWithValue that has no branch here.
        return *error = "unknown option " + name + " (see --help)", false;
    }
    return true;
}

} // namespace

bool parseOptions(int argc, char** argv, Options* out, std::string* error)
{
    // A name here without a branch in takeValue is reported as unknown, after its value has been
    // consumed.
    static const char* const kWithValue[] = { "--pty", "--tcp", "--udp", "--scenario", "--family", "--fault",
        "--xmodem", "--backup-block", "--latency", "--mesh", "--mesh-type", "--seed" };
    for (int i = 1; i < argc; ++i) {
        std::string name = argv[i];
        // Flags take no value and may repeat.
        if (name == "--help" || name == "-h") {
            out->help = true;
        } else if (name == "--quiet") {
            out->quiet = true;
        } else if (std::find_if(std::begin(kWithValue), std::end(kWithValue), [&](const char* n) { return name == n; })
            != std::end(kWithValue)) {
            // The value is the next argument whatever it looks like, so in --pty --quiet, --quiet
            // becomes the path.
            if (i + 1 >= argc)
                return *error = name + " needs a value", false;
            if (!takeValue(name, argv[++i], out, error))
                return false;
        } else {
            return *error = "unknown option " + name + " (see --help)", false;
        }
    }
    // Checked after the loop so option order does not matter; --mesh with --family zigbee is
    // allowed.
    if (out->meshNodes && (!out->scenarioPath.empty() || (out->family && *out->family != Family::Zigbee)))
        return *error = "--mesh makes a ZigBee network of its own: no --scenario or other --family", false;
    return true;
}

// A raw string literal, so line breaks and quotes print as written. The limits it states (1 to
// 4000 nodes, 32 neighbours, 16 children) are those of parseOptions and mesh.h, and change with
// them.
const char* helpText()
{
    return R"(radiosim: a virtual wireless module network for RadioDesk and its tests.

It behaves like a local module wired to a serial port (or reached through a
TCP/UDP gateway) together with the remote modules that module reaches over
the air.

Usage:
  radiosim [--pty PATH | --tcp PORT | --udp GROUP:PORT]
           [--scenario FILE | --family NAME | --mesh N [--mesh-type T]]
           [--seed S] [--fault FAULT]... [--xmodem crc|sum]
           [--backup-block 128|1024] [--latency MS] [--quiet] [--help]

Link (one at a time):
  (default)        a new pseudo-terminal; its slave path is printed
  --pty PATH       the same, and PATH is made a symbolic link to the slave
                   (an old link there is replaced; removed again on exit)
  --tcp PORT       listen on 127.0.0.1:PORT (0 picks a free port); a new
                   client replaces the connected one
  --udp GROUP:PORT join the multicast group on the loopback interface, take
                   requests on PORT and answer the sender with unicast

When ready, one line is printed:  radiosim ready <endpoint>
where endpoint is the pty path (or PATH), "tcp 127.0.0.1:<port>" or
"udp <group>:<port>". Every frame is logged as "rx <HEX>" or "tx <HEX>"
(upper-case hex bytes, single blanks) unless --quiet. Diagnostics go to
standard error.

Network:
  --scenario FILE  the network described in a JSON file (README.md in the
                   source folder documents the format; example_scenario.json)
  --family NAME    the built-in network of a family when no file is given
                   (default zigbee: a QorMesh coordinator 0x0000 on channel
                   20, PAN 0x1A2B, with routers and end devices, one router on
                   channel 15, and two nearby networks)
  --mesh N         a generated ZigBee mesh of N nodes (1 to 4000): the
                   coordinator 0x0000 (the local module), routers from 0x0001,
                   then end devices, placed on a square site; neighbour LQIs
                   fall with distance (plus a fixed random part per link);
                   every node reaches the coordinator through its parent;
                   at most 32 neighbours and 16 children per node
  --mesh-type T    QorMesh (default) or QORNET (the coordinator then holds a
                   route to every node)
  --seed S         seed of everything random (default 1): the same seed
                   gives the same mesh and the same figures
  --xmodem MODE    how the module receives files: crc (starts with "C") or
                   sum (starts with NAK); overrides the scenario
  --backup-block N block size of backups the module sends (128 or 1024)
  --latency MS     the module's time to answer (default 10)

Scenario file (JSON):
  {"family": "zigbee", "xmodem": "crc", "backupBlock": 128,
   "local": MODULE, "remotes": [MODULE, ...],
   "nearbyNetworks": [{"network": "0x3C4D", "panId": "0x3C4D",
                       "channel": 15, "rssi": -66, "allowJoin": true}]}
  ZigBee MODULE: "workType" (QorMesh, SwiftBee, DozeBee, QORNET), "variant"
  (SwiftBee type code 3), "role" (coordinator, router, enddevice), "marker",
  "firmware", every configuration field by name ("name", "password",
  "workSetting", "channel", "panId", "address", "mac", "destAddr", "destMac",
  "power", "baudRate", ... as listed in README.md), "passwordEnabled",
  "keys" {"1": "16 hex bytes", "2": ...}, "groups" [..], "blacklistEnabled",
  "blacklist" [{"panId", "channelMask"}], "whitelistEnabled", "whitelist"
  ["MAC", ..], "routes" {"0x0003": [hops]}, "rssi" n or [a, b], "adHoc"
  {"enable", "option"}, "neighbours" [{"address", "lqi"}], "backupImage"
  (a size, or hex bytes), "position" [x, y] (metres), "present", "parent".
  Numbers are JSON numbers or texts ("0x1A2B").
  ZigBee networks also take "mesh" {"nodes", "workType", "channel", "panId",
  "routerPercent"} in place of "local" and "remotes", and "topologyBatch"
  (reports per write, default 3; 16 in a mesh). Every network: "seed", and
  "radio" (the default of its modules). Every module: "position", "present",
  "loopback" (data received over the air go back), "radio" {"loss" (0 to 1),
  "latencyMs", "jitterMs", "hopMs", "rssiNoise", "rssiSwing",
  "swingPeriodMs"}.

Radio links: requests to remote modules, their answers to searches and
topology scans, and data go through the air of each remote module: lost with
"loss" (or near the sensitivity when the modules have places), delayed by
"latencyMs" + hops x "hopMs" + up to "jitterMs", signal readings from the
distance (when known), swinging and noisy. Counters (answered, lostOut,
lostBack) are in the state; every loss is logged ("radio 0x0002 ... lost").
Bytes that are no command are data for the destination (temporary or
configured); a module with "loopback" sends back data for a temporary
destination (as a range test sets it).
  LoRa and TRM57x MODULE: every field of the configuration block by name
  ("name", "password", "channel", "airRate", "address", "destAddr",
  "protocolType", ...), "passwordEnabled" (LoRa), "recvWithSource",
  "sendWithDest", "adHoc" {"enable", "option"}, "rssi".

Transfers: the modules receive firmware (ZigBee D7 or F1/F2, LoRa DA/DB,
TRM57x CE/CF) and restores (ZigBee FB) by XMODEM and send backups (ZigBee
FA). The log then says "firmware <n> bytes sha256 <digest>", "restore ..." or
"backup ..."; dump-image writes the last image received; the state holds
sizes and SHA-256 digests.

Faults (--fault, repeatable, or the fault command):
  FAULT = KIND[=VALUE][:CMD][:after=N][:once]
  garbage   four junk bytes (00 FF 13 37) in front of the reply
  split     the reply written in two parts about 30 ms apart
  cut[=N]   the reply cut to N bytes (default half); the rest never comes
  noise[=N] N random bytes (default 8) on their own 20 ms after the reply
  hangup[=MS] the link goes away for MS ms (default 1000) instead of the
            reply: the pty is closed (its --pty link removed, then a new
            pty behind the same link), a TCP client is reset and connecting
            is refused, UDP requests are not heard; "link closed for MS ms"
            and "link open <endpoint>" are logged
  fail      a failure status (01, or a failed result kind) where the reply
            has a status
  silence   no reply at all (and no transfer)
  delay=MS  the reply MS milliseconds later
  xnak[=N]  transfers: answer NAK to the first arrival of block N (default 1)
  xdrop[=N] transfers: leave the first arrival of block N unanswered (a
            module sending a backup cuts that block short once)
  xcancel[=N] transfers: cancel with CAN CAN at block N
  xhangup[=N] transfers: the link goes away (1 s) at block N
  xsilence[=N] transfers: the module says nothing more from block N on (it
            takes every byte until the peer is quiet for 10 s)
  xnakstart transfers: start with NAK (checksum) instead of "C"
  CMD limits the fault to replies to that command byte (hex, such as D1);
  "after=N" lets N of them pass first; "once" limits it to the next reply
  it changes. Examples: garbage:D1, delay=500, silence:D5:once,
  split:D1:once, xnak=2, hangup=2000:D1:after=3:once, xhangup=4, cut=6:DE.

Commands on standard input (one per line, one answer line each):
  fault FAULT | fault none   add a fault / clear all faults -> ok
  state                     -> state <compact JSON of the whole network>
  state ADDR                -> state <compact JSON of one module>
  set JSON                  change modules: {"local": {...}, "remotes":
                            {"0x0002": {...}}, "currentChannel": 15} -> ok
  dump-image PATH           write the last received image (firmware or
                            restore) to PATH -> ok
  radio ADDR|all KEY=VALUE.. change the radio settings of one remote module
                            or all (keys of "radio") -> ok
  radio ADDR|all reset      zero their counters -> ok
  mesh move ADDR X Y        ZigBee: the node moves to (X, Y) metres; in a
                            generated mesh its links follow -> ok
  mesh remove ADDR          ZigBee: the node is switched off -> ok
  mesh restore ADDR         ... and on again -> ok
  mesh link ADDR ADDR LQI   ZigBee: both nodes report each other with this
                            LQI (0: no link) -> ok
  hangup [MS]               the link goes away now for MS ms (default
                            1000) -> ok
  noise [N]                 N random bytes on the line now (default 8) -> ok
  emit ADDR HEX             module ADDR sends these bytes (1 to 4096) to the
                            host on its own: data in the clear or a frame
                            -> ok
  quit                      -> ok, and exit 0
A bad line gets "error <why>" and changes nothing; lines longer than 1 MiB
are refused. End of input does not stop the simulator; SIGTERM and SIGINT
do (exit 0). A scenario that cannot be used stops the start (exit 2).
)";
}

} // namespace radiosim
