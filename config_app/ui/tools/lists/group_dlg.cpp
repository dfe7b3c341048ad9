/*
 * Shows the module's group numbers as a one-column list of 16-bit hex values and edits them
 * through MSG_ALTER_GROUP broadcasts. Unlike the black and white list dialogs, it derives from
 * CDevListDlg directly, so it has no switch row and no file buttons. It also calls Load from its
 * constructor, so the list is read as soon as the dialog opens. A successful get replaces
 * m_entries, and deleteRow maps a list row to that vector.
 */
#include <QGridLayout>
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

CDevGroupDlg::CDevGroupDlg(CUiContext& ui, QWidget* parent)
    : CDevListDlg(ui, { "tip_sure_del_group", "tip_sure_clear_group" }, parent)
{
    setWindowTitle(ui.text("btn_dev_group"));
    auto* grid = new QGridLayout(this);
    m_group = new CHexNumberEdit(2, this);
    auto* add = new QPushButton(ui.text("btn_add"), this);
    auto* remove = new QPushButton(ui.text("delete"), this);
    auto* clear = new QPushButton(ui.text("clear"), this);
    grid->addWidget(m_group, 0, 0);
    grid->addWidget(add, 0, 1);
    grid->addWidget(makeList({ ui.text("group_number") }), 1, 0, 1, 3);
    grid->addWidget(remove, 2, 1);
    grid->addWidget(clear, 2, 2);
    connect(add, &QPushButton::clicked, this, &CDevGroupDlg::Add);
    connect(remove, &QPushButton::clicked, this, &CDevGroupDlg::DeleteSelected);
    connect(clear, &QPushButton::clicked, this, &CDevGroupDlg::ClearAll);
    resize(400, 380);
    // This must come after makeList, because Load clears List(), and List() is null until makeList
    // creates it.
    Load();
}

// Get and clear pass 0 as the group. Add and delete pass the group that is added or removed.
bool CDevGroupDlg::alter(int operation, uint16_t group)
{
    GroupRequest request;
    request.operation = operation;
    request.group = group;
    request.owner = this;
    int ok = 0;
    m_ui.hub.Broadcast<MSG_ALTER_GROUP>(request, ok);
    // The result is assigned, not appended, so the clear in Load matters only when the get fails.
    if (ok && operation == kListGet)
        m_entries = request.result;
    return ok != 0;
}

void CDevGroupDlg::Load()
{
    List()->clear();
    m_entries.clear();
    if (!alter(kListGet, 0))
        return;
    for (const uint16_t group : m_entries)
        appendRow({ QString::asprintf("0x%04X", group) });
}

void CDevGroupDlg::Add()
{
    // A value that does not parse as 16-bit hex gets a warning and sends nothing.
    const std::optional<uint16_t> group = ParseHex16(m_group->text());
    if (!group) {
        m_ui.messenger.ShowMessage(m_ui.text("tip_input_hex_value"), {}, MessageIcon::Warning, this);
        return;
    }
    // The list is reloaded only after the module accepts the add, so it always shows what was read
    // back.
    if (alter(kListAdd, *group))
        Load();
}

bool CDevGroupDlg::deleteRow(int row)
{
    // Row i of the list is m_entries[i], because Load appends rows in vector order. An
    // out-of-range row makes at() throw.
    return alter(kListDelete, m_entries.at(static_cast<size_t>(row)));
}

bool CDevGroupDlg::clearEntries()
{
    return alter(kListClear, 0);
}
