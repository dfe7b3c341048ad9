#pragma once

#include <QString>
#include <QStringList>

#include <map>
#include <vector>

#include "cli/module_values.h"
#include "frames/frame_texts.h"
#include "hub/events/module.h"

class CConfigDocument;
class CModuleLink;
namespace frames {
class FrameCatalog;
}
struct CommandContext;

// Steps the module commands share with the batch apply.

// NAME=VALUE words as pairs; usage error for a word without "=".
std::vector<std::pair<QString, QString>> parseAssignments(const QStringList& words);

struct ApplyRequest {
    std::map<QString, QString> profile; // values to apply where writable and not identity
    std::vector<std::pair<QString, QString>> named; // set as given: unknown names and bad values fail
    QStringList include; // identity settings the profile may change too
};

// Checks everything, then writes the changed values in one submit. Returns the
// changes as "NAME: OLD -> NEW" (empty when nothing had to change). A refused
// value fails with kExitUsage when `namedIsUsage`, before anything is sent.
QStringList applyValues(CModuleLink& link, const ApplyRequest& request, bool namedIsUsage);

// Opens the link the command line names and loads its module.
void openModule(CModuleLink& link, const CommandContext& context);

// apply --modules: the profile over every module of the CSV file.
int runApplyBatch(CommandContext& context, const Profile& profile);

// The frame catalogue (failing when it cannot be read) and its texts, as
// decode shows them and listen --decode too.
const frames::FrameCatalog& frameCatalog();
frames::TextLookup frameTexts(const CConfigDocument& texts);
