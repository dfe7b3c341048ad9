// Every reply radiosim writes decodes by name against the shipped catalogue.
// The requests are built from the catalogue too, so a frame that one side
// lays out differently from the other shows up here. radiosim is an
// independent peer written from the module protocol tables.
#include "frames/frame_decoder.h"
#include "frames/frame_editor.h"
#include "frames_fixture.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>

using namespace frames;
using framestest::bytes;
using framestest::hex;

namespace {

const FrameCatalog& shipped()
{
    return framestest::shippedCatalog();
}

// request and reply are catalogue frame names. fields are findField specs, each with the text to
// set before the request is built.
struct Exchange {
    const char* request; // catalogue frame
    std::vector<std::pair<const char*, const char*>> fields; // field = text
    const char* reply; // catalogue frame the first reply must decode as
    // A reply marked false is still matched by name, but it is left out of the session-wide check
    // that every written byte decodes as a frame.
    bool whole = true; // false: the reply has bytes the catalogue cannot lay out
};

// radiosim on a loopback TCP port, fed the requests of one session.
class SimSession {
public:
    // "--tcp 0" goes before the caller's arguments. The port is read from the ready line, after
    // its last ':'. Every early return leaves m_fd at -1, so ready() reports the failure.
    explicit SimSession(std::vector<std::string> args)
    {
        args.insert(args.begin(), { "radiosim", "--tcp", "0" });
        if (!m_sim.start(args))
            return;
        std::string line;
        if (!m_sim.waitForLine("radiosim ready tcp 127.0.0.1:", 10000, &line))
            return;
        sockaddr_in addr {};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<uint16_t>(std::stoi(line.substr(line.rfind(':') + 1))));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        m_fd = socket(AF_INET, SOCK_STREAM, 0);
        // A socket that fails to connect is closed and m_fd is reset, so the destructor does not
        // close it again.
        if (m_fd >= 0 && connect(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
            close(m_fd);
            m_fd = -1;
        }
    }
    ~SimSession()
    {
        if (m_fd >= 0)
            close(m_fd);
        // The process is stopped after the socket is closed.
        m_sim.stop();
    }
    bool ready() const { return m_fd >= 0; }

    // Sends the request and returns the first write radiosim makes after it.
    std::vector<uint8_t> exchange(const std::vector<uint8_t>& request)
    {
        // Taking the line count first makes waitForLine look only at lines printed after this
        // send. That way an earlier reply's "tx " line is never taken as this reply.
        const size_t from = m_sim.lineCount();
        // MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE in the test process. A short or
        // failed send returns no reply.
        if (send(m_fd, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size()))
            return {};
        std::string line;
        if (!m_sim.waitForLine("tx ", 5000, &line, from))
            return {};
        // The hex text after "tx " is parsed back into bytes.
        return bytes(line.substr(line.find("tx ") + 3).c_str());
    }

