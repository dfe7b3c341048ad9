#pragma once

#include <QStringList>

#include <vector>

#include "hub/events/module.h"

class IRadioCoreApi;
struct CModuleLists;

// The grid's save without any window: the checks of the password row and the
// writing of every writable row into RadioCore's table. The configuration
// controller and radiodesk-cli share it; both submit afterwards.

// False when the password row would write nothing sensible: empty (except on a
// TRM57x module) or "*" mixed with other characters.
bool PasswordRowsAcceptable(const std::vector<PropItem>& edited, int deviceType);

// Writes row i of `edited` into RadioCore's record i of `lists` (option
// captions as their raw texts; an unchanged "*" password is skipped, an empty
// one only written while protection is on). Returns the names not written.
QStringList WriteRows(IRadioCoreApi& api, int handle, const CModuleLists& lists, const std::vector<PropItem>& edited);
