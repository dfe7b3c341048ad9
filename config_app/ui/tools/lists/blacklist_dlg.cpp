/*
 * Builds the black list dialog and turns its buttons into requests on the message hub. Every list
 * change (get, add, delete, clear) goes through alter, which broadcasts MSG_ALTER_BLACKLIST with a
 * BlacklistRequest and returns whether the broadcast left ok nonzero. Only a successful get fills
 * m_entries, which Load then shows as hex rows. The switch row uses MSG_BLACKLIST_ENABLE through
 * alterSwitch. An import goes through parseFile, which keeps the entries in m_parsed so that
 * addParsed can send them one index at a time.
 */
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

#include "foundation/messenger.h"
#include "hub/events/lists.h"
#include "hub/message_hub.h"
#include "models/network/net_input.h"
#include "ui/shell/ui_context.h"
#include "ui/tools/lists/list_dialogs.h"
#include "ui/tools/lists/list_ops.h"
#include "ui/widgets/hex_number_edit.h"

// The keys are the delete and clear confirmations, then the import caption, the export caption and
// the default file name. The grid puts the switch on row 0, the load button on row 1, the inputs
// on row 2, the list on row 3 and the file buttons on row 4. Nothing is read here, so the list
// stays empty until Load is pressed.
CDevBlacklistDlg::CDevBlacklistDlg(CUiContext& ui, QWidget* parent)
    : CSwitchedListDlg(ui, { "tip_sure_del_blacklist", "tip_sure_clear_blacklist" },
        { "import_blacklist", "export_blacklist", "blacklist" }, parent)
{
    setWindowTitle(ui.text("btn_blacklist"));
    auto* grid = new QGridLayout(this);
    addSwitchRow(grid, "title_blacklist_status");
    auto* load = new QPushButton(ui.text("btn_load_blacklist"), this);
    grid->addWidget(load, 1, 4);
    m_panId = new CHexNumberEdit(2, this);
    m_mask = new CHexNumberEdit(2, this);
    m_mask->setText(QStringLiteral("0x001"));
    auto* add = new QPushButton(ui.text("btn_add_to_blacklist"), this);
    grid->addWidget(new QLabel(QStringLiteral("PAN ID："), this), 2, 0);
    grid->addWidget(m_panId, 2, 1);
    grid->addWidget(new QLabel(ui.text("title_channel_mask"), this), 2, 2);
    grid->addWidget(m_mask, 2, 3);
    grid->addWidget(add, 2, 4);
    // makeList puts its serial number column first, so the list has three columns and spans all
    // five grid columns.
    grid->addWidget(makeList({ QStringLiteral("PAN ID"), ui.text("frm_item_channel_mask") }), 3, 0, 1, 5);
    addFileButtons(grid, 4);
    connect(load, &QPushButton::clicked, this, &CDevBlacklistDlg::Load);
    connect(add, &QPushButton::clicked, this, &CDevBlacklistDlg::Add);
    resize(560, 420);
}

// The entry's PAN ID and mask are copied into the request, and the dialog itself is the owner.
bool CDevBlacklistDlg::alter(int operation, BlockedNetwork entry)
{
    BlacklistRequest request;
    request.operation = operation;
    request.panId = entry.panId;
    request.channelMask = entry.channelMask;
    request.owner = this;
    int ok = 0;
    m_ui.hub.Broadcast<MSG_ALTER_BLACKLIST>(request, ok);
    // Results are appended, not assigned, so a get relies on its caller having emptied m_entries,
    // as Load does.
    if (ok && operation == kListGet) {
        for (const auto& [panId, mask] : request.result)
            m_entries.push_back({ panId, mask });
    }
    return ok != 0;
}

void CDevBlacklistDlg::Load()
{
    // Both are emptied before the get, so a failed read leaves an empty list rather than stale
    // rows. Each value is printed as four hex digits, so 0x12 shows as "0x0012".
    List()->clear();
    m_entries.clear();
    if (!alter(kListGet, {}))
        return;
    for (const BlockedNetwork& entry : m_entries)
        appendRow({ QString::asprintf("0x%04X", entry.panId), QString::asprintf("0x%04X", entry.channelMask) });
}

void CDevBlacklistDlg::Add()
{
    // Both fields must parse as 16-bit hex; if either fails, a warning is shown and nothing is
    // sent.
    const std::optional<uint16_t> panId = ParseHex16(m_panId->text());
    const std::optional<uint16_t> mask = ParseHex16(m_mask->text());
    if (!panId || !mask) {
        m_ui.messenger.ShowMessage(m_ui.text("tip_input_hex_value"), {}, MessageIcon::Warning, this);
        return;
    }
    if (alter(kListAdd, { *panId, *mask }))
        Load();
}

bool CDevBlacklistDlg::deleteRow(int row)
{
    // A delete sends only the PAN ID with a mask of 0. The row must lie within m_entries, or at()
    // throws.
    return alter(kListDelete, { m_entries.at(static_cast<size_t>(row)).panId, 0 });
}

bool CDevBlacklistDlg::clearEntries()
{
    return alter(kListClear, {});
}

bool CDevBlacklistDlg::alterSwitch(bool get, int& value)
{
    BlacklistRequest request;
    request.get = get ? 1 : 0;
    request.enableValue = value;
    request.owner = this;
    int ok = 0;
    m_ui.hub.Broadcast<MSG_BLACKLIST_ENABLE>(request, ok);
    value = request.enableValue;
    return ok != 0;
}

CSwitchedListDlg::Parsed CDevBlacklistDlg::parseFile(const QByteArray& content)
{
    ListImport<BlockedNetwork> parsed = ParseBlacklistFile(content);
    // Each parse replaces m_parsed, so addParsed indices always refer to the latest file.
    m_parsed = std::move(parsed.entries);
    return { static_cast<int>(m_parsed.size()), std::move(parsed.badLines) };
}

bool CDevBlacklistDlg::addParsed(int index)
{
    return alter(kListAdd, m_parsed.at(static_cast<size_t>(index)));
}