    // Every write radiosim made.
    std::vector<std::vector<uint8_t>> writes() const
    {
        std::vector<std::vector<uint8_t>> out;
        for (const std::string& line : m_sim.lines())
            if (line.rfind("tx ", 0) == 0)
                out.push_back(bytes(line.substr(3).c_str()));
        return out;
    }

private:
    testsupport::ChildProcess m_sim;
    int m_fd = -1;
};

// Looks the request frame up by name in the shipped catalogue and sets each listed field through
// the editor. It returns the editor's bytes, so calculated lengths and sums are filled in. An
// unknown frame yields an empty request.
std::vector<uint8_t> build(const Exchange& x)
{
    const int index = shipped().findFrame(QString::fromLatin1(x.request));
    EXPECT_GE(index, 0) << x.request;
    if (index < 0)
        return {};
    FrameEditor editor(shipped(), shipped().frames()[index]);
    for (auto [field, text] : x.fields) {
        const auto path = editor.findField(QString::fromLatin1(field));
        EXPECT_TRUE(path) << x.request << " has no field " << field;
        if (path) {
            EXPECT_TRUE(editor.setText(*path, QString::fromUtf8(text)).ok())
                << x.request << " " << field << " = " << text;
        }
    }
    return editor.bytes();
}

// Every frame name is followed by a space. runSession searches for the expected name plus a space,
// so "frm_trm_write_rsp" does not match inside "frm_trm_write_rsp_remote".
std::string names(const DecodeSegment& segment)
{
    std::string out;
    for (const FrameMatch& m : segment.matches)
        out += shipped().frames()[m.frameIndex].name.toStdString() + " ";
    return out.empty() ? "(unknown bytes)" : out;
}

// The module's protocol decides which frames live decoding considers, as the
// terminal does for the connected module.
void runSession(std::vector<std::string> args, uint32_t protocol, const std::vector<Exchange>& exchanges)
{
    // The session runs in order, one exchange at a time; each request is built only after the
    // previous reply.
    SimSession sim(std::move(args));
    ASSERT_TRUE(sim.ready()) << "radiosim did not start";
    std::set<std::string> partial;
    for (const Exchange& x : exchanges) {
        const std::vector<uint8_t> reply = sim.exchange(build(x));
        ASSERT_FALSE(reply.empty()) << x.request << ": no reply";
        // The first reply is decoded with the default settings, and only its first segment's
        // matches are compared with the expected name.
        const DecodeReport report = decodeBytes(shipped(), reply);
        ASSERT_FALSE(report.segments.empty());
        const std::string got = names(report.segments[0]);
        EXPECT_NE(got.find(std::string(x.reply) + " "), std::string::npos)
            << x.request << " was answered with " << hex(reply) << ", read as " << got;
        if (!x.whole)
            partial.insert(hex(reply));
    }
    // Everything written in the session, also the further replies of searches.
    for (const std::vector<uint8_t>& write : sim.writes()) {
        // Writes are compared by their hex text, so any write equal to a reply marked as not whole
        // is skipped.
        if (partial.count(hex(write)))
            continue;
        // Here decoding is limited to response frames of the module's protocol. Every segment of
        // every write, including extra search replies, must decode as a known frame.
        for (const DecodeSegment& s : decodeBytes(shipped(), write, { MatchFilter::Responses, protocol }).segments)
            EXPECT_FALSE(s.unknown()) << hex(write) << ": bytes at " << s.offset << " are not a frame";
    }
}

// Writes the JSON to a temp file and returns its path. The process id and a per-process counter
// give each call its own file name.
std::string scenario(const std::string& json)
{
    static int files = 0;
    const std::string path = (std::filesystem::temp_directory_path()
        / ("frames-radiosim-" + std::to_string(getpid()) + "-" + std::to_string(files++) + ".json"))
                                 .string();
    std::ofstream(path) << json;
    return path;
}

} // namespace

TEST(RadioSimReplies, QorMeshNetwork)
{
    runSession({}, PROTO_QORMESH,
        {
            { "frm_zb_read_local_cfg", {}, "frm_zb_local_cfg_rsp_qormesh" },
            { "frm_zb_read_remote_cfg", { { "frm_item_target_addr", "00 01" } }, "frm_zb_remote_cfg_rsp_qormesh" },
            { "frm_zb_set_channel", { { "frm_item_zb_channel", "14" } }, "frm_zb_set_channel_rsp" },
            { "frm_zb_search", {}, "frm_zb_search_rsp" },
            { "frm_zb_password_switch_read", { { "frm_item_target_addr", "00 00" } }, "frm_zb_password_switch_rsp" },
            { "frm_zb_login", { { "frm_item_target_addr", "00 00" } }, "frm_zb_login_rsp" },
            { "frm_zb_login_state", { { "frm_item_target_addr", "00 00" } }, "frm_zb_login_rsp" },
            { "frm_zb_write_key", { { "frm_item_target_addr", "00 00" } }, "frm_zb_write_key_rsp" },
            { "frm_zb_read_key", { { "frm_item_target_addr", "00 00" } }, "frm_zb_read_key_rsp" },
            { "frm_zb_group", { { "frm_item_target_addr", "00 00" }, { "frm_item_list_op", "01" } },
                "frm_zb_group_rsp" },
            { "frm_zb_blacklist_switch_write", { { "frm_item_target_addr", "00 00" } }, "frm_zb_blacklist_switch_rsp" },
            { "frm_zb_blacklist", { { "frm_item_target_addr", "00 00" }, { "frm_item_list_op", "01" } },
                "frm_zb_blacklist_rsp" },
            { "frm_zb_whitelist_switch_read", {}, "frm_zb_whitelist_switch_rsp" },
            { "frm_zb_whitelist", { { "frm_item_list_op", "01" }, { "frm_item_wl_mac", "00 12 4B 00 00 00 00 05" } },
                "frm_zb_whitelist_rsp", false },
            { "frm_zb_temp_dest", { { "frm_item_target_addr", "00 02" } }, "frm_zb_temp_dest_rsp" },
            { "frm_zb_temp_send_mode", {}, "frm_zb_temp_send_mode_rsp" },
            { "frm_zb_temp_recv_format", {}, "frm_zb_temp_recv_format_rsp" },
            { "frm_zb_rssi_qormesh", { { "frm_item_target_addr", "00 01" } }, "frm_zb_rssi_qormesh_rsp" },
            { "frm_zb_nearby", { { "frm_item_channel_mask", "00 10" }, { "frm_item_scan_time", "00 0A" } },
                "frm_zb_nearby_rsp" },
            { "frm_zb_topology", { { "frm_item_topo_addr", "00 01" }, { "frm_item_topo_scope", "00" } },
                "frm_zb_topology_rsp" },
            { "frm_zb_adhoc", {}, "frm_adhoc_rsp" },
            { "frm_zb_factory_reset", { { "frm_item_target_addr", "00 00" } }, "frm_zb_factory_reset_rsp" },
            { "frm_zb_write_cfg_qormesh",
                { { "frm_item_cur_addr", "00 00" }, { "Channel", "14" }, { "MyAddr", "00 00" } },
                "frm_zb_write_cfg_rsp" },
            { "frm_zb_backup", {}, "frm_zb_backup_rsp" },
        });
}

