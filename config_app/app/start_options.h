#pragma once

#include <QString>
#include <QStringList>

class CMainFrame;

// Command-line options of RadioDesk.
struct CStartOptions {
    QString port; // --port PATH: filled in and selected on the serial page
    int deviceKind = 0; // --kind zigbee|lora|trm57x (0: keep ZigBee)
    bool connect = false; // --connect: open the port, connect the module, show its settings
    QString screenshot; // --screenshot FILE: save a picture of the window once traffic was shown, then quit
    QString error; // a usage error to print
};

CStartOptions ParseStartOptions(const QStringList& arguments);

// Runs the options on a created frame (from the event loop).
void ApplyStartOptions(CMainFrame& frame, const CStartOptions& options);
