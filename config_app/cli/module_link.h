#pragma once

#include <QJsonObject>
#include <QString>

#include <memory>
#include <optional>

#include "RadioCore.h"
#include "services/radio_core/device_session.h"

class CCliArgs;
class CConfigDocument;
class IRadioCoreApi;

// How to reach a module, as the connection pages take it.
struct ConnectionOptions {
    enum class Link { None, Serial, Tcp, Udp };
    Link link = Link::None;
    QString port;
    int baudRate = 115200;
    int dataBits = 8;
    int stopBits = QVWL_STOPBITS_ONE;
    int parity = QVWL_PARITY_NONE;
    QString host; // TCP host, or UDP multicast group
    int hostPort = 0;
    QString localIp; // UDP: the local address to bind
    int deviceType = QVWL_DEV_ZIGBEE;
    std::optional<uint16_t> remote; // work on this remote module through the local one
    std::optional<QString> password;
    int timeoutMs = 2000;

    // "port /dev/ttyUSB0", "tcp 127.0.0.1:4001", "... remote 0x0002".
    QString describe() const;
};

// The connection option names, for option tables and the batch file's columns.
extern const char* const kConnectionOptionNames[];
extern const size_t kConnectionOptionCount;
bool isConnectionOption(const QString& name);
// Sets one option from its text; usage error when the text is wrong.
void applyConnectionOption(ConnectionOptions& options, const QString& name, const QString& value);
ConnectionOptions connectionFromArgs(const CCliArgs& args);

// One module reached through RadioCore: the link, the module (local, or remote
// through the local one), its rows as the grid shows them, and the failure texts.
// Every call goes through the program's device session (one lock per call).
class CModuleLink {
public:
    CModuleLink(IRadioCoreApi& library, const CConfigDocument& texts);
    ~CModuleLink(); // closes the link and forgets remote modules
    CModuleLink(const CModuleLink&) = delete;
    CModuleLink& operator=(const CModuleLink&) = delete;

    // Opens the link; fails (CliFailure) when it cannot.
    void open(const ConnectionOptions& options);
    // Loads the module (the remote one when asked) and logs in when a password was given.
    void loadModule();
    // Reads the module's settings again.
    void reload();
    // Before a change: a module that protects its settings must be logged in.
    void requireLogin();

    IRadioCoreApi& api() { return m_session.Api(); }
    int handle() const { return m_session.Handle(); }
    int deviceType() const { return m_options.deviceType; }
    const ConnectionOptions& options() const { return m_options; }
    const CConfigDocument& texts() const { return m_texts; }
    std::shared_ptr<const CModuleLists> lists() const { return m_session.Lists(); }

    // The library's last error as "text (RadioCore error N)".
    QString errorText();
    // Fails with "what: <last error>".
    [[noreturn]] void failCall(const QString& what);

    // {"type", "workType", "address", "channel", "firmware", "name"}.
    QJsonObject deviceJson() const;
    // The loaded module's channel (from its channel setting), if it has one.
    std::optional<int> channel() const;
    // Its air-rate level (LoRa and TRM57x), 0 when it has none.
    int airRate() const;

private:
    void connect();
    void loadHandle(int handle, const QString& what);
    void addRemote();
    void login(const QString& password);
    std::optional<PropItem> row(int id) const;

    CDeviceSession m_session;
    const CConfigDocument& m_texts;
    ConnectionOptions m_options;
    bool m_opened = false;
};