TEST(RadioSimReplies, OtherZigBeeWorkTypes)
{
    // The remote at address 1 is the one the 00 01 target address of the remote reads reaches.
    runSession({ "--scenario", scenario(R"({"local": {"workType": "SwiftBee", "channel": 20},
        "remotes": [{"workType": "SwiftBee", "address": 1, "channel": 20, "rssi": -60}]})") },
        PROTO_SWIFTBEE,
        {
            { "frm_zb_read_local_cfg", {}, "frm_zb_local_cfg_rsp_swiftbee" },
            { "frm_zb_read_remote_cfg", { { "frm_item_target_addr", "00 01" } }, "frm_zb_remote_cfg_rsp_swiftbee" },
            { "frm_zb_rssi_swiftbee", { { "frm_item_target_addr", "00 01" } }, "frm_zb_rssi_swiftbee_rsp" },
            { "frm_zb_adhoc", {}, "frm_adhoc_rsp" },
        });
    // Each runSession call starts its own radiosim with a fresh scenario file.
    runSession({ "--scenario", scenario(R"({"local": {"workType": "SwiftBee", "variant": true}})") }, PROTO_SWIFTBEE,
        { { "frm_zb_read_local_cfg", {}, "frm_zb_local_cfg_rsp_swiftbee_variant" } });
    runSession({ "--scenario", scenario(R"({"local": {"workType": "DozeBee"}})") }, PROTO_DOZEBEE,
        { { "frm_zb_read_local_cfg", {}, "frm_zb_local_cfg_rsp_dozebee" } });
}

TEST(RadioSimReplies, QornetNetworkData)
{
    // The local module at address 0 has neighbour 1 and a route to 0x0001 through 1, so the route
    // table and route detect requests have data to report.
    runSession({ "--scenario", scenario(R"({"local": {"workType": "QORNET", "channel": 20, "address": 0,
          "neighbours": [{"address": 1, "lqi": 200}], "routes": {"0x0001": [1]}},
        "remotes": [{"workType": "QORNET", "address": 1, "channel": 20, "neighbours": [{"address": 0, "lqi": 200}]}]})") },
        PROTO_QORNET,
        {
            { "frm_zb_read_local_cfg", {}, "frm_zb_local_cfg_rsp_qornet" },
            { "frm_net_route_table", {}, "frm_net_route_table_rsp" },
            { "frm_net_route_detect", {}, "frm_net_route_detect_rsp" },
            { "frm_net_set_route", { { "frm_item_hop_count", "02" }, { "frm_item_net_length_route", "08" } },
                "frm_net_status_rsp" },
            { "frm_net_data", {}, "frm_net_status_rsp" },
        });
}

