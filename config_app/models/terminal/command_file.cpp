/*
 * Reads and writes the command lists as XML through pugixml. ReadCommandFile turns a Commands root
 * into protocols, filling the shown list up to its limit and putting the rest in extra, and
 * CommandFileBytes writes both lists back in that order. CCommandStore chooses the file: Load
 * falls back to the default path after moving an unreadable user file aside. A failed move sets a
 * flag that blocks Save from overwriting that file until RemoveUserFile clears it.
 */
#include "models/terminal/command_file.h"

#include <QFile>
#include <QFileInfo>

#include <pugixml.hpp>
#include <sstream>

#include "foundation/app_paths.h"

namespace {

QString attr(const pugi::xml_node& node, const char* name)
{
    // A missing attribute yields an empty string, so absent fields read as empty QStrings.
    return QString::fromUtf8(node.attribute(name).value());
}

CommandProtocol readProtocol(const pugi::xml_node& node)
{
    CommandProtocol protocol { attr(node, "name"), {} };
    for (const pugi::xml_node item : node.children("Item"))
        protocol.rows.push_back({ attr(item, "name"), attr(item, "data"), attr(item, "type"), attr(item, "comment") });
    return protocol;
}

void writeProtocol(pugi::xml_node& root, const CommandProtocol& protocol)
{
    pugi::xml_node node = root.append_child("Protocol");
    node.append_attribute("name").set_value(protocol.name.toUtf8().constData());
    for (const CommandRow& row : protocol.rows) {
        pugi::xml_node item = node.append_child("Item");
        item.append_attribute("name").set_value(row.name.toUtf8().constData());
        item.append_attribute("data").set_value(row.data.toUtf8().constData());
        item.append_attribute("type").set_value(row.type.toUtf8().constData());
        item.append_attribute("comment").set_value(row.comment.toUtf8().constData());
    }
}

} // namespace

std::optional<CommandFile> ReadCommandFile(const QString& path)
{
    QFile source(path);
    if (!source.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = source.readAll();
    pugi::xml_document doc;
    if (!doc.load_buffer(bytes.constData(), static_cast<size_t>(bytes.size())))
        return std::nullopt;
    const pugi::xml_node root = doc.document_element();
    if (std::string_view(root.name()) != "Commands")
        return std::nullopt;
    CommandFile file;
    for (const pugi::xml_node node : root.children("Protocol")) {
        // The first kMaxShown protocols go to shown and later ones to extra, keeping document
        // order; 32 protocols give 30 tabs and 2 extras.
        auto& target = file.shown.size() < CommandFile::kMaxShown ? file.shown : file.extra;
        target.push_back(readProtocol(node));
    }
    return file;
}

QByteArray CommandFileBytes(const CommandFile& file)
{
    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child("Commands");
    // Shown before extra, so a file read and written back unchanged keeps its protocol order.
    for (const auto* list : { &file.shown, &file.extra })
        for (const CommandProtocol& protocol : *list)
            writeProtocol(root, protocol);
    std::ostringstream out;
    doc.save(out, "\t", pugi::format_default | pugi::format_no_declaration, pugi::encoding_utf8);
    // pugixml's own declaration is suppressed and this one is prepended by hand so that it ends
    // with CR LF.
    return QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n") + QByteArray::fromStdString(out.str());
}

CCommandStore::LoadResult CCommandStore::Load()
{
    LoadResult result;
    result.file = ReadCommandFile(m_readPath);
    if (result.file)
        return result;
    // Only an existing but unreadable file is moved aside; a missing one just leads to the
    // default.
    if (QFileInfo::exists(m_readPath))
        result.keptCopy = keepAside(m_readPath);
    result.fromDefault = true;
    result.file = ReadCommandFile(m_defaultPath);
    return result;
}

QString CCommandStore::keepAside(const QString& path)
{
    QString copy = path + QStringLiteral(".bak");
    // Takes the first free name: path.bak, then path.bak2, path.bak3 and so on.
    for (int n = 2; QFileInfo::exists(copy); ++n)
        copy = path + QStringLiteral(".bak%1").arg(n);
    if (QFile::rename(path, copy) || QFile::copy(path, copy))
        return copy;
    // Neither rename nor copy worked, so Save is told not to overwrite the unreadable file.
    m_userFileUnsafe = true;
    return {};
}

bool CCommandStore::Save(const CommandFile& file)
{
    if (file.shown.empty() && file.extra.empty())
        return false;
    // Writing is refused only while a file exists at the write path; once it is gone, the content
    // may be written there.
    if (m_userFileUnsafe && QFileInfo::exists(m_writePath))
        return false;
    return SaveFileSafely(m_writePath, CommandFileBytes(file));
}

void CCommandStore::RemoveUserFile()
{
    QFile::remove(m_readPath);
    if (m_writePath != m_readPath)
        QFile::remove(m_writePath);
    m_userFileUnsafe = false;
}
