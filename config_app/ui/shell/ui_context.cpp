/*
 * Forwards tool and login requests to the registry with this context as their argument, and
 * supplies the not-built tooltip from the texts.
 */
#include "ui/shell/ui_context.h"

#include "ui/shell/tool_registry.h"

bool CUiContext::OpenTool(int command, QWidget* parent, const QVariantMap& args)
{
    return tools.Open(command, *this, parent, args);
}

int CUiContext::RunLogin(QWidget* parent)
{
    return tools.RunLogin(*this, parent);
}

void CUiContext::ApplyTool(int command, QAction* action, bool allowed)
{
    // Both overloads look the tooltip text up again on every call.
    tools.Apply(command, action, text("tip_tool_not_built"), allowed);
}

void CUiContext::ApplyTool(int command, QWidget* button, bool allowed)
{
    tools.Apply(command, button, text("tip_tool_not_built"), allowed);
}
