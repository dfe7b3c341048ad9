#include "ui/shell/tool_registry.h"

bool CToolRegistry::Open(int command, CUiContext& ui, QWidget* parent, const QVariantMap& args) const
{
    const auto it = m_openers.find(command);
    if (it == m_openers.end())
        return false;
    it->second(ui, parent, args);
    return true;
}
