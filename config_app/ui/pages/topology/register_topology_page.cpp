/*
 * Registers a factory under WND_TOPOLOGY that builds the topology page for the given UI context
 * and parent.
 */
#include "ui/pages/topology/register_topology_page.h"

#include "hub/hub_ids.h"
#include "ui/pages/topology/topology_view.h"
#include "ui/shell/ui_registries.h"

void RegisterTopologyPage(CUiRegistries& registries)
{
    registries.pages.Register(
        WND_TOPOLOGY, [](CUiContext& ui, QWidget* parent) { return new CTopologyView(ui, parent); });
}
