/*
 * Calls the registration function of each page, pane and tool in turn on one CUiRegistries. main
 * builds that object from the frame's tool and page registries before the frame window is created.
 * Each Register function comes from the header of its own part. Adding a part therefore takes one
 * include and one call here.
 */
#include "app/ui_parts.h"

#include "ui/pages/config/register_config_page.h"
#include "ui/pages/connect/register_connect_page.h"
#include "ui/pages/rangetest/register_rangetest_page.h"
#include "ui/pages/topology/register_topology_page.h"
#include "ui/panes/device_tree/register_device_tree.h"
#include "ui/panes/terminal/register_terminal.h"
#include "ui/shell/ui_registries.h"
#include "ui/tools/examples/register_examples.h"
#include "ui/tools/firmware/register_firmware.h"
#include "ui/tools/frame_generator/register_frame_generator.h"
#include "ui/tools/frame_interpreter/register_frame_interpreter.h"
#include "ui/tools/gateway/register_gateway.h"
#include "ui/tools/lists/register_lists.h"
#include "ui/tools/login/register_login_tool.h"
#include "ui/tools/module_options/register_module_options.h"
#include "ui/tools/near_networks/register_near_networks.h"
#include "ui/tools/remote_search/register_remote_search.h"
#include "ui/tools/routes/register_routes.h"
#include "ui/tools/self_network/register_self_network.h"

// One line per page, pane or tool.
void RegisterUiParts(CUiRegistries& registries)
{
    RegisterConfigPage(registries);
    RegisterConnectPage(registries);
    RegisterRangeTestPage(registries);
    RegisterTopologyPage(registries);

    RegisterDeviceTreePane(registries);
    RegisterTerminalPane(registries);

    // Tools follow the pages and panes. RegisterGatewayTools is the only call here with a plural
    // name.
    RegisterExamplesTool(registries);
    RegisterFirmwareTool(registries);
    RegisterFrameGeneratorTool(registries);
    RegisterFrameInterpreterTool(registries);
    RegisterGatewayTools(registries);
    RegisterListsTool(registries);
    RegisterLoginTool(registries);
    RegisterModuleOptionsTool(registries);
    RegisterNearNetworksTool(registries);
    RegisterRemoteSearchTool(registries);
    RegisterRoutesTool(registries);
    RegisterSelfNetworkTool(registries);
}
