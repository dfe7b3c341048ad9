/*
 * Shared test doubles: a message sink that records each box and answers it with a set value, a
 * controller that stands in for the device by keeping the bytes of each write request, and a
 * writer of a one-language configuration. The recorded lists are guarded by mutexes and returned
 * as copies, so a test can read them while other threads add to them.
 */
#pragma once

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <mutex>
#include <vector>

#include "foundation/config_document.h"
#include "foundation/messenger.h"
#include "hub/base_controller.h"
#include "hub/events/terminal.h"

// Shared helpers of the RadioDesk view tests.

struct ShownMessage {
    QString text;
    MessageIcon icon;
};

// Captures message boxes and answers them with `answer`.
class MessageRecorder : public IMessageSink {
public:
    int answer = MB_OK;

    // Only the text and icon are kept; caption, owner and the remaining arguments are ignored.
    int Show(const QString& text, const QString&, MessageIcon icon, int, IWindow*, int) override
    {
        std::lock_guard lock(m_mutex);
        m_shown.push_back({ text, icon });
        return answer;
    }
    std::vector<ShownMessage> Shown() const
    {
        std::lock_guard lock(m_mutex);
        return m_shown;
    }
    QStringList Texts() const
    {
        QStringList out;
        for (const auto& m : Shown())
            out << m.text;
        return out;
    }
    void Clear()
    {
        std::lock_guard lock(m_mutex);
        m_shown.clear();
    }

private:
    mutable std::mutex m_mutex; // guards m_shown
    std::vector<ShownMessage> m_shown;
};

// Plays the device controller for MSG_WRITE_DATA: keeps the bytes, answers `ok`.
class WriteRecorder : public CBaseController {
public:
    int ok = 1;

    // Events other than MSG_WRITE_DATA return false untouched; a write is copied from bytes for
    // length bytes and answered by storing ok in its second record.
    bool OnEvent(const HubEvent& event) override
    {
        const auto* write = event.As<MSG_WRITE_DATA>();
        if (write == nullptr)
            return false;
        const WriteRequest& request = write->arg1;
        std::lock_guard lock(m_mutex);
        m_writes.emplace_back(request.bytes, request.bytes + request.length);
        write->arg2 = ok;
        return true;
    }
    std::vector<std::vector<uint8_t>> Writes() const
    {
        std::lock_guard lock(m_mutex);
        return m_writes;
    }

private:
    mutable std::mutex m_mutex; // guards m_writes (written by the auto-send thread)
    std::vector<std::vector<uint8_t>> m_writes;
};

// A configuration with one language file of the given entries (key, English text).
inline bool WriteLanguage(const QTemporaryDir& dir, const std::vector<std::pair<QString, QString>>& entries)
{
    // Writes config.xml pointing at lang.xml with English chosen, and lang.xml with one item per
    // entry; returns false if either file cannot be opened for writing.
    QFile config(dir.filePath(QStringLiteral("config.xml")));
    QFile lang(dir.filePath(QStringLiteral("lang.xml")));
    if (!config.open(QIODevice::WriteOnly) || !lang.open(QIODevice::WriteOnly))
        return false;
    config.write("<config locale=\"lang.xml\"><language><value>en</value></language></config>");
    QString xml = QStringLiteral("<language>");
    for (const auto& [key, text] : entries)
        xml += QStringLiteral("<item><from>%1</from><to><en>%2</en></to></item>").arg(key, text);
    lang.write((xml + QStringLiteral("</language>")).toUtf8());
    return true;
}
