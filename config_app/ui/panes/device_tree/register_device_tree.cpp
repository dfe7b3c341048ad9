/*
 * Adds a page factory under WND_DEVICE that builds a CDeviceDlg from the given context and parent.
 */
#include "ui/panes/device_tree/register_device_tree.h"

#include "hub/hub_ids.h"
#include "ui/panes/device_tree/device_dlg.h"
#include "ui/shell/ui_registries.h"

void RegisterDeviceTreePane(CUiRegistries& registries)
{
    registries.pages.Register(WND_DEVICE, [](CUiContext& ui, QWidget* parent) { return new CDeviceDlg(ui, parent); });
}
