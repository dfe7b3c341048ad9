/*
 * Builds the white list dialog, whose entries are node MAC addresses of eight bytes, edited
 * through MSG_ALTER_WHITELIST and switched on or off through MSG_WHITELIST_ENABLE. It follows the
 * same flow as the black list: nothing is read when it opens, a successful get replaces m_entries,
 * and Load shows one MAC per row and scrolls to the last one. Imports keep their parsed MACs in
 * m_parsed so that addParsed can send them by index.
 */
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include "foundation/messenger.h"
#include "hub/events/lists.h"
#include "hub/message_hub.h"
#include "ui/shell/ui_context.h"
#include "ui/tools/lists/list_dialogs.h"
#include "ui/tools/lists/list_ops.h"

CDevWhitelistDlg::CDevWhitelistDlg(CUiContext& ui, QWidget* parent)
    : CSwitchedListDlg(ui, { "tip_sure_del_whitelist", "tip_sure_clear_whitelist" },
        { "import_whitelist", "export_whitelist", "whitelist" }, parent)
{
    setWindowTitle(ui.text("btn_whitelist"));
    auto* grid = new QGridLayout(this);
    addSwitchRow(grid, "title_whitelist_status");
    auto* load = new QPushButton(ui.text("btn_load_whitelist"), this);
    grid->addWidget(load, 1, 4);
    m_mac = new QLineEdit(this);
    // The mask allows eight groups of two hex digits separated by colons, and shows an unfilled
    // digit as "_".
    m_mac->setInputMask(QStringLiteral("HH:HH:HH:HH:HH:HH:HH:HH;_"));
    // Starting with all zeros means the field begins as acceptable input.
    m_mac->setText(QStringLiteral("00:00:00:00:00:00:00:00"));
    auto* add = new QPushButton(ui.text("btn_add_to_whitelist"), this);
    grid->addWidget(new QLabel(QStringLiteral("MAC："), this), 2, 0);
    grid->addWidget(m_mac, 2, 1, 1, 3);
    grid->addWidget(add, 2, 4);
    grid->addWidget(makeList({ ui.text("node_mac") }), 3, 0, 1, 5);
    addFileButtons(grid, 4);
    connect(load, &QPushButton::clicked, this, &CDevWhitelistDlg::Load);
    connect(add, &QPushButton::clicked, this, &CDevWhitelistDlg::Add);
    resize(560, 420);
}

// Get and clear send a default NodeMac. Add and delete send the MAC in question.
bool CDevWhitelistDlg::alter(int operation, const NodeMac& mac)
{
    WhitelistRequest request;
    request.operation = operation;
    request.mac = mac;
    request.owner = this;
    int ok = 0;
    m_ui.hub.Broadcast<MSG_ALTER_WHITELIST>(request, ok);
    // The result is assigned, not appended, unlike the black list.
    if (ok && operation == kListGet)
        m_entries = request.result;
    return ok != 0;
}

void CDevWhitelistDlg::Load()
{
    List()->clear();
    m_entries.clear();
    if (!alter(kListGet, {}))
        return;
    for (const NodeMac& mac : m_entries)
        appendRow({ MacText(mac) });
    // The view scrolls to the last row so that the end of the list is visible after a reload.
    if (List()->topLevelItemCount() > 0)
        List()->scrollToItem(List()->topLevelItem(List()->topLevelItemCount() - 1));
}

void CDevWhitelistDlg::Add()
{
    // The mask leaves blanks where no digit was typed: such a MAC is not whole.
    const std::optional<NodeMac> mac = m_mac->hasAcceptableInput() ? ParseMac(m_mac->text()) : std::nullopt;
    if (!mac) {
        m_ui.messenger.ShowMessage(m_ui.text("tip_input_mac"), {}, MessageIcon::Warning, this);
        return;
    }
    if (alter(kListAdd, *mac))
        Load();
}

bool CDevWhitelistDlg::deleteRow(int row)
{
    // The whole MAC of the row's entry is sent. Row i maps to m_entries[i], and at() throws if the
    // row is out of range.
    return alter(kListDelete, m_entries.at(static_cast<size_t>(row)));
}

bool CDevWhitelistDlg::clearEntries()
{
    return alter(kListClear, {});
}

bool CDevWhitelistDlg::alterSwitch(bool get, int& value)
{
    WhitelistRequest request;
    request.get = get ? 1 : 0;
    request.enableValue = value;
    request.owner = this;
    int ok = 0;
    m_ui.hub.Broadcast<MSG_WHITELIST_ENABLE>(request, ok);
    // The value is read back, so on a get the caller receives the module's switch state.
    value = request.enableValue;
    return ok != 0;
}

CSwitchedListDlg::Parsed CDevWhitelistDlg::parseFile(const QByteArray& content)
{
    ListImport<NodeMac> parsed = ParseWhitelistFile(content);
    m_parsed = std::move(parsed.entries);
    return { static_cast<int>(m_parsed.size()), std::move(parsed.badLines) };
}

bool CDevWhitelistDlg::addParsed(int index)
{
    return alter(kListAdd, m_parsed.at(static_cast<size_t>(index)));
}
