#pragma once

#include <QString>

#include <cstdint>
#include <vector>

#include "hub/events/terminal.h"

class CConfigDocument;

// The data terminal's texts and byte rules, apart from its widgets.

// "[12:34:56][recv] 41 42 43\r\n" (hex) or "[12:34:56][recv] ABC\r\n" (text, up to
// the first zero byte); the time is the record's, in local time.
QString FormatTrafficLine(const RwRecord& record, bool hexShow, const CConfigDocument& texts);

// The lines of a batch, then "… N bytes not shown" when the terminal fell behind.
QString FormatTrafficBatch(const TrafficBatch& batch, bool hexShow, const CConfigDocument& texts);

// "S:%ld  R:%ld" for the status bar.
QString FormatTrafficCounters(uint64_t sent, uint64_t received);

// What the send procedure makes of the input text.
struct SendBytes {
    enum Outcome { Ready, HexError, Empty };
    Outcome outcome = Empty;
    std::vector<uint8_t> bytes;
};

// Hex mode: the trimmed text must hold at least one token and parse. Text mode:
// the text's bytes. CR LF is appended when asked and when it fits the buffer
// (the text's byte length + 2).
SendBytes BuildSendBytes(const QString& input, bool hexSend, bool appendNewLine);

// Tab title of the command list for the connected module: "LoRa" for LoRa
// modules, the work type's name for ZigBee modules, empty otherwise.
QString ProtocolNameFor(int deviceKind, int workType);

// A translated format with one number: its first "%d" (or "%s") becomes n.
QString FillNumber(const QString& format, long long n);
