#pragma once

#include <QString>

#include <vector>

#include "foundation/device_types.h"
#include "hub/hub_event.h"

class IHubWindow;

// The modules RadioCore knows, their settings as the grid shows them, loading,
// saving, resetting and logging in.

struct DeviceInfo {
    int handle = 0; // RadioCore's device handle, 0 for none
    DeviceRole role = DeviceRole::Local;
    QString workType; // display value of property 0 (or "tip_dbclick", "unknown")
    QString address; // property 8
    QString networkId; // property 7
    QString channel; // decimal channel number
    QString extra; // a further setting given when a remote module is added by hand
    IHubWindow* owner = nullptr; // for message boxes
    // The settings were never read from the module: the rows are RadioCore's zeros,
    // shown read-only and never saved until a load succeeds.
    bool notLoaded = false;
};

// How the configuration grid shows and edits one property.
enum PropKind {
    PROP_KIND_TEXT = 0,
    PROP_KIND_OPTION = 1,
    PROP_KIND_IP = 2,
    PROP_KIND_HEX = 3,
    PROP_KIND_MAC = 4,
    PROP_KIND_RANGE = 5,
    PROP_KIND_BUTTON = 6,
};

struct PropOption {
    QString caption; // translated text shown
    QString raw; // option text as RadioCore gives it
};

// One property as the grid shows it, in RadioCore's index order.
struct PropItem {
    int id = 0;
    QString key; // RadioCore's name key; the rules go by it, never by the caption
    QString name; // translated
    QString description;
    QString group; // one group name, or outer "##" inner
    QString value;
    bool readOnly = false;
    int kind = PROP_KIND_TEXT;
    double min = 0;
    double max = 0;
    std::vector<PropOption> options;
};

constexpr int MSG_DEVICE_ADDED = 1325;
constexpr int MSG_LOAD_DEVICE = 1329;
constexpr int MSG_DEVICE_LOADED = 1330;
constexpr int MSG_SAVE_CONFIG = 1331;
constexpr int MSG_RESET_DEVICE = 1334;
constexpr int MSG_RESTORE_DEFAULT = 1335;
constexpr int MSG_DEVICE_CLEARED = 1338;
constexpr int MSG_DISCONNECTED = 1339;
constexpr int MSG_LOCAL_LOADED = 1347;
constexpr int MSG_LOAD_SIMULATED = 1348;
constexpr int MSG_LOGIN_REQUIRED = 1349;
constexpr int MSG_LOGIN = 1350;

template <> struct EventTraits<MSG_DEVICE_ADDED> : EventArgs<const DeviceInfo> {
};
template <> struct EventTraits<MSG_LOAD_DEVICE> : EventArgs<const DeviceInfo> {
};
// The module and its rows; windows keep copies, never the controller's lists.
template <> struct EventTraits<MSG_DEVICE_LOADED> : EventArgs<const DeviceInfo, const std::vector<PropItem>> {
};
// The rows as edited in the grid, in the order they were loaded.
template <> struct EventTraits<MSG_SAVE_CONFIG> : EventArgs<const std::vector<PropItem>> {
};
template <> struct EventTraits<MSG_RESET_DEVICE> : EventArgs<> {
};
template <> struct EventTraits<MSG_RESTORE_DEFAULT> : EventArgs<> {
};
template <> struct EventTraits<MSG_DEVICE_CLEARED> : EventArgs<> {
};
template <> struct EventTraits<MSG_DISCONNECTED> : EventArgs<> {
};
// The handle of the module now loaded.
template <> struct EventTraits<MSG_LOCAL_LOADED> : EventArgs<const int> {
};
template <> struct EventTraits<MSG_LOAD_SIMULATED> : EventArgs<> {
};
// Out: logged in (preset 0; 1 when the login dialog succeeded).
template <> struct EventTraits<MSG_LOGIN_REQUIRED> : EventArgs<int> {
};
// The password; out: ok.
template <> struct EventTraits<MSG_LOGIN> : EventArgs<const QString, int> {
};
