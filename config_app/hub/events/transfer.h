#pragma once

#include <QString>

#include <cstdint>

#include "hub/hub_event.h"

class IHubWindow;

// Firmware upgrade, backup and restore of a module.

// RadioCore's progress callback: the bits of a float fraction (0..1) of a transfer.
// It runs inside the library call, which holds the session's lock: it must not wait
// for the UI thread (post to it instead).
using ProgressFn = void (*)(uint32_t fractionBits);

struct FileRequest {
    IHubWindow* owner = nullptr;
    QString path;
    ProgressFn progress = nullptr;
};

constexpr int MSG_UPGRADE = 1336;
constexpr int MSG_UPGRADE_DONE = 1337;
constexpr int MSG_BACKUP = 1361;
constexpr int MSG_BACKUP_DONE = 1362;
constexpr int MSG_RESTORE_BACKUP = 1363;
constexpr int MSG_RESTORE_BACKUP_DONE = 1364;

template <> struct EventTraits<MSG_UPGRADE> : EventArgs<const FileRequest> {
};
template <> struct EventTraits<MSG_BACKUP> : EventArgs<const FileRequest> {
};
template <> struct EventTraits<MSG_RESTORE_BACKUP> : EventArgs<const FileRequest> {
};
// To the owner: the result text and ok.
template <> struct EventTraits<MSG_UPGRADE_DONE> : EventArgs<const QString, const int> {
};
template <> struct EventTraits<MSG_BACKUP_DONE> : EventArgs<const QString, const int> {
};
template <> struct EventTraits<MSG_RESTORE_BACKUP_DONE> : EventArgs<const QString, const int> {
};
