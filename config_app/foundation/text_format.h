#pragma once

#include <QString>

#include <initializer_list>

// Fills each "%s" of a translated format text with the next argument in order
// ("%%" gives "%"). Other "%" sequences are kept as they are, so a translation
// can never make the program read arguments it was not given.
QString FormatText(const QString& format, std::initializer_list<QString> args);
