/*
 * Looks up a command's registered opener to run it, and sets a button's enabled state and tooltip
 * from whether such an opener exists.
 */
#include "ui/shell/tool_registry.h"

#include <QAction>
#include <QWidget>

bool CToolRegistry::Open(int command, CUiContext& ui, QWidget* parent, const QVariantMap& args) const
{
    const auto it = m_openers.find(command);
    if (it == m_openers.end())
        return false;
    it->second(ui, parent, args);
    return true;
}

void CToolRegistry::Apply(int command, QAction* action, const QString& notBuiltTip, bool allowed) const
{
    action->setEnabled(allowed && Has(command));
    // With a tool, an action's tooltip is its own trimmed caption, while the widget overload below
    // clears the tooltip instead.
    action->setToolTip(Has(command) ? action->text().trimmed() : notBuiltTip);
}

void CToolRegistry::Apply(int command, QWidget* button, const QString& notBuiltTip, bool allowed) const
{
    button->setEnabled(allowed && Has(command));
    button->setToolTip(Has(command) ? QString() : notBuiltTip);
}
