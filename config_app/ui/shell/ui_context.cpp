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
