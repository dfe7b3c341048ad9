#pragma once

#include <QTreeView>

// The configuration grid's tree: names and values side by side, the divider at
// 0.382 of the width, editors opening on a click.
class CPropertyGridView : public QTreeView {
    Q_OBJECT
public:
    static constexpr double kDivider = 0.382;

    explicit CPropertyGridView(QWidget* parent = nullptr);

    // An editor that is open writes its text into the model and closes.
    void CommitOpenEditor();

protected:
    void resizeEvent(QResizeEvent* event) override;
};
