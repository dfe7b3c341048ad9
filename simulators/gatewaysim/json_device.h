#pragma once

#include "canfd_documents.h"
#include "json_frame.h"

#include <json/value.h>

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace gatewaysim {

// What a CAN FD gateway does with one request of the JSON configuration
// protocol (one package of a transfer, or a single exchange): its answer, if any, and
// what the simulator should report. Free of sockets.
class JsonDevice {
public:
    struct Settings {
        const Family* family = nullptr;
        DocumentIdentity identity;
        std::string password;
        Json::Value documentPatch; // laid over the family's document (null members remove)
        Json::Value basePatch; // the same for the base information document
    };
    explicit JsonDevice(Settings settings);

    struct Upload {
        uint64_t size = 0;
        uint64_t hash = 0;
        std::vector<uint8_t> head;
    };
    struct Outcome {
        std::optional<JsonFrame> reply;
        std::string problem; // set when the request was refused or is odd
        std::string note; // something worth telling that went right
        std::optional<Upload> upload; // a firmware image was taken
    };
    Outcome handle(const JsonFrame& request);

    // The cloud service's way in: the same documents and checks, no packages.
    enum class Document { Config, ReadOnly, Log };
    std::string cloudDocument(Document which);
    uint8_t cloudSubmit(const std::vector<uint8_t>& bytes, std::string* problem, std::string* note)
    {
        return applySubmit(bytes, problem, note);
    }
    // The image when its header check passes; else nothing and `problem`.
    std::optional<Upload> cloudImage(const std::vector<uint8_t>& image, std::string* problem);

    // The k-th submitted document (1-based) exactly as received, or nothing.
    const std::vector<uint8_t>* submitted(size_t k) const;
    size_t submitCount() const { return m_submitCount; }
    bool armed() const { return m_armed; }
    // Members of the state line that belong to this protocol.
    void addState(Json::Value& state) const;

    static constexpr size_t kKeptSubmits = 16;
    static constexpr size_t kKeptCommands = 32;

    // What a command does.
    enum class Op {
        SendConfig, // 2/1
        SendBase, // 1/1
        SendLog, // 4/1
        SendDeviceData, // 8/0
        Submit, // 2/2
        Image, // 3/0
        Announce, // 3/1, password digest
        PasswordCheck, // 7/0 of the 4-channel family, password digest
        ClearLog, // 4/2, password digest
        Restart, // 5/0, password digest
        FactoryReset, // 6/0, password digest
        Record, // service command without an answer
        RecordText, // service command carrying a text
        QueryByte, // service command answered with one byte
        QueryText, // service command answered with a text
        ProductionTest, // Wi-Fi family's production-test text
        BlueConnect, // Bluetooth family: connect to a master, answered with one byte
        BlueDisconnect,
    };

private:
    struct Incoming {
        bool active = false;
        bool complete = false;
        uint8_t command = 0, sub = 0, session = 0;
        uint16_t total = 0;
        uint16_t next = 0;
        uint8_t lastResult = 0;
        std::vector<uint8_t> data;
    };
    struct Outgoing {
        bool active = false;
        uint8_t command = 0, sub = 0, session = 0;
        std::string text;
    };

    std::optional<Op> findOp(uint8_t command, uint8_t sub) const;
    Outcome run(Op op, const JsonFrame& request);
    Outcome sendDocument(const JsonFrame& request, Op op);
    Outcome receive(const JsonFrame& request, Op op);
    Outcome startIncoming(const JsonFrame& request, Op op);
    Outcome completeIncoming(const JsonFrame& request, Op op);
    uint8_t applySubmit(const std::vector<uint8_t>& bytes, std::string* problem, std::string* note);
    uint8_t takeImage(const std::vector<uint8_t>& image, Outcome& outcome);
    Outcome passwordCommand(const JsonFrame& request, Op op);
    Outcome serviceCommand(const JsonFrame& request, Op op);
    std::string documentText(Op op);
    Json::Value& document();
    void record(const JsonFrame& request);
    void factoryReset();

    Settings m_settings;
    std::string m_digest; // of the current password
    std::optional<std::string> m_password; // known while it is the scenario's
    std::optional<Json::Value> m_document; // made at first use
    std::string m_log;
    bool m_armed = false; // an upgrade was announced with the right password
    Incoming m_in;
    Outgoing m_out;
    std::deque<std::vector<uint8_t>> m_submits;
    size_t m_submitCount = 0;
    std::vector<std::string> m_unknownPaths; // of the last submit
    std::deque<Json::Value> m_commands;
    std::string m_blueMaster;
    int m_restarts = 0;
    int m_factoryResets = 0;
};

// The answer frame to a request: its command, sub-command, session, end
// flag, total and index, with `result` and no data.
JsonFrame answerTo(const JsonFrame& request, uint8_t result);
// A text sent with its NUL, as clients send texts.
bool readText(const std::vector<uint8_t>& data, std::string* text);

} // namespace gatewaysim
