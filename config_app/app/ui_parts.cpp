#include "app/ui_parts.h"

#include "ui/pages/config/register_config_page.h"
#include "ui/pages/connect/register_connect_page.h"
#include "ui/panes/device_tree/register_device_tree.h"
#include "ui/panes/terminal/register_terminal.h"
#include "ui/shell/ui_registries.h"
#include "ui/tools/login/register_login_tool.h"

void RegisterUiParts(CUiRegistries& registries)
{
    RegisterConnectPage(registries);
    RegisterConfigPage(registries);
    RegisterDeviceTreePane(registries);
    RegisterTerminalPane(registries);
    RegisterLoginTool(registries);
}
