#pragma once

#include <QJsonObject>
#include <QString>

#include <map>
#include <optional>
#include <vector>

#include "hub/events/module.h"

// Values typed on the command line or read from a profile, checked against the
// module's rows before anything is sent.

// The grid text `text` stands for in this row, or the reason it is refused
// (read-only, not one of the options, out of range, too long, malformed).
struct ValueCheck {
    std::optional<QString> gridText;
    QString refusal;
};
ValueCheck checkValue(const PropItem& item, const QString& text);

// The row whose property name (RadioCore's key, as `read` prints it) is `name`.
const PropItem* findRow(const std::vector<PropItem>& rows, const QString& name);

// A saved profile: the device block and the values by property name.
struct Profile {
    QJsonObject device;
    std::map<QString, QString> values;
};
QJsonObject profileJson(const QJsonObject& device, const std::vector<PropItem>& rows);
// Reads a profile file; fails (CliFailure) with the reason.
Profile readProfile(const QString& path);
// Writes through a temporary file; fails with the reason.
void saveProfile(const QString& path, const QJsonObject& profile);

// Masked values (the password) are never compared or written back.
bool isMasked(const PropItem& item);
// The value as the grid shows it (hex digits after "0x").
QString shownValue(const PropItem& item);
// Two texts of the row mean the same value (hex digits and MACs in any case).
bool sameValue(const PropItem& item, const QString& a, const QString& b);