TEST(RadioSimReplies, LoRaNetwork)
{
    // "--family lora" switches radiosim to LoRa modules; decoding uses PROTO_LORA to match.
    runSession({ "--family", "lora" }, PROTO_LORA,
        {
            { "frm_zb_read_local_cfg", {}, "frm_lora_local_cfg_rsp" },
            { "frm_lora_read_remote_cfg", { { "frm_item_target_addr", "00 02" } }, "frm_lora_remote_cfg_rsp" },
            { "frm_lora_search", {}, "frm_lora_search_rsp" },
            { "frm_lora_recv_source_read", {}, "frm_lora_recv_source_rsp" },
            { "frm_lora_send_dest_write", {}, "frm_lora_send_dest_rsp" },
            { "frm_lora_password_switch_read", {}, "frm_lora_password_switch_rsp" },
            { "frm_lora_login", {}, "frm_lora_login_rsp" },
            { "frm_lora_login_state", {}, "frm_lora_login_rsp" },
            { "frm_lora_adhoc_write", {}, "frm_adhoc_rsp" },
            { "frm_lora_adhoc_read", {}, "frm_adhoc_rsp" },
            { "frm_lora_prepare_upgrade", { { "frm_item_target_addr", "00 02" } }, "frm_lora_prepare_upgrade_rsp" },
            { "frm_lora_temp_send_mode", {}, "frm_lora_temp_send_mode_rsp" },
            { "frm_lora_temp_dest", { { "frm_item_target_addr", "00 02" } }, "frm_lora_temp_dest_rsp" },
            { "frm_lora_rssi", { { "frm_item_target_addr", "00 02" } }, "frm_lora_rssi_rsp" },
            { "frm_lora_temp_channel", {}, "frm_lora_temp_channel_rsp" },
            { "frm_lora_write_cfg", {}, "frm_lora_write_cfg_rsp" },
            { "frm_lora_factory_reset", {}, "frm_lora_factory_reset_rsp" },
            { "frm_lora_reset", {}, "frm_lora_reset_rsp" },
        });
}

TEST(RadioSimReplies, Trm57xNetwork)
{
    std::vector<Exchange> exchanges;
    // Replies to reading each parameter, from the local module and from a remote one.
    static const std::vector<std::string> params = { "protocol", "mac", "firmware", "name", "address", "channel",
        "power", "data_mode", "serial", "device_type", "heartbeat", "air_rate", "network", "destination",
        "frame_interval", "retries", "retry_interval", "sleep", "work_mode", "run_status" };
    // Exchange keeps only const char* pointers, so these strings must outlive the session; being
    // static does that. They are cleared first so a repeated run of the test does not add to them.
    static std::vector<std::string> requestNames;
    static std::vector<std::string> replyNames;
    requestNames.clear();
    replyNames.clear();
    // 20 parameters, each read locally and then remotely, give 40 request/reply pairs.
    for (const std::string& p : params)
        for (const char* where : { "", "_remote" }) {
            requestNames.push_back("frm_trm_read_" + p + where);
            replyNames.push_back("frm_trm_read_" + p + "_rsp" + where);
        }
    // The c_str pointers are taken only after both vectors are full. Taking them while the vectors
    // were still growing could leave pointers into strings that moved on reallocation.
    for (size_t i = 0; i < requestNames.size(); ++i)
        exchanges.push_back({ requestNames[i].c_str(), {}, replyNames[i].c_str() });
    const std::vector<Exchange> commands = {
        { "frm_trm_write_name", { { "DevName", "Lab" } }, "frm_trm_write_rsp" },
        { "frm_trm_write_serial_remote", {}, "frm_trm_write_rsp_remote" },
        { "frm_trm_temp_channel", {}, "frm_trm_execute_rsp" },
        { "frm_trm_temp_dest_remote", {}, "frm_trm_execute_rsp_remote" },
        { "frm_trm_read_all", {}, "frm_trm_read_all_rsp" },
        { "frm_trm_rssi_remote", {}, "frm_trm_rssi_rsp_remote" },
        { "frm_trm_login", {}, "frm_trm_execute_rsp" },
        { "frm_trm_login_state", {}, "frm_trm_login_state_rsp" },
        { "frm_trm_enable_config", {}, "frm_trm_execute_rsp" },
        { "frm_trm_adhoc_set", {}, "frm_trm_write_rsp" },
        { "frm_trm_adhoc_query", {}, "frm_trm_adhoc_rsp" },
        { "frm_trm_send_dest_set", {}, "frm_trm_write_rsp" },
        { "frm_trm_send_dest_query", {}, "frm_trm_send_dest_rsp" },
        { "frm_trm_recv_source_query_remote", {}, "frm_trm_recv_source_rsp_remote" },
        { "frm_trm_factory_reset_remote", {}, "frm_trm_execute_rsp_remote" },
        { "frm_trm_reset", {}, "frm_trm_execute_rsp" },
        // Last: each module in reach answers with a frame of its own, 100 ms apart.
        { "frm_trm_search", {}, "frm_trm_search_rsp_remote" },
    };
    // The commands are appended after the reads, so frm_trm_search stays the last exchange.
    exchanges.insert(exchanges.end(), commands.begin(), commands.end());
    // TRM57x modules are decoded with the LoRa protocol bit.
    runSession({ "--family", "trm57x" }, PROTO_LORA, exchanges);
}
