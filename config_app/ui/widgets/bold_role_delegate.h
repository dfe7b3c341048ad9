#pragma once

#include <QStyledItemDelegate>

// Draws a row's text bold while the model's `role` holds true (the loaded module,
// a changed setting).
class CBoldRoleDelegate : public QStyledItemDelegate {
public:
    CBoldRoleDelegate(int role, QObject* parent = nullptr)
        : QStyledItemDelegate(parent)
        , m_role(role)
    {
    }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        if (index.data(m_role).toBool())
            option->font.setBold(true);
    }

private:
    int m_role;
};
