// RadioDesk widgets: the grid's number editors and the command list's saving.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QSpinBox>
#include <QTemporaryDir>

#include <memory>
#include <mutex>

#include "foundation/app_paths.h"
#include "foundation/config_document.h"
#include "foundation/messenger.h"
#include "hub/message_hub.h"
#include "models/module/property_grid_model.h"
#include "models/terminal/command_table_model.h"
#include "models/terminal/terminal_sender.h"
#include "ui/panes/terminal/command_dlg.h"
#include "ui/shell/tool_registry.h"
#include "ui/shell/ui_context.h"
#include "ui/widgets/property_delegate.h"

namespace {

// Records every message box the widgets raise instead of showing it; the mutex lets Shown copy the
// list without meeting a half-finished push_back from a Show running on another thread.
class BoxRecorder : public IMessageSink {
public:
    // Keeps only the text and icon and answers MB_OK to every box, so any question the code under
    // test asks takes its OK path.
    int Show(const QString& text, const QString&, MessageIcon icon, int, IWindow*, int) override
    {
        std::lock_guard lock(m_mutex);
        m_shown.push_back({ text, icon });
        return MB_OK;
    }
    std::vector<std::pair<QString, MessageIcon>> Shown() const
    {
        std::lock_guard lock(m_mutex);
        // Returns a copy made under the lock, so the caller can keep and index it while more boxes
        // arrive.
        return m_shown;
    }

private:
    mutable std::mutex m_mutex; // guards m_shown
    std::vector<std::pair<QString, MessageIcon>> m_shown;
};

// Members are built in declaration order, so texts and hub exist before messenger, ui and sender
// take references to them; reordering them would hand those objects members not yet built.
class WidgetReview : public ::testing::Test {
protected:
    CConfigDocument texts; // keys are their own texts
    CMessageHub hub;
    CMessenger messenger { hub.Dispatcher(), texts };
    BoxRecorder boxes;
    CToolRegistry tools;
    CUiContext ui { hub, texts, messenger, tools };
    CTerminalSender sender { hub, texts, messenger };
    QTemporaryDir dir;

    // From here on each box goes to the recorder rather than to a real dialog, which the command
    // list tests then count.
    void SetUp() override { messenger.SetSink(&boxes); }
};

// Builds one PROP_KIND_RANGE row in group "g"; name and value are read as Latin-1.
PropItem Ranged(int id, const char* name, const char* value, double min, double max)
{
    PropItem item;
    item.id = id;
    item.name = QString::fromLatin1(name);
    item.group = QStringLiteral("g");
    item.kind = PROP_KIND_RANGE;
    item.value = QString::fromLatin1(value);
    item.min = min;
    item.max = max;
    return item;
}

TEST_F(WidgetReview, NumberEditorsCoverTheWholeRange)
{
    CPropertyGridModel grid(texts);
    // The first row's bounds fit a spin box; 4294967295 is above the largest int (2147483647), so
    // the second row cannot use an int spin box.
    grid.Load({ Ranged(1, "small", "5", 1, 100), Ranged(29, "sleep", "1000", 0, 4294967295.0) });
    CPropertyItemDelegate delegate;
    QWidget parent;

    const QModelIndex small = grid.FindByName(QStringLiteral("small"));
    std::unique_ptr<QWidget> spinEditor(CPropertyItemDelegate::CreateEditorFor(small, &parent));
    auto* spin = qobject_cast<QSpinBox*>(spinEditor.get());
    ASSERT_NE(spin, nullptr);
    EXPECT_EQ(spin->minimum(), 1);
    EXPECT_EQ(spin->maximum(), 100);

    // 4294967295 does not fit a spin box: digits in a line edit, clamped by the model.
    const QModelIndex sleep = grid.FindByName(QStringLiteral("sleep"));
    std::unique_ptr<QWidget> editor(CPropertyItemDelegate::CreateEditorFor(sleep, &parent));
    auto* edit = qobject_cast<QLineEdit*>(editor.get());
    ASSERT_NE(edit, nullptr);
    // The editor starts from the model's value, "1000".
    delegate.setEditorData(edit, sleep);
    EXPECT_EQ(edit->text(), QStringLiteral("1000"));
    edit->setText(QStringLiteral("3000000000"));
    // 3000000000 lies inside 0..4294967295, so it is stored unchanged even though it too exceeds
    // the int range.
    delegate.setModelData(edit, &grid, sleep);
    EXPECT_EQ(sleep.data(Qt::EditRole).toString(), QStringLiteral("3000000000"));
    edit->setText(QStringLiteral("5000000000"));
    // 5000000000 is above the maximum and is stored as 4294967295.
    delegate.setModelData(edit, &grid, sleep);
    EXPECT_EQ(sleep.data(Qt::EditRole).toString(), QStringLiteral("4294967295"));
}

TEST_F(WidgetReview, CommandListSaysWhenItCannotSaveAndKeepsTheEdits)
{
    const QString unwritable = QStringLiteral("/proc/radiodesk-no-such-dir/cmd.xml");
    // The second store path is where saving goes, as the expected warning names it; a directory
    // under /proc that does not exist cannot be created or written.
    CCommandDlg dlg(ui, sender, nullptr,
        std::make_unique<CCommandStore>(
            dir.filePath(QStringLiteral("cmd.xml")), unwritable, GetProgramDir() + QStringLiteral("cmd_default.xml")));
    dlg.Reload();
    ASSERT_GT(dlg.Tabs()->count(), 0);
    const int rows = dlg.ModelAt(0)->rowCount();
    // One added row gives closing something to save.
    dlg.AddCommand();
    dlg.show();
    dlg.close();
    const auto shown = boxes.Shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].first, QStringLiteral("tip_file_save_fail ") + unwritable);
    EXPECT_EQ(shown[0].second, MessageIcon::Warning);
    EXPECT_EQ(dlg.ModelAt(0)->rowCount(), rows + 1) << "the edits stay for the next try";
}

// With no user file and a default list that does not exist, loading fails once and leaves nothing;
// closing then raises no second box and writes no cmd.xml.
TEST_F(WidgetReview, CommandListWithNothingLoadedClosesQuietly)
{
    CCommandDlg dlg(ui, sender, nullptr,
        std::make_unique<CCommandStore>(dir.filePath(QStringLiteral("cmd.xml")),
            dir.filePath(QStringLiteral("cmd.xml")), dir.filePath(QStringLiteral("missing_default.xml"))));
    dlg.Reload();
    ASSERT_EQ(boxes.Shown().size(), 1u); // "Load file error, ..."
    dlg.show();
    dlg.close();
    EXPECT_EQ(boxes.Shown().size(), 1u);
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("cmd.xml"))));
}

} // namespace
