/*
 * Adds an enable switch and text-file import and export to CDevListDlg for the black and white
 * lists. The switch is read and written through alterSwitch. An import reads the file, checks
 * every line through parseFile before adding anything, then calls addParsed index by index and
 * reloads the list. An export writes whatever exportText returns. The two radio buttons sit in a
 * non-exclusive group so that both can be unchecked, and their toggled handlers make them
 * exclusive when one is checked.
 */
#include "ui/tools/lists/switched_list_dlg.h"

#include <QButtonGroup>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStringList>

#include "foundation/messenger.h"
#include "foundation/text_format.h"
#include "models/network/list_files.h"
#include "ui/shell/ui_context.h"
#include "ui/shell/wait_cursor.h"

namespace {

const QString kFilter = QStringLiteral("Text File(*.txt);;All File(*)");

} // namespace

CSwitchedListDlg::CSwitchedListDlg(CUiContext& ui, const Keys& keys, const FileKeys& fileKeys, QWidget* parent)
    : CDevListDlg(ui, keys, parent)
    , m_fileKeys(fileKeys)
{
}

void CSwitchedListDlg::addSwitchRow(QGridLayout* grid, const char* labelKey)
{
    m_enabled = new QRadioButton(m_ui.text("enable"), this);
    m_disabled = new QRadioButton(m_ui.text("disable"), this);
    // Both start unselected: the state is unknown until read.
    auto* radios = new QButtonGroup(this);
    // An exclusive group would not let GetState clear both buttons after a failed read. With a
    // non-exclusive group, "unknown" can be shown again.
    radios->setExclusive(false);
    radios->addButton(m_enabled);
    radios->addButton(m_disabled);
    // Checking one radio unchecks the other, which gives exclusivity without blocking the
    // both-unchecked state.
    connect(m_enabled, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            m_disabled->setChecked(false);
    });
    connect(m_disabled, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            m_enabled->setChecked(false);
    });
    auto* get = new QPushButton(m_ui.text("btn_getting"), this);
    auto* set = new QPushButton(m_ui.text("btn_setting"), this);
    grid->addWidget(new QLabel(m_ui.text(labelKey), this), 0, 0);
    grid->addWidget(m_enabled, 0, 1);
    grid->addWidget(m_disabled, 0, 2);
    grid->addWidget(get, 0, 3);
    grid->addWidget(set, 0, 4);
    connect(get, &QPushButton::clicked, this, &CSwitchedListDlg::GetState);
    connect(set, &QPushButton::clicked, this, &CSwitchedListDlg::SetState);
}

void CSwitchedListDlg::addFileButtons(QGridLayout* grid, int row)
{
    // Each entry pairs a label key with a slot. Entry i goes to grid column 1 + i, so delete,
    // clear, import and export fill columns 1 to 4.
    const std::pair<const char*, void (CSwitchedListDlg::*)()> buttons[] = {
        { "delete", &CSwitchedListDlg::DeleteSelected },
        { "clear", &CSwitchedListDlg::ClearAll },
        { "btn_import", &CSwitchedListDlg::chooseImport },
        { "btn_export", &CSwitchedListDlg::chooseExport },
    };
    // The bound 4 must match the table's size.
    for (int i = 0; i < 4; ++i) {
        auto* button = new QPushButton(m_ui.text(buttons[i].first), this);
        grid->addWidget(button, row, 1 + i);
        connect(button, &QPushButton::clicked, this, buttons[i].second);
    }
}

void CSwitchedListDlg::GetState()
{
    // A failed read unchecks both radios. On success, any nonzero value counts as enabled, so a
    // value of 2 checks "enable".
    int value = 0;
    const bool ok = alterSwitch(true, value);
    m_enabled->setChecked(ok && value != 0);
    m_disabled->setChecked(ok && value == 0);
}

void CSwitchedListDlg::SetState()
{
    // If neither radio is checked, 0 is sent. The result is not checked, and the radios are left
    // as they were.
    int value = m_enabled->isChecked() ? 1 : 0;
    alterSwitch(false, value);
}

void CSwitchedListDlg::chooseImport()
{
    const QString path = QFileDialog::getOpenFileName(this, {}, {}, kFilter);
    if (!path.isEmpty())
        ImportFrom(path);
}

void CSwitchedListDlg::chooseExport()
{
    const QString path = QFileDialog::getSaveFileName(
        this, {}, QString::fromLatin1(m_fileKeys.defaultName) + QStringLiteral(".txt"), kFilter);
    if (!path.isEmpty())
        ExportTo(path);
}

void CSwitchedListDlg::importFailed(const QString& text)
{
    m_ui.messenger.ShowMessage(text, m_ui.text(m_fileKeys.importCaption), MessageIcon::Warning, this);
}

void CSwitchedListDlg::ImportFrom(const QString& path)
{
    // The wait cursor lasts for the whole import, including each add request.
    CWaitCursor wait;
    const std::optional<QByteArray> content = ReadListFile(path);
    if (!content) {
        importFailed(m_ui.text("tip_import_fail"));
        return;
    }
    const Parsed parsed = parseFile(*content);
    // One bad line rejects the whole file before anything is sent. The bad line numbers are listed
    // joined by ", ", as in "3, 7".
    if (!parsed.badLines.empty()) {
        QStringList numbers;
        for (const int line : parsed.badLines)
            numbers << QString::number(line);
        importFailed(FormatText(m_ui.text("tip_import_bad_lines"), { numbers.join(QStringLiteral(", ")) }));
        return;
    }
    int added = 0;
    // Entries are added in file order until the first refusal. For example, with 5 entries where
    // the third fails, added ends at 2, the message reports 2, and entries 4 and 5 are never
    // tried.
    while (added < parsed.entries && addParsed(added))
        ++added;
    // Nothing added, whether from an empty file or a first refusal, counts as a failed import.
    if (added == 0) {
        importFailed(m_ui.text("tip_import_fail"));
        return;
    }
    m_ui.messenger.ShowMessage(CountText(m_ui.text("tip_success_import_data"), added),
        m_ui.text(m_fileKeys.importCaption), MessageIcon::Information, this);
    Load();
}

void CSwitchedListDlg::ExportTo(const QString& path)
{
    QString error;
    const QString caption = m_ui.text(m_fileKeys.exportCaption);
    // On failure, WriteListFile's error text is shown on a new line under the failure message.
    if (WriteListFile(path, exportText(), &error))
        m_ui.messenger.ShowMessage(m_ui.text("tip_export_success"), caption, MessageIcon::Information, this);
    else
        m_ui.messenger.ShowMessage(
            m_ui.text("tip_export_fail") + QStringLiteral("\n") + error, caption, MessageIcon::Warning, this);
}
