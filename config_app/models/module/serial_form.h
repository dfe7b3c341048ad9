#pragma once

#include <QString>

#include "hub/events/connection.h"

// The serial page's settings as typed, and the request they give.
struct SerialForm {
    QString port;
    QString baudRate;
    QString dataBits;
    int stopBitsIndex = 0; // 0 "1", 1 "2"
    int parityIndex = 0; // 0 none, 1 odd, 2 even
    QString timeout;
    QString charTimeout;
};

struct SerialFormCheck {
    SerialRequest request;
    const char* errorKey = nullptr; // a warning to show; nothing is opened
    QString timeoutText; // the numbers as read, written back into the edits
    QString charTimeoutText;
};

// Timeout 100 to 100000 ms, character timeout 1 to 1000 ms.
SerialFormCheck CheckSerialForm(const SerialForm& form);
